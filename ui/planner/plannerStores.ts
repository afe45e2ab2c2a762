// The page's journal and tasks stores, over the same storage adapter as the thought workspace, and
// the clock that tells them which day is today. Each store reads its files the first time a view
// (or another feature) needs it, and is not read again when the thought workspace reloads.
import { appPersistence } from '../model/store';
import { promptCenter } from '../shell/promptCenter';
import { dateKey } from './dates';
import { addToJournal } from './journalCommands';
import { JournalRepository } from './journalRepository';
import { createJournalStore } from './journalStore';
import { sharingListings } from './sharedListing';
import { createTaskCommands } from './taskCommands';
import { TaskRepository } from './taskRepository';
import { createTaskStore } from './taskStore';
import { createTodayClock } from './todayClock';

// Looked up at every call: browser mode may swap the adapter for a folder the person picks.
const currentFiles = sharingListings(() => appPersistence.files);

export const journalStore = createJournalStore(new JournalRepository(currentFiles));
export const taskStore = createTaskStore(new TaskRepository(currentFiles));
export const taskCommands = createTaskCommands(taskStore, promptCenter.prompt);
export const todayClock = createTodayClock();

/**
 * "Add to today’s journal": today's page gains `text` after a blank line. Resolves once the page
 * is saved; fails with the journal's own failure text (which the translator knows) otherwise.
 */
export function addToTodaysJournal(text: string): Promise<void> {
  return addToJournal(journalStore, dateKey(), text);
}
