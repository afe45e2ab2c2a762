// Journal pages and task days that other programs change (an editor, a sync tool) are read again
// while the planner is open, so the calendar and the day pages never show stale text. A day the
// person has unsaved text for is left as it is: reading it again would put the file's text under
// the draft, and the next write would then replace the outside change without a word. Its save is
// refused instead, with the draft kept, as for any file changed behind the app's back.
import type { StoreApi } from 'zustand/vanilla';
import { isValidDateKey, type DateKey } from './dates';
import type { JournalState } from './journalStore';
import type { TaskState } from './taskStore';

type Busy = Pick<JournalState | TaskState, 'loaded' | 'loading' | 'saving'>;

/** The days under `folder` that `paths` name; 'all' when a path names the folder itself. */
export function changedDays(paths: readonly string[], folder: 'journal' | 'tasks'): Set<DateKey> | 'all' {
  const days = new Set<DateKey>();
  const extension = folder === 'journal' ? '.md' : '.json';
  for (const path of paths) {
    if (path === folder || path === `${folder}/`) return 'all';
    if (!path.startsWith(`${folder}/`) || !path.endsWith(extension)) continue;
    const key = path.slice(folder.length + 1, -extension.length);
    if (isValidDateKey(key)) days.add(key);
  }
  return days;
}

/** Runs `reload` once the store is neither loading nor saving; nothing if it was never loaded. */
function reloadWhenIdle<S extends Busy>(store: StoreApi<S>, reload: () => void): void {
  if (!store.getState().loaded) return;
  const idle = (state: S) => !state.loading && !state.saving;
  if (idle(store.getState())) {
    reload();
    return;
  }
  const stop = store.subscribe((state) => {
    if (!idle(state)) return;
    stop();
    if (state.loaded) reload();
  });
}

/** Reads the changed journal pages and task days again where nothing typed is at stake. */
export function takeOutsidePlannerChanges(
  paths: readonly string[],
  journal: StoreApi<JournalState>,
  tasks: StoreApi<TaskState>,
): void {
  const pages = changedDays(paths, 'journal');
  if (pages === 'all' || pages.size > 0) {
    const drafted = (state: JournalState) =>
      [...state.drafts.keys()].some((key) => pages === 'all' || pages.has(key));
    reloadWhenIdle(journal, () => {
      if (!drafted(journal.getState())) void journal.getState().load();
    });
  }
  // A task day is written the moment it changes; the new-task forms are not file text.
  const days = changedDays(paths, 'tasks');
  if (days === 'all' || days.size > 0) reloadWhenIdle(tasks, () => void tasks.getState().load());
}
