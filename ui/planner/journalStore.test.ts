import { afterEach, describe, expect, it, vi } from 'vitest';
import { FILES_CHANGED_OUTSIDE } from '../model/storage';
import { addToJournal } from './journalCommands';
import { INVALID_JOURNAL_DATE, JournalRepository } from './journalRepository';
import { createJournalStore, journalText } from './journalStore';
import { HeldBackend } from './testSupport';

const DAY = '2025-06-03';
const PATH = `journal/${DAY}.md`;

async function openJournal(files: Record<string, string> = {}) {
  const backend = new HeldBackend(files);
  const store = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
  await store.getState().load();
  return { backend, store, draft: (text: string, day = DAY) => store.getState().draft(day, text) };
}

describe('JournalRepository', () => {
  it('reads only journal files named by a real date, each with its exact text', async () => {
    const { store } = await openJournal({
      'journal/2024-02-29.md': 'Leap day\n',
      'journal/2024-02-30.md': 'No such day',
      'journal/2024-13-01.md': 'No such month',
      'journal/notes.md': 'Not a day',
      'thoughts/2024-02-28.md': 'A thought',
      'tasks/2024-02-28.json': '{}',
      'journal/2024-03-01.md': '',
    });
    expect([...store.getState().entries.entries()]).toEqual([
      ['2024-02-29', 'Leap day\n'],
      ['2024-03-01', ''],
    ]);
  });

  it('refuses to write a day that does not exist', async () => {
    const repository = new JournalRepository(() => new HeldBackend());
    await expect(repository.save('2024-02-30', 'x', null)).rejects.toThrow(INVALID_JOURNAL_DATE);
  });
});

describe('JournalStore save', () => {
  it('saves "abc" typed quickly one write at a time, each expecting the text written before it', async () => {
    const { backend, store, draft } = await openJournal();
    draft('a');
    draft('ab');
    draft('abc');
    expect(backend.writes).toEqual([[{ path: PATH, content: 'a', expected: null }]]);
    expect(store.getState().saving).toBe(true);

    await backend.only().finish();
    // What was typed during the first write goes out next, newest text only.
    expect(backend.writes[1]).toEqual([{ path: PATH, content: 'abc', expected: 'a' }]);
    await backend.only().finish();

    expect(backend.mostAtOnce).toBe(1);
    expect(backend.writes).toHaveLength(2);
    expect(backend.files.snapshot()).toEqual({ [PATH]: 'abc' });
    const state = store.getState();
    expect([state.saving, state.error, state.drafts.size, state.entries.get(DAY)]).toEqual([
      false,
      null,
      0,
      'abc',
    ]);
  });

  it('writes an emptied day as an empty file, which stays', async () => {
    const { backend, draft } = await openJournal({ [PATH]: 'Dear diary' });
    draft('');
    expect(backend.writes).toEqual([[{ path: PATH, content: '', expected: 'Dear diary' }]]);
    await backend.only().finish();
    expect(backend.files.snapshot()).toEqual({ [PATH]: '' });
  });

  it('writes nothing for a day without a file that was typed into and emptied before its turn', async () => {
    const { backend, draft } = await openJournal();
    draft('other day', '2025-06-02');
    draft('x');
    draft('');
    await backend.only().finish();
    expect(backend.writes.map((batch) => batch[0]?.path)).toEqual(['journal/2025-06-02.md']);
    expect(backend.files.snapshot()).toEqual({ 'journal/2025-06-02.md': 'other day' });
  });

  it('writes waiting days in the order they were first typed into, each with its newest text', async () => {
    const { backend, draft } = await openJournal();
    draft('one', '2025-06-01');
    draft('two', '2025-06-02');
    draft('three', '2025-06-03');
    draft('two again', '2025-06-02');
    for (let round = 0; round < 3; round += 1) await backend.only().finish();
    expect(backend.writes.map((batch) => [batch[0]?.path, batch[0]?.content])).toEqual([
      ['journal/2025-06-01.md', 'one'],
      ['journal/2025-06-02.md', 'two again'],
      ['journal/2025-06-03.md', 'three'],
    ]);
    expect(backend.open).toEqual([]);
  });

  it('keeps the draft when a file changed behind its back, and keeps collecting typing until retried', async () => {
    const { backend, store, draft } = await openJournal({ [PATH]: 'Morning' });
    // Another program changes the file after the journal read it.
    backend.files.files.set(PATH, 'Edited elsewhere');
    draft('Morning walk');
    await backend.only().finish();
    expect(store.getState().error).toBe(FILES_CHANGED_OUTSIDE);
    expect(journalText(store.getState(), DAY)).toBe('Morning walk');

    draft('Morning walk by the river');
    expect(backend.writes).toHaveLength(1);
    expect(journalText(store.getState(), DAY)).toBe('Morning walk by the river');

    // Retrying still expects what the journal read, so the outside change is never overwritten.
    void store.getState().save();
    expect(store.getState().error).toBeNull();
    expect(backend.writes[1]).toEqual([
      { path: PATH, content: 'Morning walk by the river', expected: 'Morning' },
    ]);
    await backend.only().finish();
    expect(store.getState().error).toBe(FILES_CHANGED_OUTSIDE);
    expect(backend.files.snapshot()).toEqual({ [PATH]: 'Edited elsewhere' });
  });

  it('writes the newest text once a failed write is retried', async () => {
    const { backend, store, draft } = await openJournal();
    draft('Lunch');
    await backend.only().fail('Could not save file. Check disk space.');
    expect(store.getState().error).toBe('Could not save file. Check disk space.');
    draft('Lunch with Ann');
    void store.getState().save();
    await backend.only().finish();
    expect(backend.files.snapshot()).toEqual({ [PATH]: 'Lunch with Ann' });
    expect(store.getState().error).toBeNull();
    expect(store.getState().drafts.size).toBe(0);
  });

  it('keeps drafts and writes nothing before the journal is read', async () => {
    const backend = new HeldBackend();
    backend.failList = 'Workspace is busy';
    const store = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
    await store.getState().load();
    expect(store.getState()).toMatchObject({ loaded: false, loading: false, error: 'Workspace is busy' });
    store.getState().draft(DAY, 'kept');
    await store.getState().save();
    expect(backend.writes).toEqual([]);

    backend.failList = null;
    await store.getState().load();
    expect(store.getState()).toMatchObject({ loaded: true, error: null });
    expect(journalText(store.getState(), DAY)).toBe('kept');
  });
});

