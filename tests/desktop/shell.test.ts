// The real app on a new, empty workspace: the welcome screen creates the first thought, and the
// thought's file is on disk before the view shows it.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp } from './webdriver';

describe('desktop shell', () => {
  let workspace: string;
  let app: DesktopApp;

  beforeAll(async () => {
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-shell-'));
    app = await DesktopApp.start({ workspace });
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('creates the first thought from the welcome screen and writes its file', async () => {
    await app.waitForText('[data-testid="welcome"]', (text) => text.includes('Create your first thought'));
    expect(readdirSync(join(workspace, 'thoughts'))).toEqual([]);
    await app.screenshot('desktop-shell-welcome');

    await app.click('[data-testid="create-first-thought"]');
    await app.waitForText('[data-testid="thought-count"]', (text) => text.startsWith('1 thought'));
    const files = readdirSync(join(workspace, 'thoughts'));
    expect(files).toHaveLength(1);
    expect(files[0]).toMatch(/^[0-9a-f-]{36}\.md$/);
    expect(readFileSync(join(workspace, 'thoughts', files[0] as string), 'utf8')).toContain(
      'title: Untitled Thought',
    );
    expect(existsSync(join(workspace, '.kavilo', 'layout.json'))).toBe(true);
    expect(
      await app.execute<boolean>('return document.querySelector(\'[data-testid="welcome"]\') === null;'),
    ).toBe(true);
  });
});
