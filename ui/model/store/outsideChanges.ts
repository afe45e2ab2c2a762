// Other programs (an editor, a sync tool, git, a script) change workspace files while the page
// runs. This takes their changes in without a reload where nothing is at stake: the changed
// thoughts replace those in memory, and selection, view and scroll stay. Where the person has
// unsaved text for a changed thought, nothing is decided for them: the change waits as a conflict
// with two ways out, "Keep mine" and "Use the file's version", and the typed text is never lost.
import { createStore } from 'zustand/vanilla';
import type { StoreApi } from 'zustand/vanilla';
import type { DiskChanges, OutsideConflict, OutsideResult } from '../persistence';
import type { ChangeListener } from '../storage/fileBackend';
import type { AppStore } from './appStore';

/** What this needs of persistence: WorkspacePersistence, or a stand-in in tests. */
export interface OutsidePersistence {
  readonly files: { watch?(listener: ChangeListener): () => void };
  diskChanges(paths?: readonly string[]): Promise<DiskChanges>;
  takeOutside(changes: DiskChanges, editing: ReadonlySet<string>): OutsideResult;
  keepMine(path: string, disk: string | null): void;
}

export interface Conflict extends OutsideConflict {
  /** The refused save to run again once the person keeps their version. */
  retry?: () => Promise<void>;
}

export interface OutsideState {
  conflicts: readonly Conflict[];
}

export interface OutsideServices {
  /** Puts the person's text where they can take it (the clipboard). */
  copy(text: string): Promise<void>;
}

/** Something a window offers: focus events, for adapters that cannot watch. */
export interface FocusSource {
  addEventListener(type: 'focus', listener: () => void): void;
  removeEventListener(type: 'focus', listener: () => void): void;
}

export interface OutsideChanges {
  readonly state: StoreApi<OutsideState>;
  /** Records (or, with null or blank text, forgets) unsaved text for a thought under `key`. */
  setDraft(key: string, thoughtId: string, text: string | null): void;
  /** Ids of the thoughts the person has unsaved text for. */
  editing(): Set<string>;
  /** Reads the named paths (or everything) and takes what changed in; resolves when done. */
  take(paths?: readonly string[]): Promise<void>;
  /** A save of `thoughtId` was refused as changed outside: find out why and let the person choose. */
  refused(thoughtId: string, retry: () => Promise<void>): Promise<void>;
  keepMine(conflict: Conflict): Promise<void>;
  useFile(conflict: Conflict): Promise<void>;
  /** The conflicts are answered by a reload, which reads every file again. */
  clear(): void;
  /** Listens to the adapter's watcher, or else to the window's focus; returns the way to stop. */
  start(window: FocusSource): () => void;
}

function whenIdle(store: AppStore): Promise<void> {
  if (!store.getState().busy) return Promise.resolve();
  return new Promise((resolve) => {
    const stop = store.subscribe((state) => {
      if (state.busy) return;
      stop();
      resolve();
    });
  });
}