describe('JournalStore write spacing', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  async function typing(spacing: number) {
    vi.useFakeTimers({ now: 0 });
    const backend = new HeldBackend({ [PATH]: 'Dear diary' });
    const store = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: spacing });
    await store.getState().load();
    /** Lets an open write land at this moment. */
    const land = async () => {
      backend.only().finish();
      await vi.advanceTimersByTimeAsync(0);
    };
    return { backend, store, land };
  }

  it('writes the first key at once, and what is typed within the spacing with the next write', async () => {
    const { backend, store, land } = await typing(300);
    const starts: number[] = [];
    const original = backend.commit.bind(backend);
    backend.commit = (changes) => {
      starts.push(Date.now());
      return original(changes);
    };
    let text = 'Dear diary';
    // Ten keys a second for two seconds; each write takes 20 ms.
    for (let key = 0; key < 20; key += 1) {
      text += 'x';
      store.getState().draft(DAY, text);
      await vi.advanceTimersByTimeAsync(20);
      if (backend.open.length > 0) await land();
      await vi.advanceTimersByTimeAsync(80);
    }
    await vi.advanceTimersByTimeAsync(300);
    if (backend.open.length > 0) await land();

    expect(backend.files.snapshot()[PATH]).toBe(text);
    expect(starts[0]).toBe(0);
    expect(starts.length).toBeLessThanOrEqual(8);
    for (let i = 1; i < starts.length; i += 1)
      expect(starts[i]! - starts[i - 1]!).toBeGreaterThanOrEqual(300);
    // Each write expected the one before it.
    expect(backend.writes.map((batch) => batch[0]?.expected)).toEqual([
      'Dear diary',
      ...backend.writes.slice(0, -1).map((batch) => batch[0]?.content),
    ]);
    expect(store.getState().saving).toBe(false);
  });

  it('saves at once when the text area is left instead of waiting out the spacing', async () => {
    const { backend, store, land } = await typing(300);
    store.getState().draft(DAY, 'One');
    await land();
    store.getState().draft(DAY, 'One two');
    await vi.advanceTimersByTimeAsync(10);
    expect(backend.open).toHaveLength(0);
    void store.getState().save();
    await vi.advanceTimersByTimeAsync(0);
    expect(backend.only().changes[0]?.content).toBe('One two');
    await land();
    expect(backend.files.snapshot()[PATH]).toBe('One two');

    // Left while a write is on its way: what was typed meanwhile follows it without waiting.
    await vi.advanceTimersByTimeAsync(1000);
    store.getState().draft(DAY, 'One two three');
    store.getState().draft(DAY, 'One two three four');
    void store.getState().save();
    expect(backend.only().changes[0]?.content).toBe('One two three');
    await land();
    expect(backend.only().changes[0]?.content).toBe('One two three four');
    await land();
  });

  it('writes nothing for a day typed into and emptied again within the spacing', async () => {
    const { backend, store, land } = await typing(300);
    store.getState().draft('2025-06-02', 'other day');
    await land();
    store.getState().draft(DAY.replace('03', '04'), 'x');
    store.getState().draft(DAY.replace('03', '04'), '');
    await vi.advanceTimersByTimeAsync(1000);
    expect(backend.writes).toHaveLength(1);
    expect(store.getState().saving).toBe(false);
  });
});

