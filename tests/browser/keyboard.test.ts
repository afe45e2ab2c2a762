// The keyboard in browser mode: the thought list as one tab stop with arrow keys, F2 and Delete;
// where the focus goes after deletions; the rename that keeps its dialog open for a taken title;
// which button a confirmation focuses; the block editor's keys; the frame's shortcuts and skip
// link; and task boxes ticked in the text.
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { seededId, seededThought, seedWorkspace, workspaceFiles } from './graphWorkspace';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { ShellPage } from './shellPage';
import { ThoughtsPage } from './thoughtsPage';

const thoughts = [
  seededThought(1, 'Alpha', {
    blocks: [
      'First block of Alpha',
      '- [ ] buy paper\n- [x] sharpen pencils',
      'Third block, see [[Someday]]',
    ],
    updatedAt: '2025-03-04T10:00:00.000Z',
  }),
  seededThought(2, 'Beta', { blocks: ['Beta words'], updatedAt: '2025-03-03T10:00:00.000Z' }),
  seededThought(3, 'Gamma', { blocks: ['Gamma words'], updatedAt: '2025-03-02T10:00:00.000Z' }),
];

describe('keyboard', () => {
  let browser: Browser;
  let context: BrowserContext;
  let shell: ShellPage;
  let app: ThoughtsPage;

  beforeAll(async () => {
    browser = await launchBrowser();
    context = await newAppContext(browser);
    await seedWorkspace(
      context,
      workspaceFiles(thoughts, (layout) => {
        layout.mainView = 'thoughts';
      }),
    );
    shell = await ShellPage.open(context);
    app = new ThoughtsPage(shell);
    await app.byId('thought-view').waitFor();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('starts with a skip link to the main area', async () => {
    await shell.blur();
    await shell.page.keyboard.press('Tab');
    expect((await shell.focused()).testId).toBe('skip-link');
    await shell.page.keyboard.press('Enter');
    expect(await shell.page.evaluate(() => document.activeElement?.id)).toBe('main-view');
  });

  it('moves through the thought list with arrow keys as one tab stop', async () => {
    const { page } = shell;
    await app.byId('thought-search').focus();
    await page.keyboard.press('Tab');
    // The open thought's row is the list's tab stop.
    expect((await shell.focused()).row).toBe(seededId(1));
    await page.keyboard.press('ArrowDown');
    expect((await shell.focused()).row).toBe(seededId(2));
    await page.keyboard.press('End');
    expect((await shell.focused()).row).toBe(seededId(3));
    await page.keyboard.press('Home');
    expect((await shell.focused()).row).toBe(seededId(1));
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    expect((await shell.focused()).text).toBe('Rename Beta');
    await page.keyboard.press('ArrowRight');
    expect((await shell.focused()).text).toBe('Delete Beta');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    expect((await shell.focused()).row).toBe(seededId(2));

    // One Tab leaves the list; Shift+Tab comes back to the row focused last.
    await page.keyboard.press('Tab');
    expect((await shell.focused()).row).toBeNull();
    await page.keyboard.press('Shift+Tab');
    expect((await shell.focused()).row).toBe(seededId(2));
    // ArrowDown in the search field enters the list.
    await app.byId('thought-search').focus();
    await page.keyboard.press('ArrowDown');
    expect((await shell.focused()).row).toBe(seededId(1));
  });

  it('renames with F2 and keeps the dialog open, text kept, for a title that exists', async () => {
    const { page } = shell;
    await app.row('Beta').getByRole('button', { name: 'Beta', exact: true }).focus();
    await page.keyboard.press('F2');
    expect(await app.byId('prompt-field').inputValue()).toBe('Beta');
    expect((await shell.focused()).testId).toBe('prompt-field');
    await page.keyboard.type('gamma');
    await page.keyboard.press('Enter');
    expect(await app.byId('prompt-problem').textContent()).toBe('A Thought with that title already exists');
    expect(await app.byId('prompt-field').inputValue()).toBe('gamma');
    expect(await app.byId('prompt-field').getAttribute('aria-invalid')).toBe('true');
    await saveScreenshot(page, 'keyboard-rename-taken');
    await app.byId('prompt-field').fill('Beta two');
    await page.keyboard.press('Enter');
    await app.byId('prompt-dialog').waitFor({ state: 'detached' });
    await shell.settled();
    expect([...(await app.thoughtFiles()).keys()].sort()).toEqual(['Alpha', 'Beta two', 'Gamma']);
  });

  it('deletes with the Delete key after a confirmation that focuses Cancel, then focuses the next row', async () => {
    // The rename made "Beta two" the most recent: it heads the list now, followed by Alpha.
    const { page } = shell;
    await app.row('Beta two').getByRole('button', { name: 'Beta two', exact: true }).focus();
    await page.keyboard.press('Delete');
    expect(await app.promptTitle()).toBe('Delete “Beta two”?');
    expect((await shell.focused()).testId).toBe('prompt-cancel');
    expect(await app.byId('prompt-dialog').locator('.muted').textContent()).toBe(
      'This removes 1 block from the workspace. This action cannot be undone.',
    );
    await app.byId('prompt-submit').click();
    await app.row('Beta two').waitFor({ state: 'detached' });
    await expect.poll(async () => (await shell.focused()).row, { timeout: 10_000 }).toBe(seededId(1));
  });

  it('focuses Confirm for creating a linked thought, so Enter creates it', async () => {
    await app.openFromList('Alpha');
    await app.page.getByRole('button', { name: 'Someday', exact: true }).click();
    expect(await app.promptTitle()).toBe('Create “Someday”?');
    expect((await shell.focused()).testId).toBe('prompt-submit');
    await app.page.keyboard.press('Enter');
    await expect.poll(() => app.title()).toBe('Someday');
    await shell.settled();
  });

  it('edits a block with the caret at the end; Escape cancels and Ctrl+Enter saves', async () => {
    const { page } = shell;
    await app.openFromList('Alpha');
    const first = app.block(0);
    await first.hover();
    await first.getByRole('button', { name: 'Edit block' }).click();
    const editor = app.byId('block-editor');
    expect((await shell.focused()).testId).toBe('block-editor');
    expect(await editor.evaluate((field: HTMLTextAreaElement) => field.selectionStart)).toBe(
      'First block of Alpha'.length,
    );
    await page.keyboard.type(' and more');
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    await expect.poll(async () => (await shell.focused()).text).toBe('Edit block');
    expect((await app.thoughtFile('Alpha')).blocks[0]?.content).toBe('First block of Alpha');

    await page.keyboard.press('Enter');
    await editor.waitFor();
    await page.keyboard.type(' and more');
    await page.keyboard.press('Control+Enter');
    await editor.waitFor({ state: 'detached' });
    await shell.settled();
    expect((await app.thoughtFile('Alpha')).blocks[0]?.content).toBe('First block of Alpha and more');
  });

  it('ticks and clears task boxes in the block text', async () => {
    const box = app.page.getByRole('checkbox', { name: 'buy paper' });
    // Clicked rather than checked: the box shows the saved text, so it turns once the save is done.
    await box.click();
    await shell.settled();
    await expect
      .poll(async () => (await app.thoughtFile('Alpha')).blocks[1]?.content)
      .toBe('- [x] buy paper\n- [x] sharpen pencils');
    await app.page.getByRole('checkbox', { name: 'sharpen pencils' }).click();
    await shell.settled();
    await expect
      .poll(async () => (await app.thoughtFile('Alpha')).blocks[1]?.content)
      .toBe('- [x] buy paper\n- [ ] sharpen pencils');
    await expect.poll(() => box.isChecked()).toBe(true);
  });

  it('moves the focus to the next block after deleting one', async () => {
    const second = app.block(1);
    await second.hover();
    await second.getByRole('button', { name: 'Delete block' }).click();
    await app.answerPrompt();
    await expect.poll(() => app.blocks().count()).toBe(2);
    await expect
      .poll(() => shell.page.evaluate(() => document.activeElement?.textContent ?? ''), { timeout: 10_000 })
      .toContain('Third block, see Someday');
  });

  it('answers the shortcuts: search, settings, new thought and undo layout', async () => {
    const { page } = shell;
    await app.byId('composer').focus();
    await page.keyboard.press('Control+K');
    expect((await shell.focused()).testId).toBe('thought-search');

    await page.keyboard.press('Control+Comma');
    await shell.byId('settings-dialog').waitFor();
    await page.keyboard.press('Escape');
    await shell.byId('settings-dialog').waitFor({ state: 'detached' });

    const before = await app.thoughtFiles();
    await page.keyboard.press('Control+N');
    await expect.poll(() => app.title()).toBe('Untitled Thought');
    await shell.settled();
    expect((await app.thoughtFiles()).size).toBe(before.size + 1);

    await shell.byId('toggle-right-panel').click();
    await shell.settled();
    expect(await shell.byId('right-panel').count()).toBe(0);
    // In a text field Ctrl+Z is the field's own undo; elsewhere it undoes the layout change.
    await app.byId('composer').focus();
    await page.keyboard.press('Control+Z');
    expect(await shell.byId('right-panel').count()).toBe(0);
    await shell.blur();
    await page.keyboard.press('Control+Z');
    await shell.byId('right-panel').waitFor();
    expect(shell.errors).toEqual([]);
  });
});

// The sidebar draws only the rows in view; the keys, the tab stop and the focus after a deletion
// must work on rows that are not in the document.
describe('keyboard in a long thought list', () => {
  const count = 400;
  // Newest first: thought 1 heads the list, thought 400 ends it.
  const many = Array.from({ length: count }, (_, i) =>
    seededThought(i + 1, `Note ${String(i + 1).padStart(3, '0')}`, {
      updatedAt: new Date(Date.UTC(2025, 0, 1) - i * 60_000).toISOString(),
    }),
  );
  let browser: Browser;
  let shell: ShellPage;
  let app: ThoughtsPage;

  beforeAll(async () => {
    browser = await launchBrowser();
    const context = await newAppContext(browser);
    await seedWorkspace(
      context,
      workspaceFiles(many, (layout) => {
        layout.mainView = 'thoughts';
      }),
    );
    shell = await ShellPage.open(context);
    app = new ThoughtsPage(shell);
    await app.byId('thought-row').first().waitFor();
  });
  afterAll(async () => {
    await browser?.close();
  });

  /** Whether the focused row lies within the sidebar's visible area. */
  function focusedRowInView(): Promise<boolean> {
    return shell.page.evaluate(() => {
      const element = document.activeElement as HTMLElement;
      const sidebar = element.closest('.thought-list')?.parentElement;
      let scroller: HTMLElement | null = sidebar ?? null;
      while (scroller && !['auto', 'scroll'].includes(getComputedStyle(scroller).overflowY)) {
        scroller = scroller.parentElement;
      }
      if (!scroller) return false;
      const row = element.getBoundingClientRect();
      const area = scroller.getBoundingClientRect();
      return row.top >= area.top - 1 && row.bottom <= area.bottom + 1;
    });
  }

  it('keeps most rows out of the document', async () => {
    const rendered = await app.byId('thought-row').count();
    expect(rendered).toBeGreaterThan(5);
    expect(rendered).toBeLessThan(count / 2);
  });

  it('fills the link selector with every other thought once it is focused, not before', async () => {
    const selector = shell.page.getByLabel('Link Thought');
    expect(await selector.locator('option').allTextContents()).toEqual(['Choose a Thought...']);
    await selector.focus();
    await expect.poll(() => selector.locator('option').count()).toBe(count);
    await selector.selectOption({ label: 'Note 400' });
    await shell.settled();
    await expect.poll(() => app.byId('link-list').textContent()).toBe('Note 400');
    expect(await selector.locator('option').count()).toBe(count - 1);
  });

  it('moves to rows not yet drawn with End, Home and Page keys, and brings them into view', async () => {
    const { page } = shell;
    await app.byId('thought-search').focus();
    await page.keyboard.press('ArrowDown');
    expect((await shell.focused()).row).toBe(seededId(1));
    await page.keyboard.press('End');
    await expect.poll(async () => (await shell.focused()).row).toBe(seededId(count));
    await expect.poll(focusedRowInView).toBe(true);
    await page.keyboard.press('ArrowUp');
    await expect.poll(async () => (await shell.focused()).row).toBe(seededId(count - 1));
    await page.keyboard.press('Home');
    await expect.poll(async () => (await shell.focused()).row).toBe(seededId(1));
    await expect.poll(focusedRowInView).toBe(true);
    for (let i = 0; i < 5; i += 1) await page.keyboard.press('PageDown');
    await expect.poll(async () => (await shell.focused()).row).toBe(seededId(51));
    await expect.poll(focusedRowInView).toBe(true);
  });

  it('keeps the tab stop on the row focused last after it scrolled out of view', async () => {
    const { page } = shell;
    await page.keyboard.press('End');
    await expect.poll(async () => (await shell.focused()).row).toBe(seededId(count));
    // Scrolled back to the top, the last row is far out of view, yet Tab still reaches it.
    await app.byId('thought-search').focus();
    await page.evaluate(() => {
      for (
        let node = document.querySelector('.thought-list')?.parentElement;
        node;
        node = node.parentElement
      ) {
        if (['auto', 'scroll'].includes(getComputedStyle(node).overflowY)) node.scrollTop = 0;
      }
    });
    await page.keyboard.press('Tab');
    expect((await shell.focused()).row).toBe(seededId(count));
    expect(await app.byId('thought-row').count()).toBeLessThan(count / 2);
  });

  it('focuses the row before after deleting the last row', async () => {
    const { page } = shell;
    expect((await shell.focused()).row).toBe(seededId(count));
    await page.keyboard.press('Delete');
    await app.byId('prompt-submit').click();
    await app.row(`Note ${count}`).waitFor({ state: 'detached' });
    await expect.poll(async () => (await shell.focused()).row, { timeout: 10_000 }).toBe(seededId(count - 1));
    await shell.settled();
  });

  it('moves through search results that match hundreds of thoughts', async () => {
    const { page } = shell;
    await app.byId('thought-search').fill('note');
    await app.byId('search-result').first().waitFor();
    expect(await app.byId('search-result').count()).toBeLessThan(count / 2);
    // Results come in store order: the place of the focused one in the list tells where it is.
    const place = () =>
      page.evaluate(() => Number(document.activeElement?.closest('li')?.getAttribute('data-index') ?? -1));
    const first = await app.byId('search-result').first().getAttribute('data-row-title');
    await app.byId('thought-search').press('ArrowDown');
    expect((await shell.focused()).row).toBe(first);
    await page.keyboard.press('End');
    await expect.poll(place).toBe(count - 2);
    await expect.poll(focusedRowInView).toBe(true);

    // A longer query that still matches the focused row starts again from its first result,
    // scrolled into view and holding the tab stop.
    await app.byId('thought-search').fill('note 0');
    await expect
      .poll(() => page.evaluate(() => document.querySelector<HTMLElement>('.search-results')?.dataset.query))
      .toBe('note 0');
    const firstOfNew = app.byId('search-result').first();
    expect(await firstOfNew.getAttribute('tabindex')).toBe('0');
    await expect
      .poll(() =>
        firstOfNew.evaluate(
          (row) => row.getBoundingClientRect().top >= 0 && row.closest('li')?.dataset.index,
        ),
      )
      .toBe('0');
    await app.byId('thought-search').fill('note');
    await app.byId('thought-search').press('ArrowDown');
    expect((await shell.focused()).row).toBe(first);
    await page.keyboard.press('End');
    await expect.poll(place).toBe(count - 2);
    const last = (await shell.focused()).text;
    await page.keyboard.press('Enter');
    await expect.poll(async () => last.startsWith((await app.title()) ?? '-')).toBe(true);
    expect(shell.errors).toEqual([]);
  });
});
