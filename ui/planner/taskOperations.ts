// Pure operations on tasks. Completion stays consistent by construction: a task with subtasks is
// completed exactly when all of them are, so the file rule can never be broken through these.
import { newId, validateRecord } from '../model/records';
import { subtaskSchema, taskSchema, type Subtask, type Task } from './taskRecords';

/** A new open task without subtasks; the title is trimmed, and a rule it breaks throws. */
export function newTask(title: string, time: string | null): Task {
  return validateRecord(taskSchema, { id: newId(), title, time, completed: false, subtasks: [] });
}

/** A new open subtask; the title is trimmed, and a rule it breaks throws. */
export function newSubtask(title: string): Subtask {
  return validateRecord(subtaskSchema, { id: newId(), title, completed: false });
}

/** The task and every one of its subtasks marked done or open. */
export function setTaskCompleted(task: Task, completed: boolean): Task {
  return { ...task, completed, subtasks: task.subtasks.map((subtask) => ({ ...subtask, completed })) };
}

/**
 * The task with these subtasks. With at least one, it is completed exactly when all are; with none
 * it keeps its own state, so deleting the last subtask never flips the task.
 */
export function withSubtasks(task: Task, subtasks: Subtask[]): Task {
  const completed = subtasks.length === 0 ? task.completed : subtasks.every((subtask) => subtask.completed);
  return { ...task, subtasks, completed };
}

export interface DayProgress {
  done: number;
  total: number;
}

/** Tasks of the day and how many are completed; subtasks do not count. */
export function dayProgress(tasks: readonly Task[]): DayProgress {
  return { done: tasks.filter((task) => task.completed).length, total: tasks.length };
}

/** Subtasks of a task and how many are completed. */
export function subtaskProgress(task: Task): DayProgress {
  return { done: task.subtasks.filter((subtask) => subtask.completed).length, total: task.subtasks.length };
}

const NO_TIME = '99:99';

/** Display order: by time, untimed tasks last, ties in file order. The file keeps its own order. */
export function sortTasksByTime(tasks: readonly Task[]): Task[] {
  // Array sort is stable, which keeps tasks of one time (and all untimed ones) in file order.
  return [...tasks].sort((a, b) => {
    const left = a.time ?? NO_TIME;
    const right = b.time ?? NO_TIME;
    return left < right ? -1 : left > right ? 1 : 0;
  });
}
