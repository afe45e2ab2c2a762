import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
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
    writeFileSync(join(workspace, 'thoughts', 'second.md'), '# Second\n');
    app = await DesktopApp.start({ workspace });
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('shows what it read through the bridge', async () => {
    // Neither file is a thought file: both are read, reported, and left alone.
    const warnings = await app.waitForText('[data-testid="warning-banner"]', (t) => t.includes('second.md'));
    expect(warnings).toBe(
      'Could not read thoughts/first.md. Original file preserved. Could not read thoughts/second.md. Original file preserved.',
    );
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
