// Page object for the journal, calendar and tasks views in browser mode, on top of the shell's
// page object (workspace files in the browser's private storage, reload, settled).
import type { Locator } from 'playwright-core';
import type { ShellPage } from './shellPage';

export interface TaskFileTask {
  id: string;
  title: string;
  time: string | null;
  completed: boolean;
  subtasks: { id: string; title: string; completed: boolean }[];
}

export class PlannerPage {
  constructor(readonly shell: ShellPage) {}

  get page() {
    return this.shell.page;
  }

  byId(id: string): Locator {
    return this.shell.byId(id);
  }

  /** Opens the journal, calendar or tasks view from the sidebar and waits until its store is read. */
  async open(view: 'journal' | 'calendar' | 'tasks'): Promise<void> {
    await this.shell.tab(view).click();
    await this.byId(`view-${view}`).waitFor();
    await this.page
      .locator(
        `[data-testid="view-${view}"][data-loaded="true"], [data-testid="journal-error"], [data-testid="tasks-error"]`,
      )
      .first()
      .waitFor();
  }

  // Journal.

  journalText(): Locator {
    return this.byId('journal-text');
  }

  /** Types at the end of the page, key by key, and waits until every save has ended. */
  async typeInJournal(text: string): Promise<void> {
    await this.journalText().focus();
    await this.page.keyboard.press('Control+End');
    await this.journalText().pressSequentially(text);
    await this.shell.settled();
  }

  journalStatus(): Promise<string | null> {
    return this.byId('journal-status').textContent();
  }

  // Calendar.

  day(key: string): Locator {
    return this.page.locator(`[data-testid="calendar-day"][data-date="${key}"]`);
  }

  month(): Promise<string | null> {
    return this.byId('calendar-month').textContent();
  }

  /** The classes that say a day's state, and its marker's. */
  async dayState(key: string): Promise<{ day: string[]; marker: string[]; label: string }> {
    return this.day(key).evaluate((button) => ({
      day: [...button.classList].filter((name) => name !== 'calendar-day'),
      marker: [...(button.querySelector('.calendar-marker')?.classList ?? [])].filter(
        (name) => name !== 'calendar-marker',
      ),
      label: button.getAttribute('aria-label') ?? '',
    }));
  }

  // Tasks.

  newTaskTitle(): Locator {
    return this.byId('new-task-form').getByTestId('task-form-title');
  }

  async addTask(title: string, time = ''): Promise<void> {
    await this.newTaskTitle().fill(title);
    if (time !== '') await this.byId('new-task-form').getByTestId('task-form-time').fill(time);
    await this.newTaskTitle().press('Enter');
    await this.shell.settled();
    await this.page.waitForFunction(
      () => document.querySelector<HTMLInputElement>('[data-testid="new-task-form"] input')?.value === '',
    );
  }

  card(title: string): Locator {
    return this.byId('task-card').filter({
      has: this.page.getByTestId('task-title').getByText(title, { exact: true }),
    });
  }

  /** Titles of the shown tasks, in display order, with ✓ for completed ones. */
  shownTasks(): Promise<string[]> {
    return this.byId('task-card').evaluateAll((cards) =>
      cards.map((card) => {
        const title = card.querySelector('[data-testid="task-title"]')?.textContent ?? '';
        const checked = card.querySelector<HTMLInputElement>('[data-testid="task-check"]')?.checked;
        return checked ? `${title} ✓` : title;
      }),
    );
  }

  async addSubtask(task: string, title: string): Promise<void> {
    const card = this.card(task);
    const form = card.getByTestId('subtask-form');
    if (!(await form.isVisible())) await card.getByTestId('task-add-subtask').click();
    await form.getByTestId('task-form-title').fill(title);
    await form.getByTestId('task-form-title').press('Enter');
    await this.shell.settled();
  }

  /** Answers the open prompt dialog with its submit (or cancel) button. */
  async answerPrompt(confirm = true): Promise<void> {
    const dialog = this.byId('prompt-dialog');
    await dialog.waitFor();
    await dialog.getByRole('button', { name: confirm ? /^(Delete|Удалить)$/ : /^(Cancel|Отмена)$/ }).click();
    await dialog.waitFor({ state: 'detached' });
    await this.shell.settled();
  }

  /** The tasks of a day's file, read from the browser's storage. */
  async taskFile(key: string): Promise<{ text: string; tasks: TaskFileTask[] }> {
    const text = (await this.shell.workspaceFiles())[`tasks/${key}.json`];
    if (text === undefined) throw new Error(`No task file for ${key}.`);
    return { text, tasks: (JSON.parse(text) as { tasks: TaskFileTask[] }).tasks };
  }
}

/** Removes a workspace file behind the app's back, as another program would. */
export async function removeWorkspaceFile(shell: ShellPage, path: string): Promise<void> {
  await shell.page.evaluate(async (filePath) => {
    const [folderName, name] = filePath.split('/') as [string, string];
    const top = await navigator.storage.getDirectory();
    const root = await top.getDirectoryHandle('KaviloWorkspace', { create: true });
    await (await root.getDirectoryHandle(folderName, { create: true })).removeEntry(name);
  }, path);
}
