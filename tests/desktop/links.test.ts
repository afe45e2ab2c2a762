import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp } from './webdriver';

// The desktop's default handlers for web and mail addresses are replaced by a script that writes
// down what it was asked to open, so the test sees exactly what the host handed over, and the
// display setting it was started with.
function fakeDesktopHandlers(home: string, log: string): Record<string, string> {
  const data = join(home, 'data');
  const config = join(home, 'config');
  mkdirSync(join(data, 'applications'), { recursive: true });
  mkdirSync(config, { recursive: true });
  const script = join(home, 'open.sh');
  writeFileSync(
    script,
    `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\nprintf '%s\\n' "\${GDK_GL-(unset)}" >> '${log}.gl'\n`,
    { mode: 0o755 },
  );
  writeFileSync(
    join(data, 'applications', 'kavilo-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Opener\nExec=${script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;\n`,
  );
  const handlers = ['https', 'http', 'mailto', 'ftp'].map(
    (s) => `x-scheme-handler/${s}=kavilo-test-opener.desktop`,
  );
  writeFileSync(join(config, 'mimeapps.list'), `[Default Applications]\n${handlers.join('\n')}\n`);
  return { XDG_DATA_HOME: data, XDG_CONFIG_HOME: config };
}

describe('link opener', () => {
  let home: string;
  let log: string;
  let app: DesktopApp;

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), 'kavilo-links-'));
    log = join(home, 'opened.txt');
    // Without compositing, the app tells GTK to leave OpenGL alone while its window starts.
    app = await DesktopApp.start({
      workspace: join(home, 'ws'),
      env: { ...fakeDesktopHandlers(home, log), KAVILO_COMPOSITING: 'off' },
    });
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  const opened = () => (existsSync(log) ? readFileSync(log, 'utf8').trim().split('\n') : []);

  async function addLink(id: string, href: string, target: string): Promise<void> {
    await app.execute(`
      const a = document.createElement('a');
      a.id = ${JSON.stringify(id)};
      a.href = ${JSON.stringify(href)};
      a.target = ${JSON.stringify(target)};
      a.textContent = ${JSON.stringify(id)};
      a.style.display = 'block';
      document.body.prepend(a);`);
  }

  async function waitForOpened(count: number): Promise<string[]> {
    for (let i = 0; i < 50 && opened().length < count; i++) await new Promise((r) => setTimeout(r, 100));
    return opened();
  }

  it('hands new-window web links to the system handler and keeps the page', async () => {
    await addLink('web', 'https://example.org/page?q=1', '_blank');
    await app.click('#web');
    expect(await waitForOpened(1)).toEqual(['https://example.org/page?q=1']);
    expect(await app.execute<string>('return location.href')).toBe('kavilo://app/index.html');
    // A browser it starts chooses for itself.
    expect(readFileSync(`${log}.gl`, 'utf8')).toBe('(unset)\n');
  });

  it('leaves other schemes and same-window links to the web view, which stays on the app', async () => {
    await addLink('ftp', 'ftp://example.org/file', '_blank');
    await addLink('same', 'https://example.org/same', '');
    await app.click('#ftp');
    await app.click('#same');
    await new Promise((r) => setTimeout(r, 500));
    expect(opened()).toEqual(['https://example.org/page?q=1']);
    expect(await app.execute<string>('return location.href')).toBe('kavilo://app/index.html');
  });
});
