// Page object for the application shell in browser mode: stable test ids, and direct access to
// the workspace files in the browser's origin-private storage, where browser mode keeps them.
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { openApp } from './harness';

export class ShellPage {
  private constructor(
    readonly page: Page,
    readonly errors: string[],
  ) {}

  /** Opens the app in `context` and waits until the workspace is open. */
  static async open(context: BrowserContext): Promise<ShellPage> {
    const { page, errors } = await openApp(context);
    const shell = new ShellPage(page, errors);
    await shell.byId('app-frame').waitFor();
    return shell;
  }

  byId(id: string): Locator {
    return this.page.getByTestId(id);
  }

  tab(view: string): Locator {
    return this.byId(`tab-${view}`);
  }

  /** The views of the sidebar's tab bar, in order, builder entry included. */
  async tabOrder(): Promise<string[]> {
    const ids = await this.byId('sidebar-tabs')
      .locator('[data-testid^="tab-"]')
      .evaluateAll((tabs) => tabs.map((tab) => tab.getAttribute('data-testid') ?? ''));
    return ids.map((id) => id.replace(/^tab-/, ''));
  }

  async openSettings(): Promise<void> {
    await this.byId('topbar-settings').click();
    await this.byId('settings-dialog').waitFor();
  }

  async closeSettings(): Promise<void> {
    await this.byId('close-settings').click();
    await this.byId('settings-dialog').waitFor({ state: 'detached' });
  }

  /** Waits until no save is running. */
  async settled(): Promise<void> {
    await this.page.waitForFunction(() => {
      const status = document.querySelector('[data-testid="save-status"]');
      return status !== null && !status.textContent?.includes('…');
    });
  }

  /** What has the keyboard focus: its test id, the thought of a list row, its tag and text. */
  async focused(): Promise<{ testId: string | null; row: string | null; tag: string; text: string }> {
    return this.page.evaluate(() => {
      const element = document.activeElement as HTMLElement | null;
      return {
        testId: element?.getAttribute('data-testid') ?? null,
        row: element?.getAttribute('data-row-title') ?? null,
        tag: element?.tagName.toLowerCase() ?? '',
        text: (element?.getAttribute('aria-label') ?? element?.textContent ?? '').trim(),
      };
    });
  }

  /** Takes the focus away from whatever has it, so the next Tab starts from the top. */
  async blur(): Promise<void> {
    await this.page.evaluate(() => {
      // Focusing the body (briefly focusable) moves the browser's Tab starting point there too.
      document.body.tabIndex = -1;
      document.body.focus();
      document.body.removeAttribute('tabindex');
    });
  }

  /** The element's box on screen, for checks that one thing does not cover another. */
  async box(id: string): Promise<{ x: number; y: number; width: number; height: number }> {
    const box = await this.byId(id).boundingBox();
    if (!box) throw new Error(`${id} is not on screen.`);
    return box;
  }

  async sidebarWidth(): Promise<number> {
    return this.byId('sidebar').evaluate((element) => element.getBoundingClientRect().width);
  }

  /** Every file of the browser-mode workspace, path to text. */
  async workspaceFiles(): Promise<Record<string, string>> {
    return this.page.evaluate(async () => {
      const top = await navigator.storage.getDirectory();
      const root = await top.getDirectoryHandle('KaviloWorkspace', { create: true });
      const files: Record<string, string> = {};
      for (const folderName of ['thoughts', 'journal', 'tasks', '.kavilo']) {
        const folder = await root.getDirectoryHandle(folderName, { create: true });
        // The DOM typings lack the async iterator of folder handles.
        const entries = (folder as unknown as { values(): AsyncIterable<FileSystemHandle> }).values();
        for await (const entry of entries) {
          if (entry.kind === 'file') {
            files[`${folderName}/${entry.name}`] = await (
              await (entry as FileSystemFileHandle).getFile()
            ).text();
          }
        }
      }
      return files;
    });
  }

  /** Writes a workspace file behind the app's back, as another program would. */
  async writeWorkspaceFile(path: string, text: string): Promise<void> {
    await this.page.evaluate(
      async ([filePath, content]) => {
        const [folderName, name] = filePath.split('/') as [string, string];
        const top = await navigator.storage.getDirectory();
        const root = await top.getDirectoryHandle('KaviloWorkspace', { create: true });
        const folder = await root.getDirectoryHandle(folderName, { create: true });
        const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
        await writable.write(content);
        await writable.close();
      },
      [path, text] as const,
    );
  }

  async layoutFile(): Promise<Record<string, unknown> & { layout: Record<string, unknown> }> {
    const text = (await this.workspaceFiles())['.kavilo/layout.json'];
    if (text === undefined) throw new Error('The workspace has no layout file yet.');
    return JSON.parse(text) as Record<string, unknown> & { layout: Record<string, unknown> };
  }

  async reload(): Promise<void> {
    await this.page.reload();
    await this.byId('app-frame').waitFor();
  }
}
