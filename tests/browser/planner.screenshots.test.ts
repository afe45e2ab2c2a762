// The journal, calendar and tasks views in both languages and both themes, on a seeded workspace
// and a fixed day, saved under artifacts/ for people to look at; the Russian texts are checked too.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { PlannerPage } from './plannerPage';
import { ShellPage } from './shellPage';

const task = (
  n: number,
  title: string,
  time: string | null,
  completed: boolean,
  subtasks: [string, boolean][] = [],
) => ({
  id: `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`,
  title,
  time,
  completed,
  subtasks: subtasks.map(([name, done], index) => ({
    id: `00000000-0000-4000-8000-${String(n * 100 + index).padStart(12, '0')}`,
    title: name,
    completed: done,
  })),
});

const dayFile = (...tasks: unknown[]) => `${JSON.stringify({ version: 1, tasks }, null, 2)}\n`;

const seeds: Record<string, string> = {
  'journal/2025-06-17.md':
    'Slow morning. Coffee on the balcony, then a long walk along the river.\n\nIdeas for the garden: tomatoes by the fence, basil in pots.',
  'journal/2025-06-16.md': 'Finished the first draft.',
  'journal/2025-06-09.md': 'Rain all day.',
  'journal/2025-06-03.md': 'Visited the market.',
  'tasks/2025-06-17.json': dayFile(
    task(1, 'Write the quarterly report', '09:30', false, [
      ['Collect the figures', true],
      ['Draft the summary', false],
      ['Send to Ann', false],
    ]),
    task(2, 'Morning run', '07:15', true),
    task(3, 'Call the plumber', null, false),
  ),
  'tasks/2025-06-16.json': dayFile(task(4, 'Buy train tickets', '12:00', true)),
  'tasks/2025-06-12.json': dayFile(task(5, 'Dentist', '15:00', true), task(6, 'Pay rent', null, false)),
};

describe('planner views in both languages and themes', () => {
  let browser: Browser;
  let shell: ShellPage;
  let app: PlannerPage;

  beforeAll(async () => {
    browser = await launchBrowser();
    const context = await newAppContext(browser);
    await context.clock.install({ time: new Date(2025, 5, 17, 10, 0, 0) });
    shell = await ShellPage.open(context);
    for (const [path, text] of Object.entries(seeds)) await shell.writeWorkspaceFile(path, text);
    app = new PlannerPage(shell);
  });
  afterAll(async () => {
    await browser?.close();
  });

  async function shoot(name: string): Promise<void> {
    await app.open('journal');
    await saveScreenshot(app.page, `journal-${name}`);
    await app.open('calendar');
    await app.day('2025-06-16').click();
    await saveScreenshot(app.page, `calendar-${name}`);
    await app.open('tasks');
    await app.card('Write the quarterly report').getByTestId('task-subtask-toggle').click();
    await saveScreenshot(app.page, `tasks-${name}`);
  }

  it('shows the views in English, light and dark', async () => {
    await shoot('en-light');
    await app.page.emulateMedia({ colorScheme: 'dark' });
    await shoot('en-dark');
    expect(await app.page.evaluate(() => document.documentElement.getAttribute('data-theme'))).toBe('dark');
  });

  it('shows the views in Russian, light and dark', async () => {
    await shell.openSettings();
    await shell.byId('language-select').selectOption('ru');
    await shell.settled();
    await shell.closeSettings();
    await shoot('ru-dark');
    await app.page.emulateMedia({ colorScheme: 'light' });
    await shoot('ru-light');

    await app.open('journal');
    expect(await app.byId('journal-heading').textContent()).toBe('17 июня 2025 г.');
    expect(await app.journalStatus()).toBe('Только в ежедневнике · Не попадает в граф');
    expect(await app.journalText().getAttribute('placeholder')).toBe('Что вы хотите запомнить?');

    await app.open('calendar');
    expect(await app.month()).toBe('июнь 2025 г.');
    expect(await app.byId('calendar-panel').locator('.calendar-weekdays span').allTextContents()).toEqual([
      'пн',
      'вт',
      'ср',
      'чт',
      'пт',
      'сб',
      'вс',
    ]);
    expect((await app.dayState('2025-06-09')).label).toBe('9 июня 2025 г. · Есть записи в ежедневнике');

    await app.open('tasks');
    expect(await app.byId('tasks-progress-text').textContent()).toBe('Выполнено 1 из 3');
    expect((await app.dayState('2025-06-12')).label).toBe('12 июня 2025 г. · Выполнено 1 из 2');
    expect(
      await app
        .card('Write the quarterly report')
        .getByTestId('task-subtask-toggle')
        .getAttribute('aria-label'),
    ).toBe('Развернуть подзадачи: Write the quarterly report');
    expect(await app.card('Call the plumber').getByTestId('task-time').textContent()).toBe('Без времени');
  });
});
