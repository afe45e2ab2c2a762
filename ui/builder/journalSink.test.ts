import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { journalAppender, provideJournalAppender, subscribeJournalAppender } from './journalSink';
import { summarizeHint } from './JournalActions';

// The shell provides the planner's appender as soon as its store module loads.
beforeEach(() => provideJournalAppender(null));
afterEach(() => provideJournalAppender(null));

describe('provideJournalAppender', () => {
  it('hands the journal’s appender to every listener, and can withdraw it', () => {
    const listener = vi.fn();
    const stop = subscribeJournalAppender(listener);
    const append = async () => undefined;
    expect(journalAppender()).toBeNull();
    provideJournalAppender(append);
    expect(journalAppender()).toBe(append);
    provideJournalAppender(null);
    expect(journalAppender()).toBeNull();
    stop();
    provideJournalAppender(append);
    expect(listener).toHaveBeenCalledTimes(2);
  });
});

describe('summarizeHint', () => {
  const append = async () => undefined;
  it.each([
    ['outside the desktop app', 'text', false, append, 'Summaries use AI, which works in the desktop app.'],
    ['without a journal', 'text', true, null, 'The journal is not available yet.'],
    ['for a block without text', ' \n', true, append, 'This block has no text to summarize.'],
    ['when everything is there', 'text', true, append, null],
  ])('says why a block cannot be summarised %s', (_what, content, host, appender, hint) => {
    expect(summarizeHint(content, host, appender)?.en ?? null).toBe(hint);
  });
});
