// The desktop app over a folder of notes written by other tools, with a link beside them: every
// readable note opens, the rest are named with their reasons, saves that do not touch a note
// leave its file byte for byte, and a note changed in the app keeps its own keys and line breaks.
import { mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import matter from 'gray-matter';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { foreignNoteBytes, opensAs, unreadable } from '../fixtures/foreignNotes';
import { DesktopApp } from './webdriver';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('notes from other tools in the desktop app', () => {
  let workspace: string;
  let app: DesktopApp;
  const notes = foreignNoteBytes();

  async function until<T>(script: string, accept: (value: T) => boolean, timeoutMs = 20_000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    let last: T | undefined;
    while (Date.now() < deadline) {
      last = await app.execute<T>(script);
      if (accept(last)) return last;
      await sleep(100);
    }
    throw new Error(`Timed out; last value ${JSON.stringify(last)}`);
  }

  const saved = `return document.querySelector('[data-testid="save-status"]')?.textContent ?? '';`;
  const settled = () => until<string>(saved, (text) => text !== '' && !text.includes('…'));

  beforeAll(async () => {
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-desktop-foreign-'));
    mkdirSync(join(workspace, 'thoughts'));
    for (const [name, bytes] of Object.entries(notes))
      writeFileSync(join(workspace, 'thoughts', name), bytes);
    writeFileSync(join(workspace, 'elsewhere.md'), '# Outside\n');
    symlinkSync(join(workspace, 'elsewhere.md'), join(workspace, 'thoughts', 'linked.md'));
    app = await DesktopApp.start({ workspace });
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('opens every readable note and names the files it left out with their reasons', async () => {
    await app.waitForText('[data-testid="warning-banner"]', (text) => text.includes('linked.md'));
    const titles = await until<string[]>(
      `return [...document.querySelectorAll('[data-testid="thought-row"] button')].map((b) => b.textContent);`,
      (list) => list.length >= opensAs.length,
    );
    for (const note of opensAs) expect(titles).toContain(note.title);
    const rows = await app.execute<[string, string][]>(
      `return [...document.querySelectorAll('[data-testid="warning"]')].map((row) => [
        row.getAttribute('data-path'),
        row.querySelector('[data-testid="warning-reason"]').textContent,
      ]);`,
    );
    expect(rows).toEqual(
      [
        ...Object.entries(unreadable).map(([file, reason]) => [`thoughts/${file}`, reason]),
        ['thoughts/linked.md', 'Symbolic links are not supported in workspace storage'],
      ].sort(([a], [b]) => (a! < b! ? -1 : 1)),
    );
    await app.screenshot('desktop-foreign-notes');
  });

  it('leaves every note byte for byte when toggling the right panel saves the layout', async () => {
    await app.click('[data-testid="toggle-right-panel"]');
    await settled();
    await app.click('[data-testid="toggle-right-panel"]');
    await settled();
    expect(
      JSON.parse(readFileSync(join(workspace, '.kavilo', 'layout.json'), 'utf8')).layout.rightPanel.visible,
    ).toBe(true);
    for (const [name, bytes] of Object.entries(notes)) {
      expect(readFileSync(join(workspace, 'thoughts', name))).toEqual(bytes);
    }
    expect(readFileSync(join(workspace, 'elsewhere.md'), 'utf8')).toBe('# Outside\n');
  });

  it('writes a note changed in the app in the thought format, keeping its own keys and CR LF', async () => {
    const title = `return document.querySelector('[data-testid="thought-title"]')?.textContent ?? null;`;
    await app.execute(
      `[...document.querySelectorAll('[data-testid="thought-row"] button')]
        .find((button) => button.textContent === 'Windows line breaks').click();`,
    );
    await until<string | null>(title, (text) => text === 'Windows line breaks');
    const blocks = `return document.querySelectorAll('[data-testid="block-card"]').length;`;
    const before = await app.execute<number>(blocks);
    await app.type('[data-testid="composer"]', 'Written in the app');
    await app.click('button[aria-label="Send thought"]');
    await until<number>(blocks, (count) => count === before + 1);
    await settled();

    const written = readFileSync(join(workspace, 'thoughts', 'crlf.md'), 'utf8');
    expect(written.replaceAll('\r\n', '')).not.toContain('\n');
    expect(written).toContain('<!-- kavilo:block ');
    const { data, content } = matter(written);
    expect(data).toMatchObject({ title: 'Windows line breaks', tags: [] });
    expect((data.date as Date).toISOString()).toBe('2023-12-24T00:00:00.000Z');
    expect(content).toContain('Written in the app');
    for (const [name, bytes] of Object.entries(notes)) {
      if (name !== 'crlf.md') expect(readFileSync(join(workspace, 'thoughts', name))).toEqual(bytes);
    }
  });
});
