/*
 * AppStore: the one in-memory owner of the thought workspace while the page runs.
 *
 * For views (ui/shell and friends):
 *   import { appStore, workspaceCommands, providePrompt } from '../model/store';
 *   React hook (keep it in the view layer; ui/model stays free of React):
 *     import { useStore } from 'zustand';
 *     export const useAppStore = <T>(select: (s: AppState) => T) => useStore(appStore, select);
 *
 * State (read with appStore.getState() or a selector; compared by identity, never changed in place):
 *   thoughts: Thought[]          load order, new thoughts appended
 *   workspace: WorkspaceSettings language, layout, history (undo), builderMessages
 *   loaded: boolean              true after the first successful load, for the rest of the run
 *   busy: boolean                true while a load or commit runs; disable saving controls
 *   error: string | null         last failure; show through the translator's errorText;
 *                                dismiss with appStore.setState({ error: null })
 *   warnings: LoadWarning[]      problems found by the last successful load, each with its file and
 *                                reason; the banner dismisses one by setting the list without it
 *   location: string             where the workspace is stored, for display
 *   view: AppView                'thoughts' | 'graph' | 'builder' | 'journal' | 'calendar' | 'tasks';
 *                                navigation sets it directly: appStore.setState({ view: 'graph' })
 *   selected: string | null      thought shown in the thoughts view (may name a deleted thought:
 *                                treat a missing thought as no selection)
 *   focusBlock: string | null    block the thoughts view scrolls to
 *   revision: number             counts successful loads and commits
 *
 * Actions (members of the state):
 *   load(): Promise<void>                       never rejects; failure sets `error`
 *   commit({ thoughts, workspace }, expectedRevision?): Promise<void>
 *       saves first, shows second; rejects with "A save is still in progress. Please try again."
 *       while busy, "Workspace changed since this preview. Ask Builder to try again." for a stale
 *       revision, or the save's own failure, and then leaves the state as it was
 *   changeLayout(mutate: (layout: Layout) => void): Promise<void>
 *       mutate changes a private deep copy in place; validated, committed, undoable (20 entries)
 *   undo(): Promise<void>                       restores the previous Layout; nothing when none
 *   open(thoughtId, blockId?): void             selected = id, view = 'thoughts', focusBlock
 *   notify(failure: unknown): void              error = its message (or its text form)
 *
 * Workspace commands (workspaceCommands.*, see workspaceCommands.ts):
 *   reportFailure(promise): void                 run without waiting; a failure goes to notify
 *   workspaceSnapshot(): { thoughts, workspace }  the current values, not copied
 *   runWorkspaceOperation(name, args): Promise<JsonValue>   e.g. ('add_tag', { thoughtId, tag })
 *   createThought(title?): Promise<Thought>      commits, opens and returns the new thought
 *   saveThought(thought): Promise<void>          replaces the stored thought of that id, updatedAt now
 *   renameThoughtWithPrompt(thought): Promise<void>
 *   deleteThoughtWithConfirm(thought): Promise<void>
 * Typical handler: onClick={() => workspaceCommands.reportFailure(workspaceCommands.createThought())}
 *
 * The two prompting commands ask through the shell's dialog; the shell registers it once:
 *   providePrompt((title, initial, danger, description) => Promise<string | undefined>)
 * answering "yes" for a confirmation, the trimmed text for a text prompt, nothing on cancel.
 */
import { createStore } from 'zustand/vanilla';
import type { StoreApi } from 'zustand/vanilla';
import { defaultWorkspaceSettings, HISTORY_MAX, validateLayout } from '../records';
import type { Layout, Thought, WorkspaceSettings } from '../records';
import type { LoadResult, LoadWarning, PersistedState } from '../persistence';
import type { FileBackend } from '../storage/fileBackend';

export const SAVE_IN_PROGRESS = 'A save is still in progress. Please try again.';
export const STALE_REVISION = 'Workspace changed since this preview. Ask Builder to try again.';
export const CANNOT_OPEN_WORKSPACE =
  'Cannot open local workspace. Check folder access and available disk space.';

export const APP_VIEWS = ['thoughts', 'graph', 'builder', 'journal', 'calendar', 'tasks'] as const;
export type AppView = (typeof APP_VIEWS)[number];

/** The persisted half of the state: what `commit` saves. */
export interface WorkspaceState {
  thoughts: Thought[];
  workspace: WorkspaceSettings;
}

export interface AppState extends WorkspaceState {
  loaded: boolean;
  busy: boolean;
  error: string | null;
  warnings: LoadWarning[];
  location: string;
  view: AppView;
  selected: string | null;
  focusBlock: string | null;
  revision: number;

