// The shell in browser mode from an empty workspace: the welcome screen, the first thought,
// the language, and the backup archive.
import { readFileSync } from 'node:fs';
import { strFromU8, unzipSync } from 'fflate';
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, newAppContext, openApp, saveScreenshot } from './harness';
import { ShellPage } from './shellPage';

describe('shell from an empty workspace', () => {
  let browser: Browser;
  let context: BrowserContext;
  let shell: ShellPage;

  beforeAll(async () => {
    browser = await launchBrowser();
    context = await newAppContext(browser);
    shell = await ShellPage.open(context);
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('shows the welcome screen and creates the first thought from it', async () => {
    await expect.poll(() => shell.byId('welcome').isVisible()).toBe(true);
    expect(await shell.byId('thought-count').textContent()).toBe('0 thoughts · on your device');
    expect(await shell.page.title()).toBe('Kavilo Voriruza');
    await saveScreenshot(shell.page, 'shell-welcome-light');

    await shell.byId('create-first-thought').click();
    await shell.byId('welcome').waitFor({ state: 'detached' });
    await expect.poll(() => shell.byId('thought-count').textContent()).toBe('1 thought · on your device');
    const thoughtFiles = Object.entries(await shell.workspaceFiles()).filter(([path]) =>
      path.startsWith('thoughts/'),
    );
    expect(thoughtFiles).toHaveLength(1);
    expect(thoughtFiles[0]?.[1]).toContain('title: Untitled Thought');
    expect(shell.errors).toEqual([]);
  });

  it('switches to Russian and back; the choice survives a reload', async () => {
    await shell.openSettings();
    await shell.byId('language-select').selectOption('ru');
    await expect.poll(() => shell.tab('graph').textContent()).toBe('Граф');
    expect(await shell.page.evaluate(() => document.documentElement.lang)).toBe('ru');
    expect(await shell.byId('settings-dialog').locator('h2').first().textContent()).toBe('Ваше пространство');
    expect(JSON.parse((await shell.workspaceFiles())['.kavilo/layout.json'] ?? '{}').language).toBe('ru');
    await saveScreenshot(shell.page, 'shell-settings-russian');
    await shell.closeSettings();

    await shell.reload();
    await expect.poll(() => shell.tab('thoughts').textContent()).toBe('Мысли');
    expect(await shell.byId('save-status').textContent()).toBe('Сохранено локально');
    expect(await shell.page.evaluate(() => document.documentElement.lang)).toBe('ru');
    await saveScreenshot(shell.page, 'shell-russian');

    await shell.openSettings();
    await shell.byId('language-select').selectOption('en');
    await expect.poll(() => shell.tab('graph').textContent()).toBe('Graph');
    expect(await shell.page.evaluate(() => document.documentElement.lang)).toBe('en');
    await shell.closeSettings();
  });

  it('exports every workspace file into a zip named by the date, texts unchanged', async () => {
    await shell.openSettings();
    const [download] = await Promise.all([
      shell.page.waitForEvent('download'),
      shell.byId('export-backup').click(),
    ]);
    expect(download.suggestedFilename()).toBe(`KaviloWorkspace-${new Date().toISOString().slice(0, 10)}.zip`);
    const entries = unzipSync(new Uint8Array(readFileSync(await download.path())));
    const files = await shell.workspaceFiles();
    expect(Object.keys(entries).sort()).toEqual(Object.keys(files).sort());
    expect(Object.keys(files)).toEqual(expect.arrayContaining(['.kavilo/layout.json']));
    for (const [path, text] of Object.entries(files))
      expect(strFromU8(entries[path] as Uint8Array)).toBe(text);
    await shell.closeSettings();
  });
});

describe('shell around the store', () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('offers "Retry" when the workspace cannot be opened, and opens it on retry', async () => {
    const context = await newAppContext(browser);
    // The browser's storage refuses once, as a locked or unavailable folder would.
    await context.addInitScript(() => {
      const getDirectory = StorageManager.prototype.getDirectory;
      let refusals = 1;
      StorageManager.prototype.getDirectory = function (this: StorageManager) {
        return refusals-- > 0
          ? Promise.reject(new DOMException('Refused', 'SecurityError'))
          : getDirectory.call(this);
      };
    });
    const { page } = await openApp(context);
    const loading = page.getByTestId('loading-screen');
    await expect
      .poll(() => loading.textContent())
      .toContain('Cannot open local workspace. Check folder access and available disk space.');
    await page.getByTestId('retry-load').click();
    await page.getByTestId('welcome').waitFor();
    expect(await page.getByTestId('error-toast').count()).toBe(0);
  });

  it('renames and deletes through the prompt dialog; Escape cancels', async () => {
    const shell = await ShellPage.open(
      await newAppContext(browser, { viewport: { width: 700, height: 860 } }),
    );
    const library = shell.byId('thought-library');
    const thoughtTexts = async () =>
      Object.entries(await shell.workspaceFiles())
        .filter(([path]) => path.startsWith('thoughts/'))
        .map(([, text]) => text);

    await shell.byId('bottom-new-thought').click();
    await shell.settled();
    await shell.byId('bottom-tab-thoughts').click();
    await library.getByRole('button', { name: 'Rename Untitled Thought' }).click();
    expect(await shell.byId('prompt-field').inputValue()).toBe('Untitled Thought');
    await shell.byId('prompt-field').fill('  Garden plans  ');
    await shell.byId('prompt-submit').click();
    await shell.byId('prompt-dialog').waitFor({ state: 'detached' });
    await shell.settled();
    expect((await thoughtTexts())[0]).toContain('title: Garden plans');

    await library.getByRole('button', { name: 'Delete Garden plans' }).click();
    expect(await shell.byId('prompt-dialog').locator('h2').textContent()).toBe('Delete “Garden plans”?');
    expect(await shell.byId('prompt-submit').textContent()).toBe('Delete');
    await shell.page.keyboard.press('Escape');
    await shell.byId('prompt-dialog').waitFor({ state: 'detached' });
    expect(await thoughtTexts()).toHaveLength(1);

    await library.getByRole('button', { name: 'Delete Garden plans' }).click();
    await shell.byId('prompt-submit').click();
    await shell.settled();
    await expect.poll(thoughtTexts).toEqual([]);
    await shell.byId('welcome').waitFor();
  });
});
