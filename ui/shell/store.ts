// The shell's one door to the application store: the React hook over it, and the handlers the
// shell's buttons run. Every action a button starts reports its failure to the error toast.

import { useStore } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import type { Layout, Thought } from '../model/records';
import { provideJournalAppender } from '../builder/journalSink';
import { addToTodaysJournal, journalStore, takeOutsidePlannerChanges, taskStore } from '../planner';
import {
  appPersistence,
  appStore,
  outsideChanges,
  providePrompt,
  workspaceCommands,
  type AppState,
} from '../model/store';
import { FILES_CHANGED_OUTSIDE } from '../model/storage/fileBackend';
import type { PlannerSaveState } from './saveStatus';
import { promptCenter } from './promptCenter';

export { appPersistence, appStore, outsideChanges, workspaceCommands, type AppState };

// The store's rename and delete commands ask through the shell's single prompt dialog.
providePrompt(promptCenter.prompt);
// The builder's journal actions add to today's page through the planner's journal store.
provideJournalAppender(addToTodaysJournal);

export function useAppStore<T>(select: (state: AppState) => T): T {
  return useStore(appStore, select);
}

const { reportFailure } = workspaceCommands;

/**
 * Commits a layout change; a refusal (validation, a save still running, a failed write) goes to
 * the error toast. Resolves with whether the change was saved, and never rejects.
 */
export function saveLayout(mutate: (layout: Layout) => void): Promise<boolean> {
  return appStore
    .getState()
    .changeLayout(mutate)
    .then(
      () => true,
      (failure: unknown) => {
        appStore.getState().notify(failure);
        return false;
      },
    );
}

export function loadWorkspace(): void {
  reportFailure(appStore.getState().load());
}

/**
 * Reads every file again, keeping the person's place: the selected thought, the open view and
 * every unsaved text stay. The files now in memory answer any waiting conflict.
 */
export function reloadWorkspace(): void {
  reportFailure(
    appStore
      .getState()
      .load()
      .then(() => {
        if (appStore.getState().error === null) outsideChanges.clear();
      }),
  );
}

/**
 * Saves an edit to `thoughtId`. A refusal because files changed outside goes to the conflict
 * notice, which offers to save again (`retry`) or to take the file's version; any other failure
 * goes to the error toast. Resolves with whether the edit was saved.
 */
export async function saveEdit(thoughtId: string, save: () => Promise<void>): Promise<boolean> {
  try {
    await save();
    return true;
  } catch (failure) {
    if (failure instanceof Error && failure.message === FILES_CHANGED_OUTSIDE) {
      reportFailure(outsideChanges.refused(thoughtId, save));
    } else {
      appStore.getState().notify(failure);
    }
    return false;
  }
}

export function undoLayoutReported(): void {
  reportFailure(appStore.getState().undo());
}

export function createThoughtReported(): void {
  reportFailure(workspaceCommands.createThought());
}

export function renameThoughtReported(thought: Thought): void {
  reportFailure(workspaceCommands.renameThoughtWithPrompt(thought));
}

export function deleteThoughtReported(thought: Thought): void {
  reportFailure(workspaceCommands.deleteThoughtWithConfirm(thought));
}

const saveState = (state: PlannerSaveState): PlannerSaveState => ({
  saving: state.saving,
  error: state.error,
});

/** The journal and tasks stores' save state, for the status line. */
export function usePlannerSaveStates(): { journal: PlannerSaveState; tasks: PlannerSaveState } {
  const journal = useStore(journalStore, useShallow(saveState));
  const tasks = useStore(taskStore, useShallow(saveState));
  return { journal, tasks };
}

/**
 * Takes other programs' changes in while the app runs: thoughts and settings through the model,
 * journal pages and task days through the planner's stores. Where the storage cannot watch (a
 * browser), both look again when the window gets the focus back. Returns the way to stop.
 */
export function watchOutsideChanges(window: Window): () => void {
  const stopModel = outsideChanges.start(window);
  const planner = (paths: readonly string[]) => takeOutsidePlannerChanges(paths, journalStore, taskStore);
  const watch = appPersistence.files.watch?.bind(appPersistence.files);
  if (watch) {
    const stopPlanner = watch(planner);
    return () => {
      stopModel();
      stopPlanner();
    };
  }
  const onFocus = () => planner(['journal/', 'tasks/']);
  window.addEventListener('focus', onFocus);
  return () => {
    stopModel();
    window.removeEventListener('focus', onFocus);
  };
}
