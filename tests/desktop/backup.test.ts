// "Export backup" in the real app: the archive the page offers lands in the Downloads folder.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync, strFromU8 } from 'fflate';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp } from './webdriver';

describe('desktop backup export', () => {
  let home: string;
  let downloads: string;
  let app: DesktopApp;

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), 'kavilo-backup-'));
    downloads = join(home, 'Downloads');
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    app = await DesktopApp.start({
      workspace: join(home, 'ws'),
      env: { XDG_CONFIG_HOME: join(home, 'config') },
    });
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  async function exportOnce(): Promise<string[]> {
    const before = readdirSync(downloads, { withFileTypes: false }).length;
    await app.click('[data-testid="export-backup"]');
    for (let i = 0; i < 100; i++) {
      const names = readdirSync(downloads).filter((n) => n.endsWith('.zip'));
      if (names.length > before) return names.sort();
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error('no archive appeared in the Downloads folder');
  }

  /** Waits for a toast that tells where `name` went, and returns its text. */
  async function toastFor(name: string): Promise<string> {
    const expected = `Backup saved to ${join(downloads, name)}`;
    for (let i = 0; i < 100; i++) {
      const texts = await app.execute<string[]>(
        `return [...document.querySelectorAll('[data-testid="info-toast"]')].map((toast) => toast.textContent ?? '');`,
      );
      const found = texts.find((text) => text.includes(expected));
      if (found !== undefined) return found;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`no toast says "${expected}"`);
  }

  it('saves the archive of every workspace file to Downloads without overwriting, and says where', async () => {
    await app.waitForText('[data-testid="welcome"]', (text) => text.length > 0);
    await app.click('[data-testid="create-first-thought"]');
    await app.waitForText('[data-testid="thought-count"]', (text) => text.startsWith('1 thought'));
    await app.click('[data-testid="topbar-settings"]');
    mkdirSync(downloads, { recursive: true });

    const first = await exportOnce();
    expect(first).toHaveLength(1);
    await toastFor(first[0] as string);
    const entries = unzipSync(new Uint8Array(readFileSync(join(downloads, first[0] as string))));
    const thought = Object.keys(entries).find((name) => name.startsWith('thoughts/'));
    expect(thought).toBeDefined();
    expect(strFromU8(entries[thought as string] as Uint8Array)).toContain('title: Untitled Thought');

    const second = await exportOnce();
    expect(second).toHaveLength(2);
    const renamed = (first[0] as string).replace(/\.zip$/, ' (2).zip');
    expect(second).toContain(renamed);
    // The toast names the file as saved, not as offered.
    await toastFor(renamed);
    await app.screenshot('desktop-backup-toast');
  });
});
