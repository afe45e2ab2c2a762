// The journal, the calendar and the tasks in browser mode, on a fixed day (Tuesday 17 June 2025,
// through the page's clock): what is typed or planned lands in the day's file with exactly the
// expected text, is read back after a reload, and a file changed or broken behind the app's back
// is never overwritten.
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { PlannerPage, removeWorkspaceFile } from './plannerPage';
import { ShellPage } from './shellPage';

const TODAY = '2025-06-17';
const morning = new Date(2025, 5, 17, 10, 0, 0);
const changedOutside = 'Files changed outside Kavilo. Reload the workspace before saving.';

async function openOnFixedDay(
  browser: Browser,
): Promise<{ context: BrowserContext; shell: ShellPage; app: PlannerPage }> {
  const context = await newAppContext(browser);
  await context.clock.install({ time: morning });
  const shell = await ShellPage.open(context);
  return { context, shell, app: new PlannerPage(shell) };
}

describe('journal and calendar in browser mode', () => {
  let browser: Browser;
  let shell: ShellPage;
  let app: PlannerPage;

  beforeAll(async () => {
    browser = await launchBrowser();
    ({ shell, app } = await openOnFixedDay(browser));
    await shell.writeWorkspaceFile('journal/2025-06-10.md', 'Walked to the lake.\nSaw herons.');
    await shell.writeWorkspaceFile('journal/2025-06-12.md', '  \n\t ');
    await shell.writeWorkspaceFile('journal/2025-05-15.md', 'Mid-May notes');
    await shell.writeWorkspaceFile('journal/2024-02-30.md', 'No such day');
  });
  afterAll(async () => {
    await browser?.close();
  });

  it("types today's page, saves it as it is typed, and reads it back after a reload", async () => {
    await app.open('journal');
    expect(await app.byId('journal-heading').textContent()).toBe('June 17, 2025');
    expect(await app.byId('journal-page').textContent()).toContain('Tuesday');
    expect(await app.journalText().inputValue()).toBe('');

    await app.typeInJournal('Morning pages.\nA second line, with ümlauts and ёлка.');
    const typed = 'Morning pages.\nA second line, with ümlauts and ёлка.';
    expect((await shell.workspaceFiles())[`journal/${TODAY}.md`]).toBe(typed);
    expect(await app.journalStatus()).toBe('Only in your journal · Not in the graph');
    expect(await shell.byId('save-status').textContent()).toBe('Saved locally');

    await shell.reload();
    await app.open('journal');
    expect(await app.journalText().inputValue()).toBe(typed);
    // A name that is not a real day is ignored, and left as it was.
    expect((await shell.workspaceFiles())['journal/2024-02-30.md']).toBe('No such day');
  });

  it('marks the days with writing and opens the chosen day, in any month', async () => {
    await app.open('calendar');
    expect(await app.month()).toBe('June 2025');
    expect(await app.byId('calendar-panel').locator('.calendar-weekdays').textContent()).toBe(
      'MonTueWedThuFriSatSun',
    );
    expect(await app.dayState(TODAY)).toEqual({
      day: ['selected', 'today'],
      marker: ['filled'],
      label: 'June 17, 2025 · Has journal entries',
    });
    expect(await app.dayState('2025-06-10')).toEqual({
      day: [],
      marker: ['filled'],
      label: 'June 10, 2025 · Has journal entries',
    });
    // Only blanks: no marker.
    expect(await app.dayState('2025-06-12')).toEqual({ day: [], marker: [], label: 'June 12, 2025' });
    expect((await app.dayState('2025-05-26')).day).toEqual(['outside']);

    await app.day('2025-06-10').click();
    expect(await app.byId('journal-heading').textContent()).toBe('June 10, 2025');
    expect(await app.journalText().inputValue()).toBe('Walked to the lake.\nSaw herons.');
    expect((await app.dayState('2025-06-10')).day).toEqual(['selected']);

    await app.byId('calendar-previous').click();
    expect(await app.month()).toBe('May 2025');
    expect((await app.dayState('2025-05-15')).marker).toEqual(['filled']);
    await app.day('2025-05-15').click();
    expect(await app.journalText().inputValue()).toBe('Mid-May notes');

    // A day outside the shown month is chosen and its month shown.
    await app.day('2025-06-01').click();
    expect(await app.month()).toBe('June 2025');
    expect(await app.byId('journal-heading').textContent()).toBe('June 1, 2025');

    await app.byId('calendar-next').click();
    await app.byId('calendar-next').click();
    expect(await app.month()).toBe('August 2025');
    await app.byId('calendar-today').click();
    expect(await app.month()).toBe('June 2025');
    expect((await app.dayState(TODAY)).day).toEqual(['selected', 'today']);

    // The arrow keys walk the days and the months.
    await app.day(TODAY).focus();
    await app.page.keyboard.press('ArrowUp');
    await app.page.keyboard.press('ArrowUp');
    await app.page.keyboard.press('ArrowUp');
    expect(await app.month()).toBe('May 2025');
    expect(await app.page.evaluate(() => document.activeElement?.getAttribute('data-date'))).toBe(
      '2025-05-27',
    );
    await app.page.keyboard.press('Enter');
    expect(await app.byId('journal-heading').textContent()).toBe('May 27, 2025');
  });

  it('writes a new day on the calendar and marks it', async () => {
    await app.day('2025-05-28').click();
    await app.typeInJournal('Planted tomatoes');
    expect((await shell.workspaceFiles())['journal/2025-05-28.md']).toBe('Planted tomatoes');
    expect((await app.dayState('2025-05-28')).marker).toEqual(['filled']);
    await app.journalText().fill('');
    await shell.settled();
    // Emptied: the file stays, empty, and the day loses its marker.
    expect((await shell.workspaceFiles())['journal/2025-05-28.md']).toBe('');
    expect((await app.dayState('2025-05-28')).marker).toEqual([]);
  });

  it('refuses to overwrite a page changed behind its back and keeps everything typed', async () => {
    await shell.writeWorkspaceFile('journal/2025-06-10.md', 'Changed in another editor');
    await app.byId('calendar-today').click();
    await app.day('2025-06-10').click();
    await app.typeInJournal(' Then rain.');

    const alert = app.byId('journal-error');
    await alert.waitFor();
    expect(await alert.textContent()).toBe(`${changedOutside}Save journal entry`);
    expect(await shell.byId('save-status').textContent()).toBe('Needs attention');
    expect(await app.journalText().inputValue()).toBe('Walked to the lake.\nSaw herons. Then rain.');

    // Typing goes on while the message shows; nothing is written.
    await app.typeInJournal(' Later sun.');
    expect(await app.journalText().inputValue()).toBe(
      'Walked to the lake.\nSaw herons. Then rain. Later sun.',
    );
    await app.byId('journal-retry').click();
    await shell.settled();
    await alert.waitFor();
    expect((await shell.workspaceFiles())['journal/2025-06-10.md']).toBe('Changed in another editor');
    await saveScreenshot(app.page, 'journal-conflict');

    // The other views do not report the journal's trouble.
    await shell.tab('tasks').click();
    await shell.byId('view-tasks').waitFor();
    expect(await shell.byId('save-status').textContent()).toBe('Saved locally');
  });

  it("follows midnight on today's page", async () => {
    await shell.tab('journal').click();
    expect(await app.byId('journal-heading').textContent()).toBe('June 17, 2025');
    await app.page.clock.pauseAt(new Date(2025, 5, 17, 23, 59, 55));
    await app.page.clock.runFor(16_000);
    await expect.poll(() => app.byId('journal-heading').textContent()).toBe('June 18, 2025');
    expect(await app.journalText().inputValue()).toBe('');
  });
});

