import { describe, expect, it, vi } from 'vitest';
import { chooseFileBackend } from './chooseFileBackend';
import { FolderFileBackend } from './folderFileBackend';
import { FILES_CHANGED_EVENT, HostFileBackend } from './hostFileBackend';
import { IndexedDbFileBackend } from './indexedDbFileBackend';

describe('HostFileBackend', () => {
  it('sends the batch as the only member `changes`, each entry with exactly path, content and expected', async () => {
    const calls: unknown[][] = [];
    const backend = new HostFileBackend(async (...call) => {
      calls.push(call);
      return null;
    });
    const change = { path: 'thoughts/a.md', content: null, expected: 'old', note: 'not for the host' };
    await backend.commit([change]);
    expect(calls).toEqual([
      ['commit_files', { changes: [{ path: 'thoughts/a.md', content: null, expected: 'old' }] }],
    ]);
  });

  it('rejects with the host sentence itself', async () => {
    const backend = new HostFileBackend(() => Promise.reject('Duplicate file in save batch'));
    await expect(backend.commit([])).rejects.toBe('Duplicate file in save batch');
  });

  it('asks read_workspace for the files it left out, and takes a plain file map from a host that names none', async () => {
    const skipped = [{ path: 'thoughts/old.md', reason: 'The file cannot be read. Check its permissions.' }];
    const calls: unknown[][] = [];
    const backend = new HostFileBackend(async (...call) => {
      calls.push(call);
      return { files: { 'thoughts/a.md': 'A' }, skipped };
    });
    expect(await backend.listWithSkipped()).toEqual({ files: { 'thoughts/a.md': 'A' }, skipped });
    expect(calls).toEqual([['read_workspace', { skipped: true }]]);

    const older = new HostFileBackend(async () => ({ 'thoughts/a.md': 'A' }));
    expect(await older.listWithSkipped()).toEqual({ files: { 'thoughts/a.md': 'A' }, skipped: [] });
    const broken = new HostFileBackend(async () => ({ files: {}, skipped: [{ path: 1 }] }));
    await expect(broken.listWithSkipped()).rejects.toThrow(/read_workspace/);
  });

  it.each([
    ['an array', []],
    ['a listing with a number for a text', { 'thoughts/a.md': 3 }],
    ['nothing', null],
  ])('refuses %s as a listing', async (_case, answer) => {
    const backend = new HostFileBackend(async () => answer);
    await expect(backend.list()).rejects.toThrow(/read_workspace/);
  });
});

describe('HostFileBackend outside changes', () => {
  it('reads named files with read_files and refuses an answer that does not say which are missing', async () => {
    const calls: unknown[][] = [];
    const answer = { files: { 'thoughts/a.md': 'A' }, missing: ['thoughts/b.md'], skipped: [] };
    const backend = new HostFileBackend(async (...call) => {
      calls.push(call);
      return answer;
    });
    expect(await backend.read(['thoughts/a.md', 'thoughts/b.md'])).toEqual(answer);
    expect(calls).toEqual([['read_files', { paths: ['thoughts/a.md', 'thoughts/b.md'] }]]);
    const broken = new HostFileBackend(async () => ({ files: {}, skipped: [] }));
    await expect(broken.read(['thoughts/a.md'])).rejects.toThrow(/read_files/);
  });

  it("hears the host's event with the changed paths until it stops listening", () => {
    const target = new EventTarget();
    vi.stubGlobal('window', target);
    try {
      const heard: (readonly string[])[] = [];
      const stop = new HostFileBackend(async () => null).watch((paths) => heard.push(paths));
      target.dispatchEvent(
        new CustomEvent(FILES_CHANGED_EVENT, { detail: ['thoughts/a.md', 7, 'journal/'] }),
      );
      target.dispatchEvent(new CustomEvent(FILES_CHANGED_EVENT, { detail: 'not a list' }));
      stop();
      target.dispatchEvent(new CustomEvent(FILES_CHANGED_EVENT, { detail: ['thoughts/b.md'] }));
      expect(heard).toEqual([['thoughts/a.md', 'journal/']]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('chooseFileBackend', () => {
  it.each([
    [{ desktop: true, mobile: false }, HostFileBackend],
    [{ desktop: true, mobile: true }, HostFileBackend],
    [{ desktop: false, mobile: true }, IndexedDbFileBackend],
    [{ desktop: false, mobile: false }, FolderFileBackend],
  ])('chooses for %o', (choice, adapter) => {
    expect(chooseFileBackend(choice)).toBeInstanceOf(adapter);
  });
});
