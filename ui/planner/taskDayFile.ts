// Validating and writing a task day file. Every task file is validated when the tasks are read,
// and the zod schema, though it stays the rule, costs tens of microseconds per file: thousands of
// days made it most of the load. A fast path takes the common case only: a file that satisfies
// every rule with titles already trimmed, built into the same new record the schema returns.
// Anything else, valid or not, is declined and goes to the schema, which also words the failures.
// A differential test holds the two together.
import { identifierSchema, validateRecord } from '../model/records';
import type { Subtask, Task, TaskDayFile } from './taskRecords';
import { TASK_TITLE_MAX, taskDayFileSchema, taskTimeSchema } from './taskRecords';

function patternOf(schema: { def: { checks?: readonly unknown[]; pattern?: RegExp } }): RegExp {
  const own = schema.def.pattern;
  if (own !== undefined) return own;
  for (const check of schema.def.checks ?? []) {
    const pattern = (check as { _zod?: { def?: { pattern?: unknown } } })._zod?.def?.pattern;
    if (pattern instanceof RegExp) return pattern;
  }
  throw new Error('The schema has no pattern to share');
}

// The schemas' own patterns, so both paths apply the very same rule.
const IDENTIFIER = patternOf(identifierSchema as never);
const TIME = patternOf(taskTimeSchema as never);

type Loose = Record<string, unknown>;

function hasExactly(value: unknown, count: number): value is Loose {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const prototype = Object.getPrototypeOf(value) as unknown;
  if (prototype !== Object.prototype && prototype !== null) return false;
  return Object.keys(value).length === count;
}

const isIdentifier = (value: unknown): value is string => typeof value === 'string' && IDENTIFIER.test(value);

// Only titles that trimming would leave as they are: others go to the schema, which trims them.
const isTitle = (value: unknown): value is string =>
  typeof value === 'string' && value.length >= 1 && value.length <= TASK_TITLE_MAX && value.trim() === value;

function subtaskOf(value: unknown): Subtask | undefined {
  if (!hasExactly(value, 3)) return undefined;
  const { id, title, completed } = value;
  if (!isIdentifier(id) || !isTitle(title) || typeof completed !== 'boolean') return undefined;
  return { id, title, completed };
}

function taskOf(value: unknown, ids: Set<string>): Task | undefined {
  if (!hasExactly(value, 5)) return undefined;
  const { id, title, time, completed, subtasks } = value;
  if (!isIdentifier(id) || !isTitle(title) || typeof completed !== 'boolean' || !Array.isArray(subtasks)) {
    return undefined;
  }
  if (time !== null && (typeof time !== 'string' || !TIME.test(time))) return undefined;
  if (ids.has(id)) return undefined;
  ids.add(id);
  const checked: Subtask[] = [];
  for (const item of subtasks) {
    const subtask = subtaskOf(item);
    if (subtask === undefined || ids.has(subtask.id)) return undefined;
    ids.add(subtask.id);
    checked.push(subtask);
  }
  if (checked.length > 0 && completed !== checked.every((subtask) => subtask.completed)) return undefined;
  return { id, title, time, completed, subtasks: checked };
}

/** The schema's record for a valid file in the common case; undefined means "ask the schema". */
export function fastValidTaskDayFile(value: unknown): TaskDayFile | undefined {
  if (!hasExactly(value, 2) || value.version !== 1 || !Array.isArray(value.tasks)) return undefined;
  const ids = new Set<string>();
  const tasks: Task[] = [];
  for (const item of value.tasks) {
    const task = taskOf(item, ids);
    if (task === undefined) return undefined;
    tasks.push(task);
  }
  return { version: 1, tasks };
}

/** Validates a task day file: the new record (titles trimmed), or a RecordValidationError. */
export function validateTaskDayFile(value: unknown): TaskDayFile {
  return fastValidTaskDayFile(value) ?? validateRecord(taskDayFileSchema, value);
}

/** The file's text: two-space JSON, keys in the records' order, one final line feed. */
export function taskDayFileText(file: TaskDayFile): string {
  return `${JSON.stringify(file, null, 2)}\n`;
}
