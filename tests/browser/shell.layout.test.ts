// Layout changes made through the shell in browser mode: navigation, tab order, panel widths,
// theme and colours, narrow windows, and what happens when a save is refused or still running.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { defaultWorkspaceSettings, type WorkspaceSettings } from '../../ui/model/records';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { ShellPage } from './shellPage';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

/** A fresh app whose workspace starts with the given settings. */
async function openWith(
  change: (settings: WorkspaceSettings) => void = () => {},
  options: Parameters<typeof newAppContext>[1] = {},
): Promise<ShellPage> {
  const context = await newAppContext(browser, options);
  const shell = await ShellPage.open(context);
  const settings = defaultWorkspaceSettings();
  change(settings);
  const { builderMessages: _, ...layoutFile } = settings;
  await shell.writeWorkspaceFile('.kavilo/layout.json', JSON.stringify(layoutFile, null, 2));
  await shell.reload();
  return shell;
}

describe('navigation', () => {
  it('hides graph and builder, and "Restore navigation" brings them back and expands the sidebar', async () => {
    const shell = await openWith((settings) => {
      settings.layout.hiddenNavigation = ['graph', 'builder'];
      settings.layout.sidebar.collapsed = true;
    });
    await expect.poll(() => shell.byId('sidebar').count()).toBe(0);
    await shell.byId('expand-sidebar').click();
    await shell.byId('sidebar').waitFor();
    expect(await shell.tabOrder()).toEqual(['thoughts', 'journal', 'calendar', 'tasks']);

    await shell.openSettings();
    await shell.byId('go-graph').click();
    await expect.poll(() => shell.byId('breadcrumb-view').textContent()).toBe('Graph');

    await shell.openSettings();
    await shell.byId('restore-navigation').click();
    await shell.settled();
    await shell.closeSettings();
    expect(await shell.tabOrder()).toEqual(['thoughts', 'graph', 'journal', 'calendar', 'tasks', 'builder']);
    expect((await shell.layoutFile()).layout).toMatchObject({
      hiddenNavigation: [],
      sidebar: { visible: true, collapsed: false },
    });
  });

  it('derives the tabs from the navigation order when no tab order is saved', async () => {
    const shell = await openWith((settings) => {
      settings.layout.navigation = ['graph', 'builder', 'thoughts'];
    });
    expect(await shell.tabOrder()).toEqual(['graph', 'thoughts', 'journal', 'calendar', 'tasks', 'builder']);
  });

  it('reorders tabs by dragging; a drop on itself saves nothing', async () => {
    const shell = await openWith();
    await shell.tab('journal').dragTo(shell.tab('journal'));
    await shell.settled();
    expect((await shell.layoutFile()).history).toEqual([]);

    await shell.tab('thoughts').dragTo(shell.tab('journal'));
    await shell.settled();
    expect(await shell.tabOrder()).toEqual(['graph', 'journal', 'thoughts', 'calendar', 'tasks', 'builder']);
    expect((await shell.layoutFile()).layout.tabOrder).toEqual([
      'graph',
      'journal',
      'thoughts',
      'calendar',
      'tasks',
    ]);

    await shell.byId('undo-layout').click();
    await shell.settled();
    expect(await shell.tabOrder()).toEqual(['thoughts', 'graph', 'journal', 'calendar', 'tasks', 'builder']);
  });
});

describe('panel widths', () => {
  it('resizes the sidebar with the keyboard, clamped to its limits', async () => {
    const shell = await openWith();
    const handle = shell.byId('resize-sidebar');
    await handle.focus();
    await shell.page.keyboard.press('End');
    await shell.settled();
    expect(await shell.sidebarWidth()).toBe(420);
    await shell.page.keyboard.press('ArrowRight');
    await shell.settled();
    expect((await shell.layoutFile()).layout).toMatchObject({ sidebar: { width: 420 } });
    await shell.page.keyboard.press('ArrowLeft');
    await shell.settled();
    expect((await shell.layoutFile()).layout).toMatchObject({ sidebar: { width: 410 } });
    expect(await handle.getAttribute('aria-valuenow')).toBe('410');
  });

  it('saves one width per pointer drag, and nothing for a cancelled drag', async () => {
    const shell = await openWith();
    const box = (await shell.byId('resize-sidebar').boundingBox())!;
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;

    await shell.page.mouse.move(x, y);
    await shell.page.mouse.down();
    await shell.page.mouse.move(x + 60, y);
    expect(await shell.sidebarWidth()).toBe(340);
    await shell.byId('resize-sidebar').dispatchEvent('pointercancel', { pointerId: 1, bubbles: true });
    expect(await shell.sidebarWidth()).toBe(280);
    await shell.page.mouse.up();
    await expect.poll(() => shell.byId('undo-layout').isDisabled()).toBe(true);

    await shell.page.mouse.move(x, y);
    await shell.page.mouse.down();
    await shell.page.mouse.move(x + 500, y, { steps: 5 });
    await shell.page.mouse.move(x + 1000, y, { steps: 5 });
    await shell.page.mouse.up();
    await shell.settled();
    expect((await shell.layoutFile()).layout).toMatchObject({ sidebar: { width: 420 } });
    expect((await shell.layoutFile()).history).toHaveLength(1);
  });
});

