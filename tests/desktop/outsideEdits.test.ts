// The desktop app while another program edits the workspace folder: a note that is not open takes
// the new text at once with no prompt, an edited note asks before anything is decided ("Keep mine"
// backs the file's text up and writes the typed one; "Use the file's version" shows the file and
// keeps what was typed), a sync tool's burst of 500 files is taken in, and a reload keeps the open
// thought and the composer's draft. Prints how long the person waits for each.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { block, thought } from '../../ui/model/operations/testSupport';
import type { Thought } from '../../ui/model/records';
import { serializeThought } from '../../ui/model/thoughtFile';
import { DesktopApp } from './webdriver';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const alpha = thought(1, 'Alpha', { blocks: [block(11, 'alpha text')] });
const beta = thought(2, 'Beta', { blocks: [block(21, 'beta text')], updatedAt: '2026-01-05T00:00:00.000Z' });
const withBlock = (base: Thought, content: string, title = base.title): Thought => ({
  ...base,
  title,
  blocks: [{ ...base.blocks[0]!, content }],
});

describe('files edited by other programs while the desktop app is open', () => {
  let workspace: string;
  let app: DesktopApp;
  const file = (base: Thought) => join(workspace, 'thoughts', `${base.id}.md`);

  /** Writes files from another process at once, as an editor or a sync tool does. */
  function writeElsewhere(files: Record<string, string>): void {
    const writer = `const fs = require('node:fs');
      for (const [path, text] of Object.entries(JSON.parse(fs.readFileSync(0, 'utf8')))) fs.writeFileSync(path, text);`;
    execFileSync(process.execPath, ['-e', writer], { input: JSON.stringify(files) });
  }

  async function until<T>(script: string, accept: (value: T) => boolean, timeoutMs = 20_000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    let last: T | undefined;
    while (Date.now() < deadline) {
      last = await app.execute<T>(script);
      if (accept(last)) return last;
      await sleep(50);
    }
    throw new Error(`Timed out; last value ${JSON.stringify(last)}`);
  }

  const titles = `return [...document.querySelectorAll('[data-testid="thought-row"] button.thought-row-title')].map((b) => b.textContent);`;
  const openTitle = `return document.querySelector('[data-testid="thought-title"]')?.textContent ?? null;`;
  const blocks = `return [...document.querySelectorAll('[data-testid="block-card"] .block-markdown')].map((p) => p.textContent).join('\\n');`;
  const composer = `return document.querySelector('[data-testid="composer"]').value;`;
  const conflicts = `return document.querySelectorAll('[data-testid="outside-conflict"]').length;`;
  const prompts = `return document.querySelector('[data-testid="prompt-dialog"]') !== null;`;
  const saved = `return document.querySelector('[data-testid="save-status"]')?.textContent ?? '';`;
  const settled = () => until<string>(saved, (text) => text !== '' && !text.includes('…'));
  const backups = () => {
    const root = join(workspace, '.kavilo', 'backups');
    return readdirSync(root).flatMap((stamp) => {
      const folder = join(root, stamp, 'thoughts');
      return readdirSync(folder).map((name) => readFileSync(join(folder, name), 'utf8'));
    });
  };

  beforeAll(async () => {
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-desktop-outside-'));
    mkdirSync(join(workspace, 'thoughts'));
    writeFileSync(file(alpha), serializeThought(alpha));
    writeFileSync(file(beta), serializeThought(beta));
    app = await DesktopApp.start({ workspace });
    await until<string | null>(openTitle, (title) => title === 'Beta', 90_000);
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('takes a note that is not open in quietly and asks about the open one with typed text', async () => {
    await app.type('[data-testid="composer"]', 'typed in the app');
    const theirs = serializeThought(withBlock(beta, 'beta from the editor'));
    const started = Date.now();
    writeElsewhere({
      [file(alpha)]: serializeThought(withBlock(alpha, 'alpha from the editor', 'Alpha edited elsewhere')),
      [file(beta)]: theirs,
    });
    await until<string[]>(titles, (list) => list.includes('Alpha edited elsewhere'));
    console.log(`outside edit shown after ${Date.now() - started} ms`);
    expect(await app.execute<boolean>(prompts)).toBe(false);
    expect(await app.execute<string | null>(openTitle)).toBe('Beta');
    await until<number>(conflicts, (count) => count === 1);
    // The open note still shows what the app had, and the typed text is untouched.
    expect(await app.execute<string>(blocks)).toContain('beta text');
    expect(await app.execute<string>(composer)).toBe('typed in the app');

    // Sending offers the same two choices; nothing is written meanwhile.
    await app.click('button[aria-label="Send thought"]');
    await sleep(300);
    expect(await app.execute<number>(conflicts)).toBe(1);
    expect(readFileSync(file(beta), 'utf8')).toBe(theirs);

    await app.click('[data-testid="keep-mine"]');
    await until<number>(conflicts, (count) => count === 0);
    await settled();
    await until<string>(composer, (text) => text === '');
    const onDisk = readFileSync(file(beta), 'utf8');
    expect(onDisk).toContain('typed in the app');
    expect(onDisk).toContain('beta text');
    expect(backups()).toContain(theirs);
  });

  it("shows the file's version on request and keeps the typed text", async () => {
    await app.type('[data-testid="composer"]', 'second draft');
    const theirs = serializeThought(withBlock(beta, 'beta rewritten by sync'));
    writeElsewhere({ [file(beta)]: theirs });
    await until<number>(conflicts, (count) => count === 1);

    await app.click('[data-testid="use-file-version"]');
    await until<string>(blocks, (text) => text.includes('beta rewritten by sync'));
    expect(await app.execute<number>(conflicts)).toBe(0);
    expect(await app.execute<string>(composer)).toBe('second draft');
    expect(readFileSync(file(beta), 'utf8')).toBe(theirs);
  });

  it('takes in a burst of 500 files from a sync tool once and stays responsive', async () => {
    const burst: Record<string, string> = {};
    for (let n = 100; n < 600; n += 1) {
      const note = thought(n, `Synced ${n}`, { blocks: [block(n + 1000, `note ${n}`)] });
      burst[file(note)] = serializeThought(note);
    }
    const started = Date.now();
    writeElsewhere(burst);
    const written = Date.now();
    let slowest = 0;
    await until<string>(
      `return document.querySelector('[data-testid="thought-count"]').textContent;`,
      (text) => text.startsWith('502 '),
      30_000,
    );
    const shown = Date.now();
    for (let i = 0; i < 5; i += 1) {
      const asked = Date.now();
      await app.execute<number>('return 1;');
      slowest = Math.max(slowest, Date.now() - asked);
    }
    console.log(
      `500 files written in ${written - started} ms, shown ${shown - written} ms later; ` +
        `slowest page answer afterwards ${slowest} ms`,
    );
    expect(await app.execute<string | null>(openTitle)).toBe('Beta');
    expect(await app.execute<string>(composer)).toBe('second draft');
  });

  it('reloads the files keeping the open thought and the composer draft', async () => {
    await app.click('[data-testid="topbar-settings"]');
    await app.click('[data-testid="reload-files"]');
    await settled();
    await app.click('[data-testid="close-settings"]');
    expect(await app.execute<string | null>(openTitle)).toBe('Beta');
    expect(await app.execute<string>(composer)).toBe('second draft');
  });
});
