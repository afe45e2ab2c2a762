import {
  mkdtempSync,
  readFileSync,
  renameSync,
  rmSync,
  symlinkSync,
  unlinkSync,
  writeFileSync,
  mkdirSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp } from './webdriver';

describe('desktop app', () => {
  let workspace: string;
  let app: DesktopApp;

  beforeAll(async () => {
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-desktop-'));
    mkdirSync(join(workspace, 'thoughts'));
    writeFileSync(join(workspace, 'thoughts', 'first.md'), '# First\n');
    writeFileSync(join(workspace, 'thoughts', 'second.md'), '---\ntitle: [Second\n---\n');
    app = await DesktopApp.start({ workspace });
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('shows what it read through the bridge', async () => {
    // A Markdown note opens as a thought; a file whose frontmatter is not YAML is reported and left alone.
    const warning = await app.waitForText('[data-testid="warning-message"]', (t) => t.includes('second.md'));
    expect(warning).toBe('Could not read thoughts/second.md. Original file preserved.');
    expect(await app.text('[data-testid="warning-reason"]')).toBe('The frontmatter is not valid YAML');
    expect(await app.waitForText('[data-testid="thought-title"]', (t) => t !== '')).toBe('First');
    await app.click('[data-testid="topbar-settings"]');
    expect(await app.waitForText('[data-testid="location"]', (t) => t !== '')).toBe(workspace);
    await app.screenshot('desktop-smoke');
    await app.click('[data-testid="close-settings"]');
  });

  it('rejects unknown commands and bad arguments with the host message as a string', async () => {
    const outcome = await app.execute<string[]>(`
      const settle = (p) => p.then((v) => 'resolved ' + JSON.stringify(v), (e) => typeof e + ' ' + e);
      return Promise.all([
        settle(window.__kaviloHost.invoke('no_such_command')),
        settle(window.__kaviloHost.invoke('commit_files', { changes: 'nope' })),
        settle(window.__kaviloHost.invoke('commit_files', { changes: [] })),
        settle(window.__kaviloHost.openUrl('file:///etc/passwd')),
      ]);`);
    expect(outcome).toEqual([
      'string Unknown command: no_such_command',
      'string Argument changes of commit_files must be an array of file changes with path, content and expected',
      'resolved null',
      'string Only web, mail and phone addresses can be opened',
    ]);
  });

  it('runs the page under its content security policy', async () => {
    const violations = await app.execute<string[]>(`
      const seen = [];
      document.addEventListener('securitypolicyviolation', (e) => seen.push(e.violatedDirective));
      try { new Function('return 1')(); } catch { seen.push('eval refused'); }
      await fetch('http://127.0.0.1:9/elsewhere').catch(() => {});
      await new Promise((r) => setTimeout(r, 200));
      return seen;`);
    expect(violations).toContain('eval refused');
    expect(violations).toContain('connect-src');
  });

  it('keeps the page on its own origin', async () => {
    const where = await app.execute<string>(`
      window.location.href = 'https://example.org/';
      await new Promise((r) => setTimeout(r, 500));
      window.open('https://example.org/', '_blank');
      return window.location.href;`);
    expect(where).toBe('kavilo://app/index.html');
  });
});

// The listing is streamed while the files are read; a workspace whose folders cannot be listed
// still answers with the host's sentence, and opens once the folder is put right.
describe('desktop app on a workspace it cannot list', () => {
  let workspace: string;
  let app: DesktopApp;

  beforeAll(async () => {
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-desktop-unlisted-'));
    mkdirSync(join(workspace, 'elsewhere'));
    writeFileSync(join(workspace, 'elsewhere', 'kept.md'), '# Kept\n');
    symlinkSync(join(workspace, 'elsewhere'), join(workspace, 'thoughts'));
    app = await DesktopApp.start({ workspace });
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('says why, leaves the folder alone, and opens on retry once it is a folder', async () => {
    expect(await app.waitForText('[data-testid="loading-screen"] [role="alert"]', (t) => t !== '')).toBe(
      'Cannot open local workspace. Check folder access and available disk space.',
    );
    expect(
      await app.execute<string>(
        `return window.__kaviloHost.invoke('read_workspace', { skipped: true }).then(() => 'listed', (e) => typeof e + ' ' + e);`,
      ),
    ).toBe('string Symbolic links are not supported in workspace storage');
    expect(readFileSync(join(workspace, 'elsewhere', 'kept.md'), 'utf8')).toBe('# Kept\n');

    unlinkSync(join(workspace, 'thoughts'));
    renameSync(join(workspace, 'elsewhere'), join(workspace, 'thoughts'));
    await app.click('[data-testid="retry-load"]');
    expect(await app.waitForText('[data-testid="thought-title"]', (t) => t !== '')).toBe('Kept');
  });
});
