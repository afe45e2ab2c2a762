import { describe, expect, it, vi } from 'vitest';
import type { FileBackend, FileMap } from '../model/storage';
import { sharingListings } from './sharedListing';

function countingBackend(files: FileMap) {
  const backend: FileBackend = {
    list: vi.fn(async () => ({ ...files })),
    commit: vi.fn(async () => undefined),
    location: async () => 'Test',
  };
  return backend;
}

describe('sharingListings', () => {
  it('reads the workspace once for two loads that start together, and afresh for a later one', async () => {
    const backend = countingBackend({ 'journal/2025-06-03.md': 'Morning' });
    const files = sharingListings(() => backend);
    const [journal, tasks] = await Promise.all([files().list(), files().list()]);
    expect(journal).toBe(tasks);
    expect(backend.list).toHaveBeenCalledTimes(1);

    await files().list();
    expect(backend.list).toHaveBeenCalledTimes(2);
  });

  it('never hands one folder’s listing to a reader of another', async () => {
    const first = countingBackend({ 'journal/2025-06-03.md': 'First' });
    const second = countingBackend({ 'journal/2025-06-03.md': 'Second' });
    let current = first;
    const files = sharingListings(() => current);
    const early = files().list();
    current = second;
    expect(await files().list()).toEqual({ 'journal/2025-06-03.md': 'Second' });
    expect(await early).toEqual({ 'journal/2025-06-03.md': 'First' });
  });

  it('passes writes straight through', async () => {
    const backend = countingBackend({});
    const change = { path: 'journal/2025-06-03.md', content: 'x', expected: null };
    await sharingListings(() => backend)().commit([change]);
    expect(backend.commit).toHaveBeenCalledWith([change]);
  });
});
