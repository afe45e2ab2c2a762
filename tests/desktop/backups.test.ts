// The Backups place in the real app: three saves of a thought give three earlier versions; the
// first restored lands in the file and is itself listed; a deleted thought comes back. Saves are
// made through the host's own commit (invoke mode), exactly as the page sends them.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { invokeIn } from '../integration/hostInvoke';
import { thought } from '../../ui/model/operations/testSupport';
import { serializeThought } from '../../ui/model/thoughtFile';
import { DesktopApp } from './webdriver';

describe('desktop backups', () => {
  let home: string;
  let workspace: string;
  let app: DesktopApp;
  const plans = thought(1, 'Plans');
  const gone = thought(2, 'Gone for now');
  const plansPath = `thoughts/${plans.id}.md`;
  const gonePath = `thoughts/${gone.id}.md`;
  const version = (n: number) => serializeThought({ ...plans, title: n === 0 ? 'Plans' : `Plans v${n}` });

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), 'kavilo-backups-'));
    workspace = join(home, 'ws');
    const invoke = invokeIn(workspace);
    await invoke('commit_files', {
      changes: [
        { path: plansPath, content: version(0), expected: null },
        { path: gonePath, content: serializeThought(gone), expected: null },
      ],
    });
    for (let n = 1; n <= 3; n++) {
      await invoke('commit_files', {
        changes: [{ path: plansPath, content: version(n), expected: version(n - 1) }],
      });
      // Stamps are nanoseconds: keep the saves apart on any clock.
      await new Promise((r) => setTimeout(r, 5));
    }
    await invoke('commit_files', {
      changes: [{ path: gonePath, content: null, expected: serializeThought(gone) }],
    });
    app = await DesktopApp.start({ workspace });
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  const rows = () =>
    app.execute<number>('return document.querySelectorAll(\'[data-testid="backup-row"]\').length');

  it('lists three versions of an edited thought and restores the first', async () => {
    await app.waitForText('[data-testid="thought-title"]', (text) => text === 'Plans v3');
    await app.click('[data-testid="earlier-versions"]');
    await app.waitForText('[data-testid="backups-list"]', (text) => text.includes(plansPath));
    expect(await rows()).toBe(3);
    await app.screenshot('backups-list');
    // Newest first: the last row holds the first text.
    await app.execute(
      'const files = document.querySelectorAll(\'[data-testid="backup-file"]\'); files[files.length - 1].click();',
    );
    await app.waitForText('[data-testid="version-current"]', (text) => text.includes('Plans v3'));
    expect(await app.text('[data-testid="version-earlier"]')).toContain('title: Plans');
    await app.screenshot('backups-version');
    await app.click('[data-testid="restore-version"]');
    await app.waitForText('[data-testid="backups-status"]', (text) => text.startsWith('Restored'));
    expect(readFileSync(join(workspace, plansPath), 'utf8')).toBe(version(0));
    await app.waitForText('[data-testid="backups-list"]', () => true);
    // The restore replaced "Plans v3", which is now a version of its own.
    for (let i = 0; i < 50 && (await rows()) < 4; i++) await new Promise((r) => setTimeout(r, 100));
    expect(await rows()).toBe(4);
  });

  it('brings a deleted thought back', async () => {
    await app.execute(
      'const field = document.querySelector(\'[data-testid="backups-filter"]\');' +
        "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;" +
        `set.call(field, ${JSON.stringify(gonePath)}); field.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
    await app.waitForText('[data-testid="backups-list"]', (text) => text.includes('deleted'));
    expect(await rows()).toBe(1);
    await app.click('[data-testid="backup-file"]');
    await app.waitForText('[data-testid="version-compare"]', (text) => text.includes('Gone for now'));
    await app.click('[data-testid="restore-version"]');
    await app.waitForText('[data-testid="backups-status"]', (text) => text.startsWith('Restored'));
    expect(existsSync(join(workspace, gonePath))).toBe(true);
    expect(readFileSync(join(workspace, gonePath), 'utf8')).toBe(serializeThought(gone));
  });

  it('speaks Russian when the workspace does', async () => {
    await app.click('[data-testid="close-backups"]');
    // The language is the workspace's: switch it through the settings selector.
    await app.click('[data-testid="topbar-settings"]');
    await app.execute(
      "const select = [...document.querySelectorAll('select')].find((s) => [...s.options].some((o) => o.value === 'ru'));" +
        "const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;" +
        "set.call(select, 'ru'); select.dispatchEvent(new Event('change', { bubbles: true }));",
    );
    await app.click('[data-testid="open-backups"]');
    await app.waitForText('[data-testid="backups-dialog"]', (text) => text.includes('Резервные копии'));
    await app.screenshot('backups-ru');
  });
});
