import { describe, expect, it, vi } from 'vitest';
import { JournalRepository } from './journalRepository';
import { createJournalStore, journalText } from './journalStore';
import { changedDays, takeOutsidePlannerChanges } from './outsideChanges';
import { TaskRepository } from './taskRepository';
import { createTaskStore, tasksOf } from './taskStore';
import { HeldBackend } from './testSupport';

const DAY = '2025-06-03';
const OTHER = '2025-06-04';
const taskFile = (title: string) =>
  JSON.stringify(
    {
      version: 1,
      tasks: [
        { id: 'e7b3d1a4-9c2f-4d8e-8b1a-2f3c4d5e6f70', title, time: null, completed: false, subtasks: [] },
      ],
    },
    null,
    2,
  ) + '\n';

async function openPlanner(files: Record<string, string>) {
  const backend = new HeldBackend(files);
  const journal = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
  const tasks = createTaskStore(new TaskRepository(() => backend));
  await journal.getState().load();
  await tasks.getState().load();
  /** Another program replaces a file, then the watcher names it. */
  const editOutside = async (path: string, content: string) => {
    const before = (await backend.files.list())[path] ?? null;
    await backend.files.commit([{ path, content, expected: before }]);
    takeOutsidePlannerChanges([path], journal, tasks);
  };
  return { backend, journal, tasks, editOutside };
}

describe('changedDays', () => {
  it.each([
    [['journal/2025-06-03.md', 'journal/notes.md', 'tasks/2025-06-03.json'], 'journal', ['2025-06-03']],
    [['tasks/2025-06-03.json', 'tasks/2025-02-30.json', 'journal/2025-06-04.md'], 'tasks', ['2025-06-03']],
    [['thoughts/a.md', '.kavilo/layout.json'], 'journal', []],
  ] as const)('picks the real days of one folder out of %j', (paths, folder, days) => {
    expect(changedDays(paths, folder)).toEqual(new Set(days));
  });

  it('treats the folder itself (lost events) as every day', () => {
    expect(changedDays(['journal/'], 'journal')).toBe('all');
  });
});

describe('takeOutsidePlannerChanges', () => {
  it('shows a journal page and a task day changed by another program', async () => {
    const { journal, tasks, editOutside } = await openPlanner({
      [`journal/${DAY}.md`]: 'Morning',
      [`tasks/${DAY}.json`]: taskFile('Write'),
    });
    await editOutside(`journal/${DAY}.md`, 'Morning, edited on the phone');
    await vi.waitFor(() => expect(journalText(journal.getState(), DAY)).toBe('Morning, edited on the phone'));
    await editOutside(`tasks/${DAY}.json`, taskFile('Write the letter'));
    await vi.waitFor(() =>
      expect(tasksOf(tasks.getState(), DAY).map((task) => task.title)).toEqual(['Write the letter']),
    );
  });

  it('leaves a page with unsaved text alone, so its save is refused instead of overwriting the file', async () => {
    const { backend, journal, editOutside } = await openPlanner({
      [`journal/${DAY}.md`]: 'Morning',
      [`journal/${OTHER}.md`]: 'Next day',
    });
    // A write is held open, so the typed text stays unsaved while the other program writes.
    journal.getState().draft(DAY, 'Morning, typed here');
    await editOutside(`journal/${DAY}.md`, 'Morning, edited on the phone');
    await backend.only().finish();
    await vi.waitFor(() => expect(journal.getState().saving).toBe(false));
    await new Promise((resolve) => setTimeout(resolve, 10));
    // The held write expected the old text: refused, the draft is still shown, and the page was
    // not read again, so "Save journal entry" is refused too rather than replacing the file.
    expect(journal.getState().error).not.toBeNull();
    expect(journal.getState().loading).toBe(false);
    expect(journal.getState().entries.get(DAY)).toBe('Morning');
    expect(journalText(journal.getState(), DAY)).toBe('Morning, typed here');
    expect((await backend.files.list())[`journal/${DAY}.md`]).toBe('Morning, edited on the phone');
  });

  it('reads nothing for a planner that was never opened', async () => {
    const backend = new HeldBackend({ [`journal/${DAY}.md`]: 'Morning' });
    const journal = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
    const tasks = createTaskStore(new TaskRepository(() => backend));
    takeOutsidePlannerChanges([`journal/${DAY}.md`, `tasks/${DAY}.json`], journal, tasks);
    expect([journal.getState().loaded, journal.getState().loading, tasks.getState().loading]).toEqual([
      false,
      false,
      false,
    ]);
  });
});
