import { describe, expect, it, vi } from 'vitest';
import { FILES_CHANGED_OUTSIDE } from '../model/storage';
import { createTaskCommands } from './taskCommands';
import { newTask } from './taskOperations';
import type { TaskDayFile } from './taskRecords';
import { TASK_DATA_UNREADABLE, TaskRepository } from './taskRepository';
import { createTaskStore, tasksOf } from './taskStore';
import { HeldBackend, id } from './testSupport';

const DAY = '2025-06-03';
const PATH = `tasks/${DAY}.json`;

const fileText = (file: TaskDayFile) => `${JSON.stringify(file, null, 2)}\n`;
const twoTasks = fileText({
  version: 1,
  tasks: [
    { id: id(1), title: 'Write', time: '09:30', completed: true, subtasks: [] },
    { id: id(2), title: 'Read', time: null, completed: false, subtasks: [] },
  ],
});

async function openTasks(files: Record<string, string> = {}, answer: string | null = 'yes') {
  const backend = new HeldBackend(files);
  const store = createTaskStore(new TaskRepository(() => backend));
  const prompt = vi.fn(async () => answer);
  const commands = createTaskCommands(store, prompt);
  await store.getState().load();
  /** Runs a change to its end, letting its write through. */
  const run = async (change: Promise<boolean>) => {
    await backend.only().finish();
    return change;
  };
  return { backend, store, commands, prompt, run };
}

const titles = (store: ReturnType<typeof createTaskStore>, day = DAY) =>
  tasksOf(store.getState(), day).map((task) => `${task.title}${task.completed ? ' ✓' : ''}`);

describe('TaskStore change', () => {
  it('creates a day file expecting none, and the next change expects what it wrote', async () => {
    const { backend, store, commands, run } = await openTasks();
    expect(await run(commands.addTask(DAY, '  Plan the week  ', '08:15'))).toBe(true);
    expect(backend.writes[0]?.[0]).toMatchObject({ path: PATH, expected: null });
    const written = backend.files.snapshot()[PATH];
    expect(store.getState().raw.get(DAY)).toBe(written);
    expect(titles(store)).toEqual(['Plan the week']);

    expect(await run(commands.addTask(DAY, 'Shop', ''))).toBe(true);
    expect(backend.writes[1]?.[0]?.expected).toBe(written);
    expect(tasksOf(store.getState(), DAY).map((task) => task.time)).toEqual(['08:15', null]);
  });

  it('refuses a second change while one is saving, rather than queueing it', async () => {
    const { backend, store, commands } = await openTasks({ [PATH]: twoTasks });
    const first = commands.setCompleted(DAY, id(2), true);
    expect(store.getState().saving).toBe(true);
    expect(await commands.addTask(DAY, 'Late', '')).toBe(false);
    expect(backend.writes).toHaveLength(1);
    await backend.only().finish();
    expect(await first).toBe(true);
    expect(titles(store)).toEqual(['Write ✓', 'Read ✓']);
    expect(backend.mostAtOnce).toBe(1);
  });

  it('keeps days and texts as they were when a write is refused, and refuses changes until reloaded', async () => {
    const { backend, store, commands, run } = await openTasks({ [PATH]: twoTasks });
    const before = store.getState();
    backend.files.files.set(PATH, twoTasks.replace('Read', 'Read more'));
    expect(await run(commands.setCompleted(DAY, id(2), true))).toBe(false);
    const after = store.getState();
    expect(after.error).toBe(FILES_CHANGED_OUTSIDE);
    expect([after.days, after.raw, after.saving, after.loaded]).toEqual([
      before.days,
      before.raw,
      false,
      true,
    ]);

    store.getState().draft(DAY, { title: 'kept', time: '' });
    expect(await commands.addTask(DAY, 'Refused', '')).toBe(false);
    expect(backend.writes).toHaveLength(1);

    await store.getState().load();
    expect(store.getState().error).toBeNull();
    expect(titles(store)).toEqual(['Write ✓', 'Read more']);
    expect(store.getState().drafts.get(DAY)).toEqual({ title: 'kept', time: '' });
    expect(await run(commands.setCompleted(DAY, id(2), true))).toBe(true);
  });

  it('refuses every change before the tasks are read, and after a failed read', async () => {
    const backend = new HeldBackend({ 'tasks/2025-06-01.json': '{}' });
    const store = createTaskStore(new TaskRepository(() => backend));
    expect(await store.getState().change(DAY, (tasks) => [...tasks, newTask('x', null)])).toBe(false);
    await store.getState().load();
    expect(store.getState()).toMatchObject({ loaded: false, error: TASK_DATA_UNREADABLE });
    expect(await store.getState().change(DAY, (tasks) => tasks)).toBe(false);
    expect(backend.writes).toEqual([]);
  });

  it('gives the modification a copy, so a refused write leaves the shown tasks untouched', async () => {
    const { backend, store } = await openTasks({ [PATH]: twoTasks });
    const shown = tasksOf(store.getState(), DAY);
    const change = store.getState().change(DAY, (tasks) => {
      tasks[0]!.title = 'Changed in place';
      return tasks;
    });
    await backend.only().fail('Could not save file. Check disk space.');
    expect(await change).toBe(false);
    expect(shown[0]?.title).toBe('Write');
    expect(tasksOf(store.getState(), DAY)).toBe(shown);
  });
});