  load(): Promise<void>;
  commit(next: WorkspaceState, expectedRevision?: number): Promise<void>;
  changeLayout(mutate: (layout: Layout) => void): Promise<void>;
  undo(): Promise<void>;
  open(thoughtId: string, blockId?: string | null): void;
  notify(failure: unknown): void;
}

export type AppStore = StoreApi<AppState>;

/** What the store needs of persistence: WorkspacePersistence, or a stand-in in tests. */
export interface StorePersistence {
  readonly files: FileBackend;
  load(): Promise<LoadResult>;
  save(state: PersistedState): Promise<void>;
}

/** The message of a failure, or its text form when it is not an Error. */
export function failureText(failure: unknown): string {
  if (failure instanceof Error && failure.message !== '') return failure.message;
  return typeof failure === 'string' ? failure : String(failure);
}

/** The layout history after `previous` is left behind: oldest dropped beyond 20 entries. */
export function pushHistory(history: readonly Layout[], previous: Layout): Layout[] {
  return [...history, previous].slice(-HISTORY_MAX);
}

/** The thought updated last (timestamps compared as texts); the first in load order wins a tie. */
function latestThought(thoughts: readonly Thought[]): string | null {
  let latest: Thought | undefined;
  for (const thought of thoughts) {
    if (latest === undefined || thought.updatedAt > latest.updatedAt) latest = thought;
  }
  return latest?.id ?? null;
}

export function createAppStore(persistence: StorePersistence): AppStore {
  return createStore<AppState>()((set, get) => {
    // Checks and the busy flag are set with no pause in between, so of two commits started
    // together the second always finds the first busy. Saves are refused, never queued.
    const commit = async (next: WorkspaceState, expectedRevision?: number): Promise<void> => {
      const current = get();
      if (current.busy) throw new Error(SAVE_IN_PROGRESS);
      if (expectedRevision !== undefined && expectedRevision !== current.revision) {
        throw new Error(STALE_REVISION);
      }
      set({ busy: true });
      try {
        await persistence.save({ thoughts: next.thoughts, workspace: next.workspace });
      } catch (failure) {
        // An edit that was not saved is not shown as done.
        set({ busy: false });
        throw failure;
      }
      set((state) => ({
        thoughts: next.thoughts,
        workspace: next.workspace,
        revision: state.revision + 1,
        error: null,
        busy: false,
      }));
    };

    return {
      thoughts: [],
      workspace: defaultWorkspaceSettings(),
      loaded: false,
      busy: false,
      error: null,
      warnings: [],
      location: '',
      view: 'thoughts',
      selected: null,
      focusBlock: null,
      revision: 0,

      load: async () => {
        if (get().busy) return;
        set({ busy: true });
        try {
          // The location first: once persistence has loaded, the store must show what it read,
          // or a later commit would compare the old thoughts with the new files and delete those
          // it does not know.
          const location = await persistence.files.location();
          const { thoughts, workspace, warnings } = await persistence.load();
          set((state) => ({
            thoughts,
            workspace,
            warnings,
            loaded: true,
            // A reload keeps the person's place: the open view, and the selected thought while it
            // still exists. Only the first load picks them.
            view: state.loaded ? state.view : workspace.layout.mainView,
            location,
            revision: state.revision + 1,
            selected:
              state.loaded && state.selected !== null && thoughts.some(({ id }) => id === state.selected)
                ? state.selected
                : latestThought(thoughts),
            // A failure left by an earlier attempt (the first load, retried) is over now.
            error: null,
            busy: false,
          }));
        } catch {
          set({ error: CANNOT_OPEN_WORKSPACE, busy: false });
        }
      },

      commit,

      changeLayout: async (mutate) => {
        const { thoughts, workspace } = get();
        const layout = structuredClone(workspace.layout);
        mutate(layout);
        validateLayout(layout);
        await commit({
          thoughts,
          workspace: { ...workspace, layout, history: pushHistory(workspace.history, workspace.layout) },
        });
      },

      undo: async () => {
        const { thoughts, workspace } = get();
        const previous = workspace.history.at(-1);
        if (previous === undefined) return;
        await commit({
          thoughts,
          workspace: { ...workspace, layout: previous, history: workspace.history.slice(0, -1) },
        });
      },

      open: (thoughtId, blockId) =>
        set({ selected: thoughtId, view: 'thoughts', focusBlock: blockId ?? null }),

      notify: (failure) => set({ error: failureText(failure) }),
    };
  });
}
