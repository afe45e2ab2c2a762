// Other views' door into the journal: adding a text to today's page.
import type { DateKey } from './dates';
import { journalText, type JournalStore } from './journalStore';

/**
 * Appends `text` to a day's page, after a blank line when the page already holds something. Loads
 * the journal first when needed (or waits for the load already running), and fails with the
 * store's own failure text when it cannot be read. Saving follows as for typing.
 */
export async function addToJournal(store: JournalStore, key: DateKey, text: string): Promise<void> {
  if (!store.getState().loaded) await store.getState().load();
  const state = store.getState();
  if (!state.loaded) throw new Error(state.error ?? 'The journal could not be read.');
  const existing = journalText(state, key);
  state.draft(key, existing === '' ? text : `${existing}\n\n${text}`);
}