describe('addToJournal', () => {
  it.each([
    ['an empty day', {}, 'Idea', 'Idea'],
    ['a day with a file', { [PATH]: 'Morning' }, 'Idea', 'Morning\n\nIdea'],
  ])('adds to %s and resolves once the page is saved', async (_, files, text, expected) => {
    const backend = new HeldBackend(files);
    const store = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
    let done = false;
    const adding = addToJournal(store, DAY, text).then(() => (done = true));
    await vi.waitFor(() => expect(backend.open).toHaveLength(1));
    expect(journalText(store.getState(), DAY)).toBe(expected);
    expect(done).toBe(false);
    await backend.only().finish();
    await adding;
    expect(backend.files.snapshot()[PATH]).toBe(expected);
  });

  it('fails with the refusal when the page cannot be written, and keeps the text in the draft', async () => {
    const backend = new HeldBackend({ [PATH]: 'Morning' });
    const store = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
    await store.getState().load();
    backend.files.files.set(PATH, 'Edited elsewhere');
    const adding = addToJournal(store, DAY, 'Idea').then(
      () => 'added',
      (failure: unknown) => String(failure),
    );
    await vi.waitFor(() => expect(backend.open).toHaveLength(1));
    await backend.only().finish();
    expect(await adding).toBe(`Error: ${FILES_CHANGED_OUTSIDE}`);
    expect(journalText(store.getState(), DAY)).toBe('Morning\n\nIdea');
    // With the failure still shown, nothing is written and the caller hears so at once.
    await expect(addToJournal(store, DAY, 'More')).rejects.toThrow(FILES_CHANGED_OUTSIDE);
    expect(backend.writes).toHaveLength(1);
  });

  it('joins the unsaved draft rather than the file, and waits for a load already running', async () => {
    const backend = new HeldBackend({ [PATH]: 'Morning' });
    const store = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
    void store.getState().load();
    const first = addToJournal(store, DAY, 'first');
    await vi.waitFor(() => expect(backend.open).toHaveLength(1));
    store.getState().draft(DAY, 'Morning\n\nfirst, edited');
    const second = addToJournal(store, DAY, 'second');
    expect(journalText(store.getState(), DAY)).toBe('Morning\n\nfirst, edited\n\nsecond');
    while (backend.open.length > 0) await backend.only().finish();
    await Promise.all([first, second]);
    expect(backend.files.snapshot()[PATH]).toBe('Morning\n\nfirst, edited\n\nsecond');
  });

  it("fails with the store's own message when the journal cannot be read", async () => {
    const backend = new HeldBackend();
    backend.failList = 'Cannot read workspace folder';
    const store = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
    await expect(addToJournal(store, DAY, 'Idea')).rejects.toThrow('Cannot read workspace folder');
    expect(store.getState().drafts.size).toBe(0);
  });
});
