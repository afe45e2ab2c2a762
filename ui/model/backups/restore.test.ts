import { describe, expect, it } from 'vitest';
import { thought } from '../operations/testSupport';
import { WorkspacePersistence } from '../persistence';
import { createAppStore } from '../store/appStore';
import { FILES_CHANGED_OUTSIDE } from '../storage/fileBackend';
import { MemoryFileBackend } from '../storage/memoryFileBackend';
import { serializeThought } from '../thoughtFile';
import { restoreVersion } from './restore';

async function setup(files: Record<string, string>) {
  const backend = new MemoryFileBackend(files);
  const persistence = new WorkspacePersistence(backend);
  const store = createAppStore(persistence);
  await store.getState().load();
  return { backend, persistence, store };
}

describe('restoreVersion', () => {
  const first = thought(1, 'Plans', { blocks: [] });
  const path = `thoughts/${first.id}.md`;

  it('writes an earlier thought back with the current text as expected, and opens it', async () => {
    const later = { ...first, title: 'Plans, revised' };
    const { backend, persistence, store } = await setup({ [path]: serializeThought(later) });
    await restoreVersion(store, persistence, path, serializeThought(first));
    expect(backend.files.get(path)).toBe(serializeThought(first));
    expect(backend.batches.at(-1)).toContainEqual({
      path,
      content: serializeThought(first),
      expected: serializeThought(later),
    });
    expect(store.getState().thoughts.map((t) => t.title)).toEqual(['Plans']);
    expect(store.getState().selected).toBe(first.id);
  });

  it('brings a deleted thought back', async () => {
    const { backend, persistence, store } = await setup({});
    await restoreVersion(store, persistence, path, serializeThought(first));
    expect(backend.files.get(path)).toBe(serializeThought(first));
    expect(store.getState().thoughts).toHaveLength(1);
  });

  it('restores any other file as it stands, and refuses when it changed behind the app', async () => {
    const day = 'journal/2024-01-02.md';
    const { backend, persistence, store } = await setup({ [day]: 'now\n' });
    await restoreVersion(store, persistence, day, 'earlier\n');
    expect(backend.files.get(day)).toBe('earlier\n');
    backend.files.set(day, 'edited elsewhere\n');
    await expect(restoreVersion(store, persistence, day, 'first\n')).rejects.toBe(FILES_CHANGED_OUTSIDE);
    expect(backend.files.get(day)).toBe('edited elsewhere\n');
  });
});
