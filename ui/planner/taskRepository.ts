// Task day files `tasks/YYYY-MM-DD.json`, read and written through the workspace's current storage
// adapter. A load is all or nothing: one bad file fails it whole and nothing is rewritten, so a
// file the app cannot read is never replaced by the app's idea of what it meant.
import type { FileBackend } from '../model/storage';
import { isValidDateKey, type DateKey } from './dates';
import { DayMap } from './dayMap';
import { taskDayFileText, validateTaskDayFile } from './taskDayFile';
import type { Task } from './taskRecords';

export const INVALID_TASK_DATE = 'Invalid task date';
export const TASK_DATA_UNREADABLE = 'Task data could not be read. The original files have not been changed.';

const taskPath = /^tasks\/(\d{4}-\d{2}-\d{2})\.json$/;

export function taskFilePath(key: DateKey): string {
  return `tasks/${key}.json`;
}

export interface TaskDays {
  /** Each day's tasks, in file order. */
  days: DayMap<readonly Task[]>;
  /** Each day's file text exactly as read: what the next write of that file expects on disk. */
  raw: DayMap<string>;
}

function parseDay(text: string): Task[] {
  try {
    return validateTaskDayFile(JSON.parse(text)).tasks;
  } catch {
    throw new Error(TASK_DATA_UNREADABLE);
  }
}

export class TaskRepository {
  /** `files` gives the adapter in use at the moment of each call, which browser mode may replace. */
  constructor(private readonly files: () => FileBackend) {}

  async load(): Promise<TaskDays> {
    const listing = await this.files().list();
    const days: [DateKey, Task[]][] = [];
    const raw: [DateKey, string][] = [];
    // A listing holds every file of the workspace, thoughts by the thousand: look only at names.
    for (const path in listing) {
      const key = path.startsWith('tasks/') ? taskPath.exec(path)?.[1] : undefined;
      if (key === undefined) continue;
      if (!isValidDateKey(key)) throw new Error(INVALID_TASK_DATE);
      const text = listing[path] as string;
      days.push([key, parseDay(text)]);
      raw.push([key, text]);
    }
    return { days: DayMap.from(days), raw: DayMap.from(raw) };
  }

  /**
   * Validates the day's tasks (titles trimmed), writes them as a batch of this one file proving the
   * disk still holds `expected` (null: no file yet), and resolves with the text written.
   */
  async save(key: DateKey, tasks: readonly Task[], expected: string | null): Promise<string> {
    if (!isValidDateKey(key)) throw new Error(INVALID_TASK_DATE);
    const text = taskDayFileText(validateTaskDayFile({ version: 1, tasks }));
    await this.files().commit([{ path: taskFilePath(key), content: text, expected }]);
    return text;
  }
}
