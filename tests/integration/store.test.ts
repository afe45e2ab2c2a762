// The application store end to end: thoughts created, edited, renamed and deleted through the
// workspace commands land on disk through the real host, and a failed save shows nothing new.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { WorkspacePersistence } from '../../ui/model/persistence';
import { createAppStore, createWorkspaceCommands } from '../../ui/model/store';
import { HostFileBackend } from '../../ui/model/storage';
import { parseThought } from '../../ui/model/thoughtFile';
import { filesOnDisk, hostBuilt, invokeIn, notBuiltMessage, temporaryWorkspace } from './hostInvoke';

if (!hostBuilt) console.warn(`Skipping host store tests: ${notBuiltMessage}`);

const cleanups: (() => void)[] = [];
afterEach(() => cleanups.splice(0).forEach((remove) => remove()));

async function openStore(answers: string[]) {
  const { root, remove } = temporaryWorkspace();
  cleanups.push(remove);
  const store = createAppStore(new WorkspacePersistence(new HostFileBackend(invokeIn(root))));
  const commands = createWorkspaceCommands(store, { prompt: async () => answers.shift() });
  await store.getState().load();
  return { root, store, commands };
}

const thoughtsOnDisk = (root: string) =>
  Object.entries(filesOnDisk(root))
    .filter(([path]) => path.startsWith('thoughts/'))
    .map(([path, text]) => ({ path, ...parseThought(text) }));

describe.skipIf(!hostBuilt)('AppStore over the host', () => {
  it('creates, edits, renames and deletes thoughts on disk', async () => {
    const { root, store, commands } = await openStore(['Roadmap', 'yes']);
    expect(store.getState()).toMatchObject({ loaded: true, error: null, location: root });

    const plans = await commands.createThought('Plans');
    const notes = await commands.createThought();
    expect(store.getState().selected).toBe(notes.id);
    const now = new Date().toISOString();
    await commands.saveThought({
      ...notes,
      blocks: [{ id: crypto.randomUUID(), content: 'Next: [[Plans]]', createdAt: now, updatedAt: now }],
    });
    await commands.renameThoughtWithPrompt(store.getState().thoughts[0]!);

    let disk = thoughtsOnDisk(root);
    expect(disk.map(({ path, title }) => [path, title]).sort()).toEqual(
      [
        [`thoughts/${plans.id}.md`, 'Roadmap'],
        [`thoughts/${notes.id}.md`, 'Untitled Thought'],
      ].sort(),
    );
    expect(disk.find((t) => t.id === notes.id)!.blocks[0]!.content).toBe('Next: [[Roadmap]]');

    await commands.deleteThoughtWithConfirm(store.getState().thoughts.find((t) => t.id === notes.id)!);
    disk = thoughtsOnDisk(root);
    expect(disk.map((t) => t.title)).toEqual(['Roadmap']);
    expect(store.getState().selected).toBeNull();

    // What the store shows is what a fresh load reads back.
    const shown = store.getState().thoughts;
    await store.getState().load();
    expect(store.getState().thoughts).toEqual(shown.map((t) => ({ ...t, title: t.title.trim() })));
  });

  it('shows nothing new when the host refuses the save, and saves again after a reload', async () => {
    const { root, store, commands } = await openStore([]);
    const first = await commands.createThought('First');
    const path = join(root, 'thoughts', `${first.id}.md`);
    writeFileSync(path, readFileSync(path, 'utf8').replace('First', 'First, edited elsewhere'));
    const before = store.getState().thoughts;

    commands.reportFailure(commands.saveThought({ ...first, title: 'Mine' }));
    await expect
      .poll(() => store.getState().error)
      .toBe('Files changed outside Kavilo. Reload the workspace before saving.');
    expect(store.getState().thoughts).toBe(before);

    await store.getState().load();
    expect(store.getState().thoughts[0]!.title).toBe('First, edited elsewhere');
    await commands.saveThought({ ...store.getState().thoughts[0]!, title: 'Mine' });
    expect(thoughtsOnDisk(root).map((t) => t.title)).toEqual(['Mine']);
  });
});
