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

  it('names files it cannot read, keeps a byte order mark, and never writes over what it left out', async () => {
    const outcome = await page.evaluate(async () => {
      const { FolderFileBackend } = (window as unknown as PageGlobals).KaviloStorage;
      const top = await navigator.storage.getDirectory();
      const picked = await top.getDirectoryHandle('unreadable', { create: true });
      const thoughts = await picked.getDirectoryHandle('thoughts', { create: true });
      const put = async (name: string, bytes: number[]) => {
        const stream = await (await thoughts.getFileHandle(name, { create: true })).createWritable();
        await stream.write(new Uint8Array(bytes));
        await stream.close();
      };
      await put('bom.md', [0xef, 0xbb, 0xbf, 0x41]);
      await put('old.md', [0x63, 0x61, 0x66, 0xe9]);
      await thoughts.getDirectoryHandle('folder.md', { create: true });
      const backend = new FolderFileBackend(picked as never);
      const refused = await backend
        .commit([{ path: 'thoughts/old.md', content: 'café', expected: null }])
        .then(
          () => 'written',
          (error: Error) => error.message,
        );
      const bytes = await backend.readBytes();
      return {
        listing: await backend.listWithSkipped(),
        refused,
        old: [...(bytes['thoughts/old.md'] ?? [])],
      };
    });
    expect(outcome).toEqual({
      listing: {
        files: { 'thoughts/bom.md': '\ufeffA' },
        skipped: [
          { path: 'thoughts/folder.md', reason: 'This is a folder or a special file, not a regular file.' },
          {
            path: 'thoughts/old.md',
            reason: 'The file is not UTF-8 text. Save it as UTF-8 in a text editor to open it here.',
          },
        ],
      },
      refused: 'Cannot read existing file',
      old: [0x63, 0x61, 0x66, 0xe9],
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
      // A value that is not text, as another build of the app might have left: never overwritten.
      await new Promise<void>((resolve, reject) => {
        const open = indexedDB.open('kavilo-mobile-files-v1', 1);
        open.onsuccess = () => {
          const transaction = open.result.transaction('files', 'readwrite');
          transaction.objectStore('files').put(new Uint8Array([1, 2]), 'thoughts/blob.md');
          transaction.oncomplete = () => {
            open.result.close();
            resolve();
          };
          transaction.onerror = () => reject(transaction.error);
        };
        open.onerror = () => reject(open.error);
      });
      const overBlob = await failure(
        backend.commit([{ path: 'thoughts/blob.md', content: 'text', expected: null }]),
      );
      return {
        outsider: await outsider,
        twice: await twice,
        stale: await stale,
        removed: await removed,
        overBlob,
        listed: await backend.listWithSkipped(),
        location: await backend.location(),
      };
    });
    expect(outcome).toEqual({
      outsider: 'Invalid workspace path',
      twice: 'Invalid workspace path',
      stale: 'Files changed outside Kavilo. Reload the workspace before saving.',
      removed: 'succeeded',
      overBlob: 'Cannot read existing file',
      listed: {
        files: { 'thoughts/a.md': 'A' },
        skipped: [{ path: 'thoughts/blob.md', reason: 'The file cannot be read. Check its permissions.' }],
      },
      location: 'Browser storage - export a backup in Settings',
    });
  });
});
