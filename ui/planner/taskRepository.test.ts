import { describe, expect, it } from 'vitest';
import { MemoryFileBackend } from '../model/storage';
import { id } from './testSupport';
import { DUPLICATE_TASK_ID, INCONSISTENT_TASK_COMPLETION, type Task } from './taskRecords';
import { INVALID_TASK_DATE, TASK_DATA_UNREADABLE, TaskRepository } from './taskRepository';

const task = (n: number, fields: Record<string, unknown> = {}) => ({
  id: id(n),
  title: `Task ${n}`,
  time: null,
  completed: false,
  subtasks: [],
  ...fields,
});

const dayFile = (...tasks: unknown[]) => JSON.stringify({ version: 1, tasks }, null, 2) + '\n';

const good = {
  'tasks/2025-06-01.json': dayFile(task(1, { time: '08:00' })),
  'journal/2025-06-01.md': 'Not a task file',
};

describe('TaskRepository load', () => {
  it('reads every task day with its tasks and its exact text', async () => {
    // Hand-written: other spacing, no final line feed. Read as it is, not rewritten.
    const handWritten = `{"version":1,"tasks":[${JSON.stringify(task(2, { title: '  Padded  ' }))}]}`;
    const repository = new TaskRepository(
      () => new MemoryFileBackend({ ...good, 'tasks/2025-06-02.json': handWritten }),
    );
    const { days, raw } = await repository.load();
    expect([...days.entries()].map(([day, tasks]) => [day, tasks.map((t) => t.title)])).toEqual([
      ['2025-06-01', ['Task 1']],
      ['2025-06-02', ['Padded']],
    ]);
    expect(raw.get('2025-06-02')).toBe(handWritten);
    expect(raw.get('2025-06-01')).toBe(good['tasks/2025-06-01.json']);
  });

  it.each<[string, string, string, string]>([
    ['a day that does not exist', 'tasks/2024-02-30.json', dayFile(task(3)), INVALID_TASK_DATE],
    [
      'a task with an extra field',
      'tasks/2025-06-02.json',
      dayFile(task(3, { note: 'x' })),
      TASK_DATA_UNREADABLE,
    ],
    [
      'a file with an extra field',
      'tasks/2025-06-02.json',
      JSON.stringify({ version: 1, tasks: [], x: 1 }),
      TASK_DATA_UNREADABLE,
    ],
    [
      'a subtask with an extra field',
      'tasks/2025-06-02.json',
      dayFile(task(3, { subtasks: [{ id: id(4), title: 'a', completed: false, due: 1 }] })),
      TASK_DATA_UNREADABLE,
    ],
    [
      'a task without its time',
      'tasks/2025-06-02.json',
      JSON.stringify({ version: 1, tasks: [{ id: id(3), title: 'a', completed: false, subtasks: [] }] }),
      TASK_DATA_UNREADABLE,
    ],
    ['the time "24:00"', 'tasks/2025-06-02.json', dayFile(task(3, { time: '24:00' })), TASK_DATA_UNREADABLE],
    [
      'a duplicate id',
      'tasks/2025-06-02.json',
      dayFile(task(3), task(4, { subtasks: [{ id: id(3), title: 'a', completed: false }] })),
      TASK_DATA_UNREADABLE,
    ],
    [
      'a completed task with an open subtask',
      'tasks/2025-06-02.json',
      dayFile(task(3, { completed: true, subtasks: [{ id: id(4), title: 'a', completed: false }] })),
      TASK_DATA_UNREADABLE,
    ],
    ['a title of blanks', 'tasks/2025-06-02.json', dayFile(task(3, { title: '   ' })), TASK_DATA_UNREADABLE],
    ['version 2', 'tasks/2025-06-02.json', JSON.stringify({ version: 2, tasks: [] }), TASK_DATA_UNREADABLE],
    ['text that is not JSON', 'tasks/2025-06-02.json', '{"version": 1, "tasks": [', TASK_DATA_UNREADABLE],
    ['an empty file', 'tasks/2025-06-02.json', '', TASK_DATA_UNREADABLE],
  ])('fails whole on %s and leaves every file as it was', async (_, path, text, message) => {
    const files = { ...good, [path]: text, 'tasks/2025-06-03.json': dayFile(task(9)) };
    const backend = new MemoryFileBackend(files);
    await expect(new TaskRepository(() => backend).load()).rejects.toThrow(message);
    expect(backend.batches).toEqual([]);
    expect(backend.snapshot()).toEqual(files);
  });
});

describe('TaskRepository save', () => {
  it('writes two-space JSON in the records’ key order with one final line feed, as one expected file', async () => {
    const backend = new MemoryFileBackend({ 'tasks/2025-06-01.json': 'old' });
    const repository = new TaskRepository(() => backend);
    // Keys out of order, and a title with blanks around it: both leave in the file's form.
    const scrambled = {
      subtasks: [{ completed: true, title: 'Шаг', id: id(2) }],
      completed: true,
      time: '07:45',
      title: '  Позвонить  ',
      id: id(1),
    } as unknown as Task;
    const text = await repository.save('2025-06-01', [scrambled], 'old');
    expect(text).toBe(
      [
        '{',
        '  "version": 1,',
        '  "tasks": [',
        '    {',
        `      "id": "${id(1)}",`,
        '      "title": "Позвонить",',
        '      "time": "07:45",',
        '      "completed": true,',
        '      "subtasks": [',
        '        {',
        `          "id": "${id(2)}",`,
        '          "title": "Шаг",',
        '          "completed": true',
        '        }',
        '      ]',
        '    }',
        '  ]',
        '}',
        '',
      ].join('\n'),
    );
    expect(backend.batches).toEqual([[{ path: 'tasks/2025-06-01.json', content: text, expected: 'old' }]]);
  });

  it('writes a day without tasks as an empty list', async () => {
    const backend = new MemoryFileBackend();
    await new TaskRepository(() => backend).save('2025-06-01', [], null);
    expect(backend.snapshot()).toEqual({ 'tasks/2025-06-01.json': '{\n  "version": 1,\n  "tasks": []\n}\n' });
  });

  it.each<[string, string, Task[], string]>([
    ['a day that does not exist', '2025-02-29', [], INVALID_TASK_DATE],
    ['a duplicate id', '2025-06-01', [task(1), task(1)] as Task[], DUPLICATE_TASK_ID],
    [
      'a completed task with an open subtask',
      '2025-06-01',
      [task(1, { completed: true, subtasks: [{ id: id(2), title: 'a', completed: false }] })] as Task[],
      INCONSISTENT_TASK_COMPLETION,
    ],
  ])('refuses %s and writes nothing', async (_, day, tasks, message) => {
    const backend = new MemoryFileBackend();
    await expect(new TaskRepository(() => backend).save(day, tasks, null)).rejects.toThrow(message);
    expect(backend.batches).toEqual([]);
  });
});