describe('task commands', () => {
  it('deleting the only task of a day keeps its file with an empty list', async () => {
    const only = fileText({
      version: 1,
      tasks: [{ id: id(1), title: 'Only', time: null, completed: false, subtasks: [] }],
    });
    const { backend, commands, prompt, run } = await openTasks({ [PATH]: only });
    const deleting = commands.deleteTask(DAY, id(1));
    await vi.waitFor(() => expect(backend.open).toHaveLength(1));
    expect(await run(deleting)).toBe(true);
    expect(prompt).toHaveBeenCalledWith(
      'Delete task?',
      undefined,
      true,
      'The task and its subtasks will be deleted.',
    );
    expect(backend.files.snapshot()[PATH]).toBe('{\n  "version": 1,\n  "tasks": []\n}\n');
  });

  it.each([
    ['a task', (commands: ReturnType<typeof createTaskCommands>) => commands.deleteTask(DAY, id(1))],
    [
      'a subtask',
      (commands: ReturnType<typeof createTaskCommands>) => commands.deleteSubtask(DAY, id(1), id(3)),
    ],
  ])('changes nothing when deleting %s is cancelled', async (_, remove) => {
    const file = fileText({
      version: 1,
      tasks: [
        {
          id: id(1),
          title: 'Write',
          time: null,
          completed: false,
          subtasks: [{ id: id(3), title: 'Draft', completed: false }],
        },
      ],
    });
    const { backend, commands } = await openTasks({ [PATH]: file }, null);
    expect(await remove(commands)).toBe(false);
    expect(backend.writes).toEqual([]);
  });

  it('keeps completion consistent through subtask changes', async () => {
    const { store, commands, run, prompt } = await openTasks();
    await run(commands.addTask(DAY, 'Trip', ''));
    const trip = tasksOf(store.getState(), DAY)[0]!.id;
    await run(commands.addSubtask(DAY, trip, ' Tickets '));
    await run(commands.addSubtask(DAY, trip, 'Bags'));
    await run(commands.setCompleted(DAY, trip, true));
    expect(tasksOf(store.getState(), DAY)[0]).toMatchObject({
      completed: true,
      subtasks: [
        { title: 'Tickets', completed: true },
        { title: 'Bags', completed: true },
      ],
    });
    const [tickets, bags] = tasksOf(store.getState(), DAY)[0]!.subtasks.map((subtask) => subtask.id);
    await run(commands.setSubtaskCompleted(DAY, trip, tickets!, false));
    expect(titles(store)).toEqual(['Trip']);
    await run(commands.editSubtask(DAY, trip, tickets!, '  Train tickets '));
    const deleting = commands.deleteSubtask(DAY, trip, tickets!);
    await vi.waitFor(() => expect(prompt).toHaveBeenCalledWith('Delete subtask?', undefined, true));
    await run(deleting);
    // The one left is done, so the task is done again.
    expect(titles(store)).toEqual(['Trip ✓']);
    await run(commands.editTask(DAY, trip, ' Trip to Riga ', '18:00'));
    expect(tasksOf(store.getState(), DAY)[0]).toMatchObject({
      title: 'Trip to Riga',
      time: '18:00',
      completed: true,
      subtasks: [{ id: bags, title: 'Bags', completed: true }],
    });
  });
});
