// The browser adapters against Chromium's real origin-private storage and database, inside the
// built page under its content security policy. The adapters are bundled for the page here.
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type * as Storage from '../../ui/model/storage';
import { launchBrowser, newAppContext, openApp } from './harness';

/** What the bundled script defines in the page. */
interface PageGlobals {
  KaviloStorage: typeof Storage;
}

const adapterEntry = fileURLToPath(new URL('../../ui/model/storage/index.ts', import.meta.url));

/** The adapters as one classic script that defines `KaviloStorage`. */
async function bundleAdapter(): Promise<string> {
  const output = await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      lib: { entry: adapterEntry, formats: ['iife'], name: 'KaviloStorage' },
    },
  });
  const results = Array.isArray(output) ? output : [output];
  for (const result of results) {
    if ('output' in result) return result.output[0].code;
  }
  throw new Error('The adapter bundle produced no code');
}

describe('FolderFileBackend in the browser', () => {
  let browser: Browser;
  let page: Page;
  let adapter: string;

  beforeAll(async () => {
    [browser, adapter] = await Promise.all([launchBrowser(), bundleAdapter()]);
    page = (await openApp(await newAppContext(browser))).page;
    await page.evaluate(adapter);
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('lists only workspace files, and describes where it keeps them', async () => {
    const outcome = await page.evaluate(async () => {
      const { FolderFileBackend } = (window as unknown as PageGlobals).KaviloStorage;
      const top = await navigator.storage.getDirectory();
      const picked = await top.getDirectoryHandle('listed', { create: true });
      const put = async (folder: string, name: string, text: string) => {
        const handle = await (
          await picked.getDirectoryHandle(folder, { create: true })
        ).getFileHandle(name, { create: true });
        const stream = await handle.createWritable();
        await stream.write(text);
        await stream.close();
      };
      await put('thoughts', 'a.md', 'A');
      await put('thoughts', 'notes.txt', 'not a thought');
      await (await picked.getDirectoryHandle('thoughts')).getDirectoryHandle('folder.md', { create: true });
      await put('tasks', '2025-03-01.json', '[]');
      await put('tasks', 'todo.json', '[]');
      await put('.kavilo', 'layout.json', '{}');
      await put('.kavilo', 'ai-config.json', '{"apiKey":"secret"}');
      const backend = new FolderFileBackend(picked as never);
      return {
        listed: await backend.list(),
        location: await backend.location(),
        privateLocation: await new FolderFileBackend().location(),
      };
    });
    expect(outcome).toEqual({
      listed: { 'thoughts/a.md': 'A', 'tasks/2025-03-01.json': '[]', '.kavilo/layout.json': '{}' },
      location: 'Local folder - listed',
      privateLocation: 'Browser storage - export a backup in Settings',
    });
  });

  it('refuses a batch before any write when another writer changed a file', async () => {
    const outcome = await page.evaluate(async () => {
      const { FolderFileBackend } = (window as unknown as PageGlobals).KaviloStorage;
      const backend = new FolderFileBackend();
      await backend.commit([
        { path: 'thoughts/one.md', content: 'one', expected: null },
        { path: 'journal/2025-03-01.md', content: 'day', expected: null },
      ]);
      // Another tab writes the same file through its own handle.
      const other = await (
        await (await navigator.storage.getDirectory()).getDirectoryHandle('KaviloWorkspace')
      ).getDirectoryHandle('thoughts');
      const stream = await (await other.getFileHandle('one.md')).createWritable();
      await stream.write('changed elsewhere');
      await stream.close();
      let failure = '';
      try {
        await backend.commit([
          { path: 'thoughts/two.md', content: 'two', expected: null },
          { path: 'journal/2025-03-01.md', content: 'day, edited', expected: 'day' },
          { path: 'thoughts/one.md', content: 'mine', expected: 'one' },
        ]);
      } catch (error) {
        failure = (error as Error).message;
      }
      return { failure, after: await backend.list() };
    });
    expect(outcome).toEqual({
      failure: 'Files changed outside Kavilo. Reload the workspace before saving.',
      after: { 'thoughts/one.md': 'changed elsewhere', 'journal/2025-03-01.md': 'day' },
    });
  });

  it('writes back what it had changed when a later write fails', async () => {
    const outcome = await page.evaluate(async () => {
      const { FolderFileBackend } = (window as unknown as PageGlobals).KaviloStorage;
      const top = await navigator.storage.getDirectory();
      const backend = new FolderFileBackend(
        (await top.getDirectoryHandle('undo', { create: true })) as never,
      );
      await backend.commit([{ path: 'thoughts/kept.md', content: 'before', expected: null }]);
      let failure = '';
      try {
        // Deleting a file that is not there passes the check (absent, as expected) and then fails.
        await backend.commit([
          { path: 'thoughts/created.md', content: 'new', expected: null },
          { path: 'thoughts/kept.md', content: 'after', expected: 'before' },
          { path: 'thoughts/missing.md', content: null, expected: null },
        ]);
      } catch (error) {
        failure = (error as Error).name;
      }
      return { failure, after: await backend.list() };
    });
    expect(outcome).toEqual({ failure: 'NotFoundError', after: { 'thoughts/kept.md': 'before' } });
  });

  it('keeps the browser database adapter to the allowlist and refuses a stale batch as a whole', async () => {
    const outcome = await page.evaluate(async () => {
      const { IndexedDbFileBackend } = (window as unknown as PageGlobals).KaviloStorage;
      const backend = new IndexedDbFileBackend();
      const failure = (action: Promise<unknown>) =>
        action.then(
          () => 'succeeded',
          (error: Error) => error.message,
        );
      await backend.commit([
        { path: 'thoughts/a.md', content: 'A', expected: null },
        { path: '.kavilo/layout.json', content: '{}', expected: null },
      ]);
      const outsider = failure(
        backend.commit([{ path: '.kavilo/ai-config.json', content: '{}', expected: null }]),
      );
      const twice = failure(
        backend.commit([
          { path: 'thoughts/b.md', content: 'B', expected: null },
          { path: 'thoughts/b.md', content: 'B', expected: null },
        ]),
      );
      const stale = failure(
        backend.commit([
          { path: 'thoughts/c.md', content: 'C', expected: null },
          { path: 'thoughts/a.md', content: 'A2', expected: 'not what is stored' },
        ]),
      );
      const removed = failure(
        backend.commit([{ path: '.kavilo/layout.json', content: null, expected: '{}' }]),
      );
      return {
        outsider: await outsider,
        twice: await twice,
        stale: await stale,
        removed: await removed,
        listed: await backend.list(),
        location: await backend.location(),
      };
    });
    expect(outcome).toEqual({
      outsider: 'Invalid workspace path',
      twice: 'Invalid workspace path',
      stale: 'Files changed outside Kavilo. Reload the workspace before saving.',
      removed: 'succeeded',
      listed: { 'thoughts/a.md': 'A' },
      location: 'Browser storage - export a backup in Settings',
    });
  });
});
