// Other views' door into the journal: adding a text to a day's page.
import type { DateKey } from './dates';
import { journalText, type JournalState, type JournalStore } from './journalStore';

/** Whether the day's page is on disk as shown (or the journal has failed). */
function settled(state: JournalState, key: DateKey): boolean {
  const onDisk = state.entries.get(key) ?? '';
  return state.error !== null || (!state.saving && (state.drafts.get(key) ?? onDisk) === onDisk);
}

/**
 * Appends `text` to a day's page, after a blank line when the page already holds something, and
 * resolves once the page is saved. Loads the journal first when needed (or waits for the load
 * already running). Fails with the journal's own failure text when it cannot be read or the page
 * cannot be written; the text then stays in the page's draft, as typing does, and is not lost.
 */
export async function addToJournal(store: JournalStore, key: DateKey, text: string): Promise<void> {
  if (!store.getState().loaded) await store.getState().load();
  const state = store.getState();
  if (!state.loaded) throw new Error(state.error ?? 'The journal could not be read.');
  const existing = journalText(state, key);
  state.draft(key, existing === '' ? text : `${existing}\n\n${text}`);
  await new Promise<void>((resolve, reject) => {
    const check = (current: JournalState) => {
      if (!settled(current, key)) return;
      stop();
      if (current.error === null) resolve();
      else reject(new Error(current.error));
    };
    const stop = store.subscribe(check);
    check(store.getState());
  });
}
