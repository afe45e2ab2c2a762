/*
 * TaskStore: every day's tasks in memory, changed one day and one commit at a time.
 *
 * State (compared by identity, never changed in place):
 *   days: DayMap<readonly Task[]>  each day's tasks, in file order
 *   raw: DayMap<string>            each day's file text as last read or written; the `expected`
 *                                  side of that file's next commit
 *   drafts: ReadonlyMap<key, TaskDraft>  the new-task form of each day; never saved
 *   loaded, loading, saving: boolean
 *   error: string | null           last failure; while set, every change is refused
 *
 * Actions:
 *   load()                  reads every task file; does nothing while loading or saving. Never rejects.
 *   draft(key, form)        keeps the new-task form's content for that day.
 *   change(key, modify)     modify gets a private deep copy of the day's tasks and returns the new
 *                           list; resolves true once it is written, false when refused or failed.
 */
import { createStore } from 'zustand/vanilla';
import type { StoreApi } from 'zustand/vanilla';
import { failureText } from '../model/store/appStore';
import type { DateKey } from './dates';
import { DayMap } from './dayMap';
import type { Task } from './taskRecords';
import type { TaskRepository } from './taskRepository';

/** The new-task form of a day: its title and its time ("" when none). */
export interface TaskDraft {
  title: string;
  time: string;
}

export const EMPTY_TASK_DRAFT: TaskDraft = Object.freeze({ title: '', time: '' });

export type TaskModification = (tasks: Task[]) => Task[];

export interface TaskState {
  days: DayMap<readonly Task[]>;
  raw: DayMap<string>;
  drafts: ReadonlyMap<DateKey, TaskDraft>;
  loaded: boolean;
  loading: boolean;
  saving: boolean;
  error: string | null;

  load(): Promise<void>;
  draft(key: DateKey, form: TaskDraft): void;
  change(key: DateKey, modify: TaskModification): Promise<boolean>;
}

export type TaskStore = StoreApi<TaskState>;

const noTasks: readonly Task[] = Object.freeze([]);

/** The day's tasks in file order; an empty list for a day without a file. */
export function tasksOf(state: Pick<TaskState, 'days'>, key: DateKey): readonly Task[] {
  return state.days.get(key) ?? noTasks;
}

/** Whether the task controls may act: loaded, idle and without an error. */
export function tasksEditable(state: Pick<TaskState, 'loaded' | 'loading' | 'saving' | 'error'>): boolean {
  return state.loaded && !state.loading && !state.saving && state.error === null;
}

export function createTaskStore(repository: Pick<TaskRepository, 'load' | 'save'>): TaskStore {
  return createStore<TaskState>()((set, get) => ({
    days: DayMap.empty(),
    raw: DayMap.empty(),
    drafts: new Map(),
    loaded: false,
    loading: false,
    saving: false,
    error: null,

    async load() {
      const state = get();
      if (state.loading || state.saving) return;
      set({ loading: true, error: null });
      try {
        const { days, raw } = await repository.load();
        set({ days, raw, loaded: true });
      } catch (failure) {
        set({ error: failureText(failure), loaded: false });
      } finally {
        set({ loading: false });
      }
    },

    draft(key, form) {
      const drafts = new Map(get().drafts);
      drafts.set(key, form);
      set({ drafts });
    },

    async change(key, modify) {
      const state = get();
      // Refused, not queued: the person sees the controls disabled and acts again.
      if (!tasksEditable(state)) return false;
      set({ saving: true });
      try {
        const next = modify(structuredClone([...tasksOf(state, key)]));
        const written = await repository.save(key, next, state.raw.get(key) ?? null);
        // What was written is what is shown: the text holds the validated (trimmed) tasks.
        const tasks = (JSON.parse(written) as { tasks: Task[] }).tasks;
        set((current) => ({ days: current.days.with(key, tasks), raw: current.raw.with(key, written) }));
        return true;
      } catch (failure) {
        set({ error: failureText(failure) });
        return false;
      } finally {
        set({ saving: false });
      }
    },
  }));
}