export function createOutsideChanges(
  store: AppStore,
  persistence: OutsidePersistence,
  services: OutsideServices,
): OutsideChanges {
  const state = createStore<OutsideState>()(() => ({ conflicts: [] }));
  const drafts = new Map<string, { thoughtId: string; text: string }>();
  // Paths waiting to be read; 'all' once a whole folder or a full check is asked for.
  let waiting: Set<string> | 'all' | undefined;
  let running: Promise<void> | undefined;

  const editing = () => new Set([...drafts.values()].map((draft) => draft.thoughtId));

  const apply = (result: OutsideResult) => {
    if (result.conflicts.length > 0) {
      const fresh = new Set(result.conflicts.map((conflict) => conflict.path));
      state.setState((current) => ({
        conflicts: [
          ...current.conflicts.filter((conflict) => !fresh.has(conflict.path)),
          ...result.conflicts.map((conflict) => ({
            ...conflict,
            retry: current.conflicts.find((old) => old.thoughtId === conflict.thoughtId)?.retry,
          })),
        ],
      }));
    }
    const changed =
      result.upserts.length > 0 ||
      result.removed.length > 0 ||
      result.workspace !== undefined ||
      result.warnings.length > 0;
    if (!changed) return;
    store.setState((current) => {
      const removed = new Set(result.removed);
      const byId = new Map(result.upserts.map((thought) => [thought.id, thought]));
      const thoughts = current.thoughts
        .filter((thought) => !removed.has(thought.id))
        .map((thought) => {
          const next = byId.get(thought.id);
          if (next === undefined) return thought;
          byId.delete(thought.id);
          return next;
        });
      thoughts.push(...byId.values());
      return {
        thoughts,
        workspace: result.workspace ?? current.workspace,
        warnings: result.warnings.length > 0 ? [...current.warnings, ...result.warnings] : current.warnings,
        // A builder preview computed before this change must not be applied over it.
        revision: current.revision + 1,
      };
    });
  };

  const drain = async () => {
    while (waiting !== undefined) {
      const batch = waiting;
      waiting = undefined;
      await whenIdle(store);
      if (!store.getState().loaded) continue;
      const revision = store.getState().revision;
      let changes: DiskChanges;
      try {
        changes = await persistence.diskChanges(batch === 'all' ? undefined : [...batch]);
      } catch (failure) {
        store.getState().notify(failure);
        continue;
      }
      const now = store.getState();
      if (now.busy || now.revision !== revision) {
        // A save or load ran while the files were read: what was read may predate it.
        waiting = 'all';
        continue;
      }
      apply(persistence.takeOutside(changes, editing()));
    }
  };

  const take = (paths?: readonly string[]): Promise<void> => {
    if (paths === undefined || waiting === 'all') waiting = 'all';
    else waiting = new Set([...(waiting ?? []), ...paths]);
    running ??= drain().finally(() => {
      running = undefined;
    });
    return running;
  };

  const remove = (conflict: Conflict) =>
    state.setState((current) => ({
      conflicts: current.conflicts.filter((one) => one.path !== conflict.path),
    }));

  return {
    state,

    setDraft: (key, thoughtId, text) => {
      if (text === null || text.trim() === '') drafts.delete(key);
      else drafts.set(key, { thoughtId, text });
    },

    editing,

    take,

    refused: async (thoughtId, retry) => {
      await take();
      const mine = state.getState().conflicts.filter((conflict) => conflict.thoughtId === thoughtId);
      if (mine.length === 0) {
        // What refused the save has been taken in quietly: the person's edit can go ahead.
        await retry();
        return;
      }
      state.setState((current) => ({
        conflicts: current.conflicts.map((conflict) =>
          conflict.thoughtId === thoughtId ? { ...conflict, retry } : conflict,
        ),
      }));
    },

    keepMine: async (conflict) => {
      await whenIdle(store);
      persistence.keepMine(conflict.path, conflict.disk);
      remove(conflict);
      const { retry } = conflict;
      if (retry) {
        await retry();
        return;
      }
      // Nothing to send again: write the version in memory over the file now.
      const { thoughts, workspace } = store.getState();
      await store.getState().commit({ thoughts, workspace });
    },

    useFile: async (conflict) => {
      const typed = [...drafts.values()]
        .filter((draft) => draft.thoughtId === conflict.thoughtId)
        .map((draft) => draft.text)
        .join('\n\n');
      if (typed !== '') await services.copy(typed).catch(() => undefined);
      await whenIdle(store);
      remove(conflict);
      apply(
        persistence.takeOutside({ texts: new Map([[conflict.path, conflict.disk]]), skipped: [] }, new Set()),
      );
    },

    clear: () => state.setState({ conflicts: [] }),

    start: (window) => {
      const watch = persistence.files.watch?.bind(persistence.files);
      if (watch) return watch((paths) => void take(paths));
      const onFocus = () => void take();
      window.addEventListener('focus', onFocus);
      return () => window.removeEventListener('focus', onFocus);
    },
  };
}
