// The frame in browser mode: the right panel as a drawer in narrow windows, notices that never
// cover the composer's send button, the toast that says where a backup went, the welcome screen
// after the open thought is deleted from a full workspace, pictures opened larger, and the list's
// row actions clear of its scroll bar.
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { seededThought, seedWorkspace, workspaceFiles } from './graphWorkspace';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { ShellPage } from './shellPage';
import { ThoughtsPage } from './thoughtsPage';

// A 2×1 PNG: small enough to read at a glance, real enough for the browser to decode.
const tinyPng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP8z8DwnwEIGGEMAD4ABP9e5jqKAAAAAElFTkSuQmCC',
  'base64',
);

const pair = [
  seededThought(1, 'Alpha', { blocks: ['Alpha words'], updatedAt: '2025-03-04T10:00:00.000Z' }),
  seededThought(2, 'Beta', { blocks: ['Beta points at [[Alpha]]'], updatedAt: '2025-03-03T10:00:00.000Z' }),
];

function files(thoughts = pair): Record<string, string> {
  return workspaceFiles(thoughts, (layout) => {
    layout.mainView = 'thoughts';
  });
}

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

function overlaps(a: Box, b: Box): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

describe('frame', () => {
  let browser: Browser;

  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  describe('in a narrow window', () => {
    let context: BrowserContext;
    let shell: ShellPage;

    beforeAll(async () => {
      context = await newAppContext(browser, { viewport: { width: 1000, height: 760 } });
      await seedWorkspace(context, files());
      shell = await ShellPage.open(context);
      await shell.byId('thought-view').waitFor();
    });
    afterAll(async () => {
      await context?.close();
    });

    it('opens the right panel as a drawer over the thought, and saves nothing for it', async () => {
      const toggle = shell.byId('toggle-right-panel');
      const layoutBefore = (await shell.workspaceFiles())['.kavilo/layout.json'];
      expect(await shell.byId('right-panel').count()).toBe(0);
      expect(await toggle.getAttribute('aria-pressed')).toBe('false');

      await toggle.click();
      await shell.byId('right-panel').waitFor();
      expect(await shell.byId('right-panel').getAttribute('data-drawer')).toBe('');
      expect(await toggle.getAttribute('aria-pressed')).toBe('true');
      expect((await shell.focused()).testId).toBe('close-right-panel');
      // Backlinks are reachable again: Beta links here.
      await shell.page.getByRole('button', { name: 'Beta', exact: true }).last().waitFor();
      await saveScreenshot(shell.page, 'frame-drawer');

      await shell.page.keyboard.press('Escape');
      await shell.byId('right-panel').waitFor({ state: 'detached' });
      expect(await toggle.getAttribute('aria-pressed')).toBe('false');
      // Focus moves back on the next frame, once the drawer has gone.
      await expect.poll(async () => (await shell.focused()).testId).toBe('toggle-right-panel');
      expect((await shell.workspaceFiles())['.kavilo/layout.json']).toBe(layoutBefore);

      await toggle.click();
      await shell.byId('close-right-panel').click();
      await shell.byId('right-panel').waitFor({ state: 'detached' });
      expect((await shell.workspaceFiles())['.kavilo/layout.json']).toBe(layoutBefore);
    });
  });

  describe('with saving paused by a damaged layout file', () => {
    let context: BrowserContext;
    let shell: ShellPage;

    beforeAll(async () => {
      context = await newAppContext(browser);
      const damaged = files();
      damaged['.kavilo/layout.json'] = '{ "layout": ';
      for (let n = 0; n < 6; n++) damaged[`thoughts/broken-${n}.md`] = '---\ntitle: [unclosed\n---\n';
      await seedWorkspace(context, damaged);
      shell = await ShellPage.open(context);
      await shell.byId('warning-banner').waitFor();
    });
    afterAll(async () => {
      await context?.close();
    });

    it.each([
      [1380, 900],
      [900, 700],
      [800, 640],
    ])('keeps the warnings and a failure clear of the send button at %i × %i', async (width, height) => {
      const { page } = shell;
      await page.setViewportSize({ width, height });
      await shell.byId('composer').fill('A thought that cannot be saved yet');
      await page.getByRole('button', { name: 'Send thought' }).click();
      await shell.byId('error-toast').waitFor();
      const send = await page.getByRole('button', { name: 'Send thought' }).boundingBox();
      expect(send).not.toBeNull();
      expect(send!.y + send!.height).toBeLessThanOrEqual(height);
      expect(overlaps(await shell.box('error-toast'), send!)).toBe(false);
      expect(overlaps(await shell.box('warning-banner'), send!)).toBe(false);
      await saveScreenshot(page, `frame-notices-${width}`);
      await shell.byId('dismiss-error').click();
    });
  });

  describe('in a wide window', () => {
    let context: BrowserContext;
    let shell: ShellPage;
    let app: ThoughtsPage;

    beforeAll(async () => {
      context = await newAppContext(browser);
      const many = [...pair];
      for (let n = 3; n < 60; n++) many.push(seededThought(n, `Thought number ${n}`));
      await seedWorkspace(context, files(many));
      shell = await ShellPage.open(context);
      app = new ThoughtsPage(shell);
      await shell.byId('thought-view').waitFor();
    });
    afterAll(async () => {
      await context?.close();
    });

    it('keeps the row actions clear of the list’s scroll bar', async () => {
      const row = app.row('Thought number 30');
      // The list draws only the rows in view: scrolled to its end, the last rows are drawn.
      await shell.page.locator('.sidebar-list').evaluate((list) => list.scrollTo({ top: list.scrollHeight }));
      await row.waitFor();
      await row.scrollIntoViewIfNeeded();
      await row.hover();
      const edge = await shell.page
        .locator('.sidebar-list')
        .evaluate((list) => list.getBoundingClientRect().left + list.clientWidth);
      const deleteButton = await row.getByRole('button', { name: 'Delete Thought number 30' }).boundingBox();
      expect(deleteButton!.x + deleteButton!.width).toBeLessThanOrEqual(edge);
    });

    it('says where the backup went', async () => {
      await shell.openSettings();
      const download = shell.page.waitForEvent('download');
      await shell.byId('export-backup').click();
      const name = (await download).suggestedFilename();
      expect(name).toMatch(/^KaviloWorkspace-\d{4}-\d{2}-\d{2}\.zip$/);
      await expect
        .poll(() => shell.byId('info-toast').textContent())
        .toBe(`Backup downloaded as ${name}. Your browser lists it with its downloads.`);
      // Shown above the dialog it was asked from.
      expect(await shell.byId('toast-area').evaluate((area) => area.matches(':popover-open'))).toBe(true);
      await saveScreenshot(shell.page, 'frame-backup-toast');
      await shell.closeSettings();
    });

    it('opens an attached picture larger, and Escape closes it', async () => {
      await app
        .byId('attachment-picker')
        .setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: tinyPng });
      await shell.page.getByRole('button', { name: 'Send thought' }).click();
      await shell.settled();
      await shell.page.getByRole('button', { name: 'Open picture larger: dot.png' }).click();
      const viewer = shell.byId('picture-viewer');
      await viewer.waitFor();
      expect(await viewer.locator('img').getAttribute('alt')).toBe('dot.png');
      await saveScreenshot(shell.page, 'frame-picture-viewer');
      await shell.page.keyboard.press('Escape');
      await viewer.waitFor({ state: 'detached' });
    });

    it('offers a new thought, not the first one, after the open thought is deleted', async () => {
      await app.row('Alpha').hover();
      await app.row('Alpha').getByRole('button', { name: 'Delete Alpha' }).click();
      await app.answerPrompt();
      await shell.byId('welcome').waitFor();
      expect(await shell.byId('create-first-thought').textContent()).toBe('New Thought↗');
      await saveScreenshot(shell.page, 'frame-welcome-full-workspace');
      expect(shell.errors).toEqual([]);
    });
  });
});
