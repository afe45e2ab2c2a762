// The records of a task day file `tasks/YYYY-MM-DD.json`: Task, Subtask and the file itself.
// Every field is required and no other field is accepted, so a file written by hand or by another
// tool either means exactly what it says or is refused whole.
import { z } from 'zod';
import { identifierSchema, utf16Length } from '../model/records';

export const TASK_TITLE_MAX = 500;
export const DUPLICATE_TASK_ID = 'Duplicate task ID';
export const INCONSISTENT_TASK_COMPLETION = 'Inconsistent task completion';

// Trimmed before it is measured: a title of blanks fails, surrounding blanks are dropped.
const titleSchema = z.string().trim().check(utf16Length(1, TASK_TITLE_MAX));

/** "HH:MM", hours 00 to 23, minutes 00 to 59. */
export const taskTimeSchema = z.string().regex(/^(?:[01]\d|2[0-3]):[0-5]\d$/, 'Invalid time');

export const subtaskSchema = z.strictObject({
  id: identifierSchema,
  title: titleSchema,
  completed: z.boolean(),
});

export const taskSchema = z.strictObject({
  id: identifierSchema,
  title: titleSchema,
  time: taskTimeSchema.nullable(),
  completed: z.boolean(),
  subtasks: z.array(subtaskSchema),
});

export type Subtask = z.output<typeof subtaskSchema>;
export type Task = z.output<typeof taskSchema>;

export const taskDayFileSchema = z
  .strictObject({
    version: z.literal(1),
    tasks: z.array(taskSchema),
  })
  .superRefine((file, context) => {
    const seen = new Set<string>();
    let duplicate = false;
    for (const task of file.tasks) {
      for (const id of [task.id, ...task.subtasks.map((subtask) => subtask.id)]) {
        duplicate ||= seen.has(id);
        seen.add(id);
      }
    }
    if (duplicate) context.addIssue({ code: 'custom', message: DUPLICATE_TASK_ID });
    const inconsistent = file.tasks.some(
      (task) => task.subtasks.length > 0 && task.completed !== task.subtasks.every((s) => s.completed),
    );
    if (inconsistent) context.addIssue({ code: 'custom', message: INCONSISTENT_TASK_COMPLETION });
  });

export type TaskDayFile = z.output<typeof taskDayFileSchema>;
