/*
 * JournalStore: the journal's days in memory, and the typing that is saved as it happens.
 *
 * State (compared by identity, never changed in place):
 *   entries: DayMap<string>         text last read from or written to each day's file: the text
 *                                   the next write of that file expects on disk (no entry: no file)
 *   drafts: ReadonlyMap<key, text>  typed but not yet written, in the order the days were added
 *   loaded, loading, saving: boolean
 *   error: string | null            last failure, shown through the translator's errorText
 *
 * Actions:
 *   load()          reads every day file; does nothing while loading or saving. Never rejects.
 *   draft(key, text) keeps the text and, unless an error is shown, saves.
 *   save()          writes the drafts one file at a time, newest text last. Never rejects.
 */
import { createStore } from 'zustand/vanilla';
import type { StoreApi } from 'zustand/vanilla';
import { failureText } from '../model/store/appStore';
import type { DateKey } from './dates';
import { DayMap } from './dayMap';
import type { JournalRepository } from './journalRepository';

export interface JournalState {
  entries: DayMap<string>;
  drafts: ReadonlyMap<DateKey, string>;
  loaded: boolean;
  loading: boolean;
  saving: boolean;
  error: string | null;

  load(): Promise<void>;
  draft(key: DateKey, text: string): void;
  save(): Promise<void>;
}

export type JournalStore = StoreApi<JournalState>;

/** What a day shows: its draft, else the text of its file, else nothing. */
export function journalText(state: Pick<JournalState, 'drafts' | 'entries'>, key: DateKey): string {
  return state.drafts.get(key) ?? state.entries.get(key) ?? '';
}

/** The first day whose draft differs from its file, with that draft. */
function firstUnsaved(state: JournalState): [DateKey, string] | undefined {
  for (const [key, text] of state.drafts) {
    if (text !== (state.entries.get(key) ?? '')) return [key, text];
  }
  return undefined;
}

export function createJournalStore(repository: Pick<JournalRepository, 'load' | 'save'>): JournalStore {
  // The load in flight, so that a caller who needs the journal can wait for one already running.
  let loading: Promise<void> | undefined;

  return createStore<JournalState>()((set, get) => ({
    entries: DayMap.empty(),
    drafts: new Map(),
    loaded: false,
    loading: false,
    saving: false,
    error: null,

    load() {
      if (loading) return loading;
      if (get().saving) return Promise.resolve();
      set({ loading: true, error: null });
      loading = (async () => {
        try {
          const entries = await repository.load();
          set({ entries, loaded: true });
        } catch (failure) {
          set({ error: failureText(failure), loaded: false });
        } finally {
          set({ loading: false });
          loading = undefined;
        }
      })();
      return loading;
    },

    draft(key, text) {
      const drafts = new Map(get().drafts);
      drafts.set(key, text);
      set({ drafts });
      if (get().error === null) void get().save();
    },

    async save() {
      const start = get();
      // A save already running picks up every new draft before it stops, so one writer suffices.
      if (start.saving || start.loading || !start.loaded) return;
      set({ saving: true, error: null });
      try {
        for (let next = firstUnsaved(get()); next !== undefined; next = firstUnsaved(get())) {
          const [key, text] = next;
          const written = await repository.save(key, text, get().entries.get(key) ?? null);
          set((state) => {
            // Text typed while the write ran stays a draft and goes out on the next pass.
            if (state.drafts.get(key) !== written) return { entries: state.entries.with(key, written) };
            const drafts = new Map(state.drafts);
            drafts.delete(key);
            return { entries: state.entries.with(key, written), drafts };
          });
        }
      } catch (failure) {
        set({ error: failureText(failure) });
      } finally {
        set({ saving: false });
      }
    },
  }));
}
