// The named changes the tasks view makes, so that no view assembles a day's new task list itself.
// Each runs one TaskStore `change` on one day and resolves with whether it was saved; a change is
// applied to the store's own copy of the task, never to what a card happened to render.
import type { DateKey } from './dates';
import { newSubtask, newTask, setTaskCompleted, withSubtasks } from './taskOperations';
import type { Task } from './taskRecords';
import type { TaskStore } from './taskStore';

/** The shell's prompt: "yes" for a confirmed confirmation, nothing when cancelled. */
export type ConfirmPrompt = (
  title: string,
  initial?: string,
  danger?: boolean,
  description?: string,
) => Promise<string | null | undefined>;

export interface TaskCommands {
  addTask(day: DateKey, title: string, time: string): Promise<boolean>;
  setCompleted(day: DateKey, taskId: string, completed: boolean): Promise<boolean>;
  editTask(day: DateKey, taskId: string, title: string, time: string): Promise<boolean>;
  deleteTask(day: DateKey, taskId: string): Promise<boolean>;
  addSubtask(day: DateKey, taskId: string, title: string): Promise<boolean>;
  setSubtaskCompleted(day: DateKey, taskId: string, subtaskId: string, completed: boolean): Promise<boolean>;
  editSubtask(day: DateKey, taskId: string, subtaskId: string, title: string): Promise<boolean>;
  deleteSubtask(day: DateKey, taskId: string, subtaskId: string): Promise<boolean>;
}

export function createTaskCommands(store: TaskStore, prompt: ConfirmPrompt): TaskCommands {
  const changeTask = (day: DateKey, taskId: string, update: (task: Task) => Task | null) =>
    store.getState().change(day, (tasks) =>
      tasks.flatMap((task) => {
        if (task.id !== taskId) return [task];
        const changed = update(task);
        return changed === null ? [] : [changed];
      }),
    );

  const changeSubtasks = (day: DateKey, taskId: string, update: (task: Task) => Task['subtasks']) =>
    changeTask(day, taskId, (task) => withSubtasks(task, update(task)));

  return {
    addTask: (day, title, time) =>
      store.getState().change(day, (tasks) => [...tasks, newTask(title, time === '' ? null : time)]),

    setCompleted: (day, taskId, completed) =>
      changeTask(day, taskId, (task) => setTaskCompleted(task, completed)),

    editTask: (day, taskId, title, time) =>
      changeTask(day, taskId, (task) => ({ ...task, title: title.trim(), time: time === '' ? null : time })),

    async deleteTask(day, taskId) {
      const answer = await prompt(
        'Delete task?',
        undefined,
        true,
        'The task and its subtasks will be deleted.',
      );
      if (answer !== 'yes') return false;
      return changeTask(day, taskId, () => null);
    },

    addSubtask: (day, taskId, title) =>
      changeSubtasks(day, taskId, (task) => [...task.subtasks, newSubtask(title)]),

    setSubtaskCompleted: (day, taskId, subtaskId, completed) =>
      changeSubtasks(day, taskId, (task) =>
        task.subtasks.map((subtask) => (subtask.id === subtaskId ? { ...subtask, completed } : subtask)),
      ),

    editSubtask: (day, taskId, subtaskId, title) =>
      changeSubtasks(day, taskId, (task) =>
        task.subtasks.map((subtask) =>
          subtask.id === subtaskId ? { ...subtask, title: title.trim() } : subtask,
        ),
      ),

    async deleteSubtask(day, taskId, subtaskId) {
      const answer = await prompt('Delete subtask?', undefined, true);
      if (answer !== 'yes') return false;
      return changeSubtasks(day, taskId, (task) =>
        task.subtasks.filter((subtask) => subtask.id !== subtaskId),
      );
    },
  };
}
