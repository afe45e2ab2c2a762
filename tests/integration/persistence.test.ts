// Workspace persistence against the real host file store, through the binary's invoke mode.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { WorkspacePersistence } from '../../ui/model/persistence';
import { defaultWorkspaceSettings } from '../../ui/model/records';
import type { Thought } from '../../ui/model/records';
import { HostFileBackend } from '../../ui/model/storage';
import type { FileBackend, FileChange } from '../../ui/model/storage';
import { serializeThought } from '../../ui/model/thoughtFile';
import {
  backupCount,
  filesOnDisk,
  hostBuilt,
  invokeIn,
  notBuiltMessage,
  temporaryWorkspace,
} from './hostInvoke';

if (!hostBuilt) console.warn(`Skipping host persistence tests: ${notBuiltMessage}`);

const T0 = '2025-01-01T00:00:00.000Z';
const idOf = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const thought = (n: number, title: string): Thought => ({
  id: idOf(n),
  title,
  createdAt: T0,
  updatedAt: T0,
  parentId: null,
  tags: [],
  links: [],
  blocks: [{ id: idOf(100 + n), content: `About ${title}`, createdAt: T0, updatedAt: T0 }],
});

/** The host adapter, with every batch it was handed kept for the test to read. */
class Recorded implements FileBackend {
  readonly batches: FileChange[][] = [];
  constructor(private readonly inner: FileBackend) {}
  list() {
    return this.inner.list();
  }
  location() {
    return this.inner.location();
  }
  commit(changes: readonly FileChange[]) {
    this.batches.push([...changes]);
    return this.inner.commit(changes);
  }
}

const workspaces: (() => void)[] = [];
afterEach(() => workspaces.splice(0).forEach((remove) => remove()));