describe('appearance', () => {
  it('applies the dark theme, follows the system live, and recolours with a palette', async () => {
    const shell = await openWith();
    const theme = () => shell.page.evaluate(() => document.documentElement.dataset.theme);
    const background = () => shell.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(await theme()).toBe('light');

    await shell.page.emulateMedia({ colorScheme: 'dark' });
    await expect.poll(theme).toBe('dark');
    await shell.page.emulateMedia({ colorScheme: 'light' });
    await expect.poll(theme).toBe('light');

    await shell.openSettings();
    await shell.byId('theme-select').selectOption('dark');
    await expect.poll(theme).toBe('dark');
    expect(await background()).toBe('rgb(23, 28, 36)');
    await shell.byId('font-scale-select').selectOption('1.15');
    await expect
      .poll(() => shell.page.evaluate(() => document.documentElement.style.fontSize))
      .toBe('16.1px');
    await shell.byId('font-scale-select').selectOption('1');
    await shell.byId('density-select').selectOption('compact');
    await expect.poll(() => shell.byId('app-frame').getAttribute('class')).toContain('density-compact');
    await shell.byId('density-select').selectOption('comfortable');
    await shell.settled();
    await shell.closeSettings();
    await saveScreenshot(shell.page, 'shell-dark');

    await shell.openSettings();
    await shell.byId('palette-Sage').click();
    await shell.byId('apply-colors').click();
    await shell.settled();
    const brand = () => shell.page.evaluate(() => document.documentElement.style.getPropertyValue('--brand'));
    expect(await brand()).toBe('#496b59');
    expect((await shell.layoutFile()).layout).toMatchObject({
      appearance: { theme: 'dark', colors: { primary: '#496b59' } },
    });
    await shell.byId('default-palette').click();
    await shell.settled();
    expect(await brand()).toBe('');
    expect(await background()).toBe('rgb(23, 28, 36)');
  });
});

describe('narrow windows', () => {
  it('replaces the sidebar with the bottom bar and its thought library', async () => {
    const shell = await openWith(() => {}, { viewport: { width: 700, height: 860 } });
    await expect.poll(() => shell.byId('bottom-bar').isVisible()).toBe(true);
    expect(await shell.byId('sidebar').count()).toBe(0);
    expect(await shell.page.locator('[role="separator"]').count()).toBe(0);

    await shell.byId('bottom-new-thought').click();
    await shell.settled();
    await shell.byId('bottom-tab-thoughts').click();
    await shell.byId('thought-library').waitFor();
    await expect.poll(() => shell.byId('thought-library').locator('.library-row').count()).toBe(1);
    await shell.byId('library-search').fill('nothing like this');
    await expect.poll(() => shell.byId('thought-library').locator('.library-row').count()).toBe(0);
    await shell.byId('library-search').fill('untitled');
    await saveScreenshot(shell.page, 'shell-narrow');
    await shell.byId('bottom-tab-thoughts').click();
    await shell.byId('thought-library').waitFor({ state: 'detached' });

    // Wide enough for the sidebar, too narrow for the right panel.
    await shell.page.setViewportSize({ width: 1000, height: 860 });
    await shell.byId('sidebar').waitFor();
    expect(await shell.byId('right-panel').count()).toBe(0);
    await shell.page.setViewportSize({ width: 1380, height: 860 });
    await shell.byId('right-panel').waitFor();
  });
});

describe('refused and running saves', () => {
  it('shows a refused layout change translated, and saves nothing', async () => {
    const shell = await openWith((settings) => {
      settings.language = 'ru';
    });
    const outside = JSON.stringify({ ...(await shell.layoutFile()) });
    await shell.writeWorkspaceFile('.kavilo/layout.json', outside);
    await shell.byId('toggle-right-panel').click();
    await expect
      .poll(() => shell.byId('error-text').textContent())
      .toBe('Файлы изменены вне Kavilo. Перечитайте файлы перед сохранением.');
    expect(await shell.byId('save-status').textContent()).toBe('Требует внимания');
    expect((await shell.workspaceFiles())['.kavilo/layout.json']).toBe(outside);
    await shell.byId('dismiss-error').click();
    expect(await shell.byId('error-toast').count()).toBe(0);
  });

  it('disables or ignores the saving controls while a save runs', async () => {
    const shell = await openWith();
    // Hold every file write of the browser storage until the test lets go.
    await shell.page.evaluate(() => {
      const prototype = FileSystemWritableFileStream.prototype;
      const close = prototype.close;
      const held = new Promise<void>((resolve) => {
        (window as unknown as { letGo: () => void }).letGo = () => {
          prototype.close = close;
          resolve();
        };
      });
      prototype.close = async function (this: FileSystemWritableFileStream) {
        await held;
        return close.call(this);
      };
    });
    await shell.byId('toggle-right-panel').click();
    await expect.poll(() => shell.byId('save-status').textContent()).toBe('Saving…');
    for (const id of ['new-thought', 'create-first-thought', 'undo-layout', 'toggle-right-panel']) {
      expect(await shell.byId(id).isDisabled(), id).toBe(true);
    }
    expect(await shell.tab('graph').getAttribute('draggable')).toBe('false');
    await shell.byId('resize-sidebar').focus();
    await shell.page.keyboard.press('End');

    await shell.page.evaluate(() => (window as unknown as { letGo: () => void }).letGo());
    await shell.settled();
    expect(await shell.byId('error-toast').count()).toBe(0);
    expect((await shell.layoutFile()).layout).toMatchObject({
      sidebar: { width: 280 },
      rightPanel: { visible: false },
    });
    expect(shell.errors).toEqual([]);
  });
});
