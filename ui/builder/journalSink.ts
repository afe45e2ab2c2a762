// Where "Add to today’s journal" and "Summarize to journal" put their text. The journal belongs to
// the planner; the shell hands its appender in once, so the builder never imports the planner and
// works (with its journal actions disabled) until one is provided.

/** Adds `text` to today's journal page; resolves once it is saved. */
export type JournalAppender = (text: string) => Promise<void>;

let appender: JournalAppender | null = null;
const listeners = new Set<() => void>();

/** Registers the journal's appender, or withdraws it with null. */
export function provideJournalAppender(next: JournalAppender | null): void {
  appender = next;
  listeners.forEach((listener) => listener());
}

/** The appender in use, or null while the journal has provided none. */
export function journalAppender(): JournalAppender | null {
  return appender;
}

export function subscribeJournalAppender(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