function workspaceWith(files: Record<string, string>) {
  const { root, remove } = temporaryWorkspace();
  workspaces.push(remove);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(join(root, path, '..'), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  const files_ = new Recorded(new HostFileBackend(invokeIn(root)));
  return { root, files: files_, persistence: new WorkspacePersistence(files_) };
}

describe.skipIf(!hostBuilt)('WorkspacePersistence over the host', () => {
  it('creates the .kavilo files once, sends an empty batch when nothing changed, and writes no backup for it', async () => {
    const { root, files, persistence } = workspaceWith({});
    const { thoughts, workspace } = await persistence.load();
    await persistence.save({ thoughts, workspace });
    expect(Object.keys(filesOnDisk(root))).toEqual([
      '.kavilo/builder.json',
      '.kavilo/layout.json',
      '.kavilo/settings.json',
      '.kavilo/workspace.json',
    ]);
    const disk = filesOnDisk(root);
    await persistence.load();
    await persistence.save({ thoughts, workspace: defaultWorkspaceSettings() });
    expect(files.batches.at(-1)).toEqual([]);
    expect(filesOnDisk(root)).toEqual(disk);
    expect(backupCount(root)).toBe(0);
  });

  it('writes new thoughts, keeps a hand-named file, deletes removed ones, and never touches the hand-edited .kavilo files', async () => {
    const { root, persistence } = workspaceWith({
      'thoughts/Reading list.md': serializeThought(thought(1, 'Reading list')),
      'thoughts/Old.md': serializeThought(thought(2, 'Old')),
      '.kavilo/workspace.json': 'my own notes',
      '.kavilo/settings.json': '{}',
      'journal/2025-03-01.md': 'a day',
    });
    const { thoughts, workspace } = await persistence.load();
    expect(thoughts.map((t) => t.title)).toEqual(['Old', 'Reading list']);
    const renamed = { ...thoughts[1]!, title: 'Books to read' };
    await persistence.save({
      thoughts: [renamed, thought(3, 'New')],
      workspace: { ...workspace, language: 'ru' },
    });

    const disk = filesOnDisk(root);
    expect(disk['thoughts/Reading list.md']).toBe(serializeThought(renamed));
    expect(disk[`thoughts/${idOf(3)}.md`]).toBe(serializeThought(thought(3, 'New')));
    expect(disk).not.toHaveProperty('thoughts/Old.md');
    expect(disk['.kavilo/workspace.json']).toBe('my own notes');
    expect(disk['.kavilo/settings.json']).toBe('{}');
    expect(disk['journal/2025-03-01.md']).toBe('a day');
    expect(JSON.parse(disk['.kavilo/layout.json']!)).toMatchObject({ language: 'ru' });
    // The host kept what it replaced or removed.
    expect(backupCount(root)).toBe(1);
  });

  it('keeps an unreadable file and the second of two files with one id byte for byte through many saves', async () => {
    const corrupt = '---\ntitle: no id here\r\n---\n\n<!-- kavilo:block {"id": -->\ntext\n';
    const duplicate = serializeThought({ ...thought(1, 'Copy of one') });
    const { root, files, persistence } = workspaceWith({
      'thoughts/a.md': serializeThought(thought(1, 'One')),
      'thoughts/b.md': duplicate,
      'thoughts/broken.md': corrupt,
    });
    const loaded = await persistence.load();
    expect(loaded.warnings.map(({ message, reason }) => [message, reason])).toEqual([
      [
        'Could not read thoughts/b.md. Original file preserved.',
        'Another file holds a thought with the same ID',
      ],
      ['Could not read thoughts/broken.md. Original file preserved.', 'Damaged block markers'],
    ]);
    let thoughts = loaded.thoughts;
    for (let n = 2; n <= 6; n += 1) {
      thoughts = [...thoughts, thought(n, `Thought ${n}`)];
      await persistence.save({ thoughts, workspace: loaded.workspace });
    }
    await persistence.save({ thoughts: thoughts.slice(1), workspace: loaded.workspace });
    const touched = files.batches.flat().map((change) => change.path);
    expect(touched).not.toContain('thoughts/b.md');
    expect(touched).not.toContain('thoughts/broken.md');
    const disk = filesOnDisk(root);
    expect(disk['thoughts/b.md']).toBe(duplicate);
    expect(disk['thoughts/broken.md']).toBe(corrupt);
    expect(disk).not.toHaveProperty('thoughts/a.md');
  });

  it('pauses saving while layout.json is invalid and writes nothing', async () => {
    const { root, files, persistence } = workspaceWith({
      '.kavilo/layout.json': '{"version": 1, "layout": 7}',
    });
    const { workspace, warnings } = await persistence.load();
    expect(warnings).toEqual([
      {
        message:
          'Layout file is invalid. Repair or rename .kavilo/layout.json, then reload. Saving is paused to preserve it.',
      },
    ]);
    await expect(persistence.save({ thoughts: [thought(1, 'One')], workspace })).rejects.toThrow(
      'Repair the invalid layout file and reload before saving.',
    );
    expect(files.batches).toEqual([]);
    expect(filesOnDisk(root)).toEqual({ '.kavilo/layout.json': '{"version": 1, "layout": 7}' });
  });

  it('refuses a batch when a file changed behind its back, keeps raw, and sends the same batch again', async () => {
    const { root, files, persistence } = workspaceWith({
      'thoughts/one.md': serializeThought(thought(1, 'One')),
    });
    const { thoughts, workspace } = await persistence.load();
    await persistence.save({ thoughts, workspace });
    const raw = persistence.raw;
    writeFileSync(join(root, 'thoughts/one.md'), 'edited in another editor\n');
    const state = { thoughts: [{ ...thoughts[0]!, title: 'Mine' }, thought(2, 'Two')], workspace };

    await expect(persistence.save(state)).rejects.toThrow(
      'Files changed outside Kavilo. Reload the workspace before saving.',
    );
    expect(persistence.raw).toEqual(raw);
    expect(filesOnDisk(root)['thoughts/one.md']).toBe('edited in another editor\n');
    expect(filesOnDisk(root)).not.toHaveProperty(`thoughts/${idOf(2)}.md`);
    const refused = files.batches.at(-1);
    await expect(persistence.save(state)).rejects.toThrow('Files changed outside Kavilo.');
    expect(files.batches.at(-1)).toEqual(refused);
  });
});
