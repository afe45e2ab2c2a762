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
 *                   Called while a save waits for its next write, it lets that write start now.
 *
 * Writes start at least `writeSpacingMs` apart: what is typed in between goes out with the next
 * write. Every write of a day that has a file leaves a backup of the old text, and backups are
 * kept for good, so a write per keystroke would fill the workspace with near-identical copies.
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

export interface JournalTiming {
  /** The least time from the start of one write to the start of the next. */
  writeSpacingMs: number;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export const JOURNAL_WRITE_SPACING_MS = 300;

const browserTiming: JournalTiming = {
  writeSpacingMs: JOURNAL_WRITE_SPACING_MS,
  now: () => Date.now(),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

export function createJournalStore(
  repository: Pick<JournalRepository, 'load' | 'save'>,
  timing: Partial<JournalTiming> = {},
): JournalStore {
  const { writeSpacingMs, now, setTimer, clearTimer } = { ...browserTiming, ...timing };
  // The load in flight, so that a caller who needs the journal can wait for one already running.
  let loading: Promise<void> | undefined;
  let lastWriteStart = Number.NEGATIVE_INFINITY;
  // A save asked for outright writes without waiting out the spacing; `wake` ends a wait early.
  let hurry = false;
  let wake: (() => void) | undefined;

  const waitBeforeWrite = (ms: number) =>
    new Promise<void>((resolve) => {
      const done = () => {
        clearTimer(timer);
        wake = undefined;
        resolve();
      };
      const timer = setTimer(done, ms);
      wake = done;
    });

  return createStore<JournalState>()((set, get) => {
    // One writer: a run already going picks up every new draft before it stops.
    const writeDrafts = async (): Promise<void> => {
      const start = get();
      if (start.saving || start.loading || !start.loaded) return;
      set({ saving: true, error: null });
      try {
        for (let next = firstUnsaved(get()); next !== undefined; next = firstUnsaved(get())) {
          const early = lastWriteStart + writeSpacingMs - now();
          if (early > 0 && !hurry) {
            await waitBeforeWrite(early);
            // Look again: what is due now may be a newer text, or another day's.
            lastWriteStart = Number.NEGATIVE_INFINITY;
            continue;
          }
          const [key, text] = next;
          lastWriteStart = now();
          hurry = false;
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
    };

    return {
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
        if (get().error === null) void writeDrafts();
      },

      save() {
        // Asked for outright (the text area left, a retry): no waiting for the write spacing.
        hurry = true;
        wake?.();
        return writeDrafts();
      },
    };
  });
}
