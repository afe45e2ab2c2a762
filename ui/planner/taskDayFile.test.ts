import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { fastValidTaskDayFile, validateTaskDayFile } from './taskDayFile';
import { taskDayFileSchema } from './taskRecords';

const title = fc.oneof(
  { weight: 6, arbitrary: fc.string({ minLength: 1, maxLength: 40 }).filter((text) => text.trim() === text) },
  { weight: 1, arbitrary: fc.string({ maxLength: 20 }).map((text) => ` ${text}\t`) },
  {
    weight: 1,
    arbitrary: fc.constantFrom('x'.repeat(500), 'y'.repeat(501), '😀'.repeat(250), '😀'.repeat(251)),
  },
);
const time = fc.oneof(
  fc.constant(null),
  fc
    .tuple(fc.integer({ min: 0, max: 23 }), fc.integer({ min: 0, max: 59 }))
    .map(([h, m]) => `${String(h).padStart(2, '0')}:${String(m).padStart(2, '0')}`),
);
const subtask = fc.record({ id: fc.uuid(), title, completed: fc.boolean() });
const task = fc
  .record({
    id: fc.uuid(),
    title,
    time,
    completed: fc.boolean(),
    subtasks: fc.array(subtask, { maxLength: 4 }),
  })
  .map((t) => (t.subtasks.length > 0 ? { ...t, completed: t.subtasks.every((s) => s.completed) } : t));
const dayFile = fc.record({ version: fc.constant(1), tasks: fc.array(task, { maxLength: 6 }) });

/** Breaks one thing somewhere in a file: a wrong value, an extra or missing key, a repeated id... */
const damage = fc.tuple(
  fc.constantFrom('file', 'task', 'subtask'),
  fc.constantFrom('id', 'title', 'time', 'completed', 'subtasks', 'version', 'tasks', 'extra'),
  fc.constantFrom<unknown>(
    undefined,
    null,
    '',
    ' ',
    0,
    1,
    2,
    true,
    false,
    [],
    {},
    '24:00',
    '9:30',
    '12:5',
    'x'.repeat(501),
    'ABCDEF00-0000-4000-8000-000000000000',
    'same',
  ),
);

type Loose = Record<string, unknown>;

function applyDamage(file: Loose, [scope, key, value]: [string, string, unknown]): Loose {
  const copy = structuredClone(file) as Loose & { tasks: Loose[] };
  const tasks = Array.isArray(copy.tasks) ? copy.tasks : [];
  const firstTask = tasks[0];
  const subtasks = Array.isArray(firstTask?.subtasks) ? (firstTask.subtasks as Loose[]) : [];
  const target = scope === 'file' ? copy : scope === 'task' ? firstTask : subtasks[0];
  if (target === undefined) return copy;
  if (value === 'same') {
    // A repeated id: the last task or subtask takes the first task's id.
    const last = subtasks.at(-1) ?? tasks.at(-1);
    if (last !== undefined && firstTask !== undefined) last.id = firstTask.id;
  } else if (key === 'extra') target.note = value;
  else if (value === undefined) delete target[key];
  else target[key] = value;
  return copy;
}

describe('fastValidTaskDayFile', () => {
  it('gives exactly the schema’s record for valid files, and answers for those with trimmed titles', () => {
    fc.assert(
      fc.property(dayFile, (file) => {
        const slow = taskDayFileSchema.safeParse(file);
        const fast = fastValidTaskDayFile(file);
        const trimmed = file.tasks.every(
          (t) => t.title.trim() === t.title && t.subtasks.every((s) => s.title.trim() === s.title),
        );
        if (slow.success && trimmed) expect(fast).toBeDefined();
        if (fast === undefined) return;
        expect(slow.success).toBe(true);
        expect(JSON.stringify(fast)).toBe(JSON.stringify(slow.data));
      }),
      { numRuns: 1500 },
    );
  });

  it('answers only for what the schema accepts, with the same record (differential)', () => {
    let refused = 0;
    fc.assert(
      fc.property(dayFile, fc.array(damage, { minLength: 1, maxLength: 3 }), (file, damages) => {
        const value = damages.reduce(applyDamage, file as Loose);
        const slow = taskDayFileSchema.safeParse(value);
        const fast = fastValidTaskDayFile(value);
        if (!slow.success) refused += 1;
        if (fast === undefined) return;
        expect(slow.success).toBe(true);
        expect(JSON.stringify(fast)).toBe(JSON.stringify(slow.data));
      }),
      { numRuns: 3000 },
    );
    // The damage must actually break files, or this test proves nothing.
    expect(refused).toBeGreaterThan(1000);
  });

  it('puts the keys in the records’ order, whatever the order in the file', () => {
    const file = JSON.parse(
      '{"tasks":[{"subtasks":[{"completed":true,"title":"b","id":"3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f91"}],' +
        '"completed":true,"time":null,"title":"a","id":"3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90"}],"version":1}',
    ) as unknown;
    expect(JSON.stringify(validateTaskDayFile(file))).toBe(
      '{"version":1,"tasks":[{"id":"3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90","title":"a","time":null,"completed":true,' +
        '"subtasks":[{"id":"3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f91","title":"b","completed":true}]}]}',
    );
  });
});
