// React hooks over the planner stores and the today clock, for the planner's views and the shell.
import { useSyncExternalStore } from 'react';
import { useStore } from 'zustand';
import type { DateKey } from './dates';
import type { JournalState } from './journalStore';
import { journalStore, taskStore, todayClock } from './plannerStores';
import type { TaskState } from './taskStore';

export function useJournalStore<T>(select: (state: JournalState) => T): T {
  return useStore(journalStore, select);
}

export function useTaskStore<T>(select: (state: TaskState) => T): T {
  return useStore(taskStore, select);
}

/** Today's date key; changes by itself after midnight (within 15 s, or at once on focus). */
export function useTodayKey(): DateKey {
  return useSyncExternalStore(todayClock.subscribe, todayClock.todayKey);
}