describe('tasks in browser mode', () => {
  let browser: Browser;
  let shell: ShellPage;
  let app: PlannerPage;

  beforeAll(async () => {
    browser = await launchBrowser();
    ({ shell, app } = await openOnFixedDay(browser));
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('plans a day with times and subtasks, and the file holds exactly that', async () => {
    await app.open('tasks');
    expect(await app.byId('tasks-heading').textContent()).toBe('June 17, 2025');
    expect(await app.byId('tasks-progress-text').textContent()).toBe('0 of 0 completed');
    await app.byId('tasks-empty').waitFor();
    // A title of blanks cannot be submitted.
    await app.newTaskTitle().fill('   ');
    expect(await app.byId('new-task-form').getByTestId('task-form-submit').isDisabled()).toBe(true);

    await app.addTask('  Write report  ', '09:30');
    await app.addTask('Read a chapter');
    await app.addTask('Morning run', '08:00');
    expect(await app.shownTasks()).toEqual(['Morning run', 'Write report', 'Read a chapter']);
    expect(await app.card('Read a chapter').getByTestId('task-time').textContent()).toBe('No time');

    await app.addSubtask('Write report', 'Outline');
    await app.addSubtask('Write report', 'Draft');
    await app.addSubtask('Write report', 'Proofread');
    const report = app.card('Write report');
    expect(await report.getByTestId('task-subtask-toggle').textContent()).toBe('0/3 subtasks');

    await report.getByTestId('task-check').click();
    await shell.settled();
    expect(
      await report
        .getByTestId('subtask-check')
        .evaluateAll((boxes) => boxes.map((box) => (box as HTMLInputElement).checked)),
    ).toEqual([true, true, true]);
    expect(await app.byId('tasks-progress-text').textContent()).toBe('1 of 3 completed');
    expect(
      await app
        .byId('tasks-progress')
        .evaluate((bar) => [(bar as HTMLProgressElement).value, (bar as HTMLProgressElement).max]),
    ).toEqual([1, 3]);
    expect(await app.dayState(TODAY)).toEqual({
      day: ['selected', 'today'],
      marker: ['filled'],
      label: 'June 17, 2025 · 1 of 3 completed',
    });

    await report.getByRole('checkbox', { name: 'Complete subtask: Draft' }).click();
    await shell.settled();
    expect(await app.shownTasks()).toEqual(['Morning run', 'Write report', 'Read a chapter']);

    const { text, tasks } = await app.taskFile(TODAY);
    expect(text).toBe(`${JSON.stringify({ version: 1, tasks }, null, 2)}\n`);
    expect(tasks.map(({ title, time, completed }) => ({ title, time, completed }))).toEqual([
      { title: 'Write report', time: '09:30', completed: false },
      { title: 'Read a chapter', time: null, completed: false },
      { title: 'Morning run', time: '08:00', completed: false },
    ]);
    expect(tasks[0]?.subtasks.map(({ title, completed }) => [title, completed])).toEqual([
      ['Outline', true],
      ['Draft', false],
      ['Proofread', true],
    ]);
    expect(Object.keys(tasks[0]!)).toEqual(['id', 'title', 'time', 'completed', 'subtasks']);
  });

  it('edits and deletes after asking, and shows a finished day', async () => {
    const reading = app.card('Read a chapter');
    await reading.getByTestId('task-edit').click();
    const form = reading.getByTestId('task-edit-form');
    await form.getByTestId('task-form-title').fill('Read two chapters');
    await form.getByTestId('task-form-time').fill('21:00');
    await form.getByTestId('task-form-submit').click();
    await shell.settled();
    await form.waitFor({ state: 'detached' });
    expect(await app.shownTasks()).toEqual(['Morning run', 'Write report', 'Read two chapters']);

    await app.card('Morning run').getByTestId('task-delete').click();
    expect(await app.byId('prompt-dialog').locator('h2').textContent()).toBe('Delete task?');
    await app.answerPrompt(false);
    expect(await app.shownTasks()).toHaveLength(3);
    await app.card('Morning run').getByTestId('task-delete').click();
    await app.answerPrompt();
    expect(await app.shownTasks()).toEqual(['Write report', 'Read two chapters']);

    const report = app.card('Write report');
    await report.getByRole('button', { name: 'Delete subtask: Draft' }).click();
    await app.answerPrompt();
    // The two left are done, so the task is done.
    expect(await app.shownTasks()).toEqual(['Write report ✓', 'Read two chapters']);
    await app.card('Read two chapters').getByTestId('task-check').click();
    await shell.settled();
    await app.byId('tasks-all-done').waitFor();
    expect(await app.dayState(TODAY)).toMatchObject({
      day: ['selected', 'today', 'day-complete'],
      marker: ['filled', 'complete'],
    });
    expect(await app.card('Write report').locator('.task-title.done').count()).toBe(1);
    await saveScreenshot(app.page, 'tasks-done');

    const { tasks } = await app.taskFile(TODAY);
    expect(tasks.map(({ title, time, completed }) => [title, time, completed])).toEqual([
      ['Write report', '09:30', true],
      ['Read two chapters', '21:00', true],
    ]);
  });

  it('refuses an invalid task file whole, rewrites nothing, and loads again once it is repaired', async () => {
    const broken = '{\n  "version": 1,\n  "tasks": [],\n  "note": "mine"\n}\n';
    await shell.writeWorkspaceFile('tasks/2024-02-30.json', '{"version":1,"tasks":[]}');
    await shell.reload();
    await app.open('tasks');
    const alert = app.byId('tasks-error');
    expect(await alert.textContent()).toBe('Invalid task dateReload files');
    expect(await app.byId('new-task-form').getByTestId('task-form-submit').isDisabled()).toBe(true);
    expect(await shell.byId('save-status').textContent()).toBe('Needs attention');

    await removeWorkspaceFile(shell, 'tasks/2024-02-30.json');
    await shell.writeWorkspaceFile('tasks/2025-06-16.json', broken);
    await app.byId('tasks-reload').click();
    await expect
      .poll(() => alert.textContent())
      .toBe('Task data could not be read. The original files have not been changed.Reload files');
    const files = await shell.workspaceFiles();
    expect(files['tasks/2025-06-16.json']).toBe(broken);

    await shell.writeWorkspaceFile('tasks/2025-06-16.json', '{"version":1,"tasks":[]}');
    await app.byId('tasks-reload').click();
    await app.byId('view-tasks').and(app.page.locator('[data-loaded="true"]')).waitFor();
    expect(await alert.count()).toBe(0);
    expect(await app.shownTasks()).toEqual(['Write report ✓', 'Read two chapters ✓']);
    expect(await shell.byId('save-status').textContent()).toBe('Saved locally');
  });
});
