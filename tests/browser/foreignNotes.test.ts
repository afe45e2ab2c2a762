// Browser mode over a folder of notes written by other tools: what opens, what is named and why,
// files left byte for byte by unrelated saves, the warnings on a narrow window, and a backup that
// keeps even the file that is not UTF-8.
import { readFileSync } from 'node:fs';
import { unzipSync } from 'fflate';
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { foreignNoteBytes, opensAs, unreadable } from '../fixtures/foreignNotes';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { ShellPage } from './shellPage';

/** Every file of the browser-mode workspace as bytes. */
async function workspaceBytes(shell: ShellPage): Promise<Record<string, number[]>> {
  return shell.page.evaluate(async () => {
    const top = await navigator.storage.getDirectory();
    const root = await top.getDirectoryHandle('KaviloWorkspace', { create: true });
    const files: Record<string, number[]> = {};
    for (const folderName of ['thoughts', '.kavilo']) {
      const folder = await root.getDirectoryHandle(folderName, { create: true });
      const entries = (folder as unknown as { values(): AsyncIterable<FileSystemHandle> }).values();
      for await (const entry of entries) {
        if (entry.kind !== 'file') continue;
        const buffer = await (await (entry as FileSystemFileHandle).getFile()).arrayBuffer();
        files[`${folderName}/${entry.name}`] = [...new Uint8Array(buffer)];
      }
    }
    return files;
  });
}

describe('notes from other tools in browser mode', () => {
  let browser: Browser;
  let context: BrowserContext;
  let shell: ShellPage;
  const notes = foreignNoteBytes();

  beforeAll(async () => {
    browser = await launchBrowser();
    context = await newAppContext(browser);
    shell = await ShellPage.open(context);
    await shell.page.evaluate(
      async (files) => {
        const top = await navigator.storage.getDirectory();
        const root = await top.getDirectoryHandle('KaviloWorkspace', { create: true });
        const folder = await root.getDirectoryHandle('thoughts', { create: true });
        for (const [name, bytes] of Object.entries(files)) {
          const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
          await writable.write(new Uint8Array(bytes));
          await writable.close();
        }
        // A folder with a note's name is left out too.
        await folder.getDirectoryHandle('folder.md', { create: true });
      },
      Object.fromEntries(Object.entries(notes).map(([name, bytes]) => [name, [...bytes]])),
    );
    await shell.reload();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('opens every readable note and names each file it left out with the reason', async () => {
    await shell.byId('warning-banner').waitFor();
    const titles = await shell.byId('thought-row').locator('button').allTextContents();
    for (const note of opensAs) expect(titles).toContain(note.title);

    const rows = await shell
      .byId('warning')
      .evaluateAll((items) =>
        items.map((item) => [
          item.getAttribute('data-path'),
          item.querySelector('[data-testid="warning-reason"]')?.textContent,
        ]),
      );
    expect(rows).toEqual(
      [
        ...Object.entries(unreadable).map(([file, reason]) => [`thoughts/${file}`, reason]),
        ['thoughts/folder.md', 'This is a folder or a special file, not a regular file.'],
      ].sort(([a], [b]) => (a! < b! ? -1 : 1)),
    );
    await saveScreenshot(shell.page, 'foreign-notes-warnings');
    expect(shell.errors).toEqual([]);
  });

  it('leaves every note byte for byte through saves that do not touch it', async () => {
    await shell.byId('toggle-right-panel').click();
    await shell.settled();
    await shell.byId('toggle-right-panel').click();
    await shell.settled();
    const files = await workspaceBytes(shell);
    expect(Object.keys(files)).toContain('.kavilo/layout.json');
    for (const [name, bytes] of Object.entries(notes)) expect(files[`thoughts/${name}`]).toEqual([...bytes]);
  });

  it('keeps the warnings readable on a narrow window, and dismisses them one by one or all at once', async () => {
    await shell.page.setViewportSize({ width: 380, height: 720 });
    const banner = shell.byId('warning-banner');
    const fits = await banner.evaluate((element) => element.scrollWidth <= element.clientWidth);
    expect(fits).toBe(true);
    await saveScreenshot(shell.page, 'foreign-notes-warnings-narrow');

    await shell.byId('warning').first().getByTestId('dismiss-warning').click();
    await expect.poll(() => shell.byId('warning').count()).toBe(3);
    await shell.byId('dismiss-all-warnings').click();
    await banner.waitFor({ state: 'detached' });
    await shell.page.setViewportSize({ width: 1380, height: 900 });
  });

  it('shows the reasons in Russian where the dictionary has them', async () => {
    await shell.openSettings();
    await shell.byId('language-select').selectOption('ru');
    await shell.closeSettings();
    await shell.reload();
    await shell.byId('warning-banner').waitFor();
    const broken = shell.page.locator('[data-path="thoughts/broken-yaml.md"]');
    expect(await broken.getByTestId('warning-message').textContent()).toBe(
      'Не удалось прочитать thoughts/broken-yaml.md. Исходный файл сохранён.',
    );
    expect(await broken.getByTestId('warning-reason').textContent()).toBe(
      'Метаданные в начале файла (frontmatter) не являются корректным YAML',
    );
    expect(await broken.getByTestId('warning-detail').textContent()).toContain('title: [unclosed');
    await shell.openSettings();
    await shell.byId('language-select').selectOption('en');
    await shell.closeSettings();
  });

  it('exports a backup that keeps every note’s bytes, the one that is not UTF-8 included', async () => {
    await shell.openSettings();
    const [download] = await Promise.all([
      shell.page.waitForEvent('download'),
      shell.byId('export-backup').click(),
    ]);
    const entries = unzipSync(new Uint8Array(readFileSync(await download.path())));
    for (const [name, bytes] of Object.entries(notes)) {
      expect(entries[`thoughts/${name}`]).toEqual(new Uint8Array(bytes));
    }
    await shell.closeSettings();
  });
});
