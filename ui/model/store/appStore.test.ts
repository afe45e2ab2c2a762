import { describe, expect, it } from 'vitest';
import { id, thought } from '../operations/testSupport';
import { WorkspacePersistence } from '../persistence';
import { defaultLayout, defaultWorkspaceSettings } from '../records';
import type { Thought } from '../records';
import { MemoryFileBackend } from '../storage/memoryFileBackend';
import type { FileChange } from '../storage/fileBackend';
import { serializeThought } from '../thoughtFile';
import { indentedJson } from '../persistence/jsonText';
import { CANNOT_OPEN_WORKSPACE, createAppStore, SAVE_IN_PROGRESS, STALE_REVISION } from './appStore';
import { createWorkspaceCommands } from './workspaceCommands';
import type { PromptFunction } from './workspaceCommands';

const NOW = '2025-06-01T12:00:00.000Z';

/** A memory workspace whose commits can be held open, as a slow disk would. */
class HeldBackend extends MemoryFileBackend {
  private gate: Promise<void> | undefined;

  hold(): () => void {
    let release!: () => void;
    this.gate = new Promise((resolve) => (release = resolve));
    return () => {
      this.gate = undefined;
      release();
    };
  }

  override async commit(changes: readonly FileChange[]): Promise<void> {
    await this.gate;
    return super.commit(changes);
  }
}

async function setup(files: Record<string, string> = {}, answers: (string | undefined)[] = []) {
  const backend = new HeldBackend(files, '/home/me/KaviloWorkspace');
  const store = createAppStore(new WorkspacePersistence(backend));
  const asked: Parameters<PromptFunction>[] = [];
  const prompt: PromptFunction = async (...request) => {
    asked.push(request);
    return answers.shift();
  };
  const commands = createWorkspaceCommands(store, { prompt, now: () => NOW });
  await store.getState().load();
  return { backend, store, commands, asked };
}

const thoughtFiles = (...thoughts: Thought[]) =>
  Object.fromEntries(thoughts.map((t) => [`thoughts/${t.id}.md`, serializeThought(t)]));

describe('AppStore.load', () => {
  it('opens an empty workspace with the defaults and nothing selected', async () => {
    const { store } = await setup();
    expect(store.getState()).toMatchObject({
      thoughts: [],
      workspace: defaultWorkspaceSettings(),
      loaded: true,
      busy: false,
      selected: null,
      view: 'thoughts',
      location: '/home/me/KaviloWorkspace',
      revision: 1,
    });
  });

  it('selects the thought updated last (the first of equals) and shows the saved main view', async () => {
    const layout = {
      ...defaultWorkspaceSettings(),
      layout: { ...structuredClone(defaultLayout), mainView: 'graph' },
    };
    const { store } = await setup({
      ...thoughtFiles(
        thought(1, 'Old', { updatedAt: '2025-01-01T00:00:00.000Z' }),
        thought(2, 'Newest', { updatedAt: '2025-05-01T00:00:00.000Z' }),
        thought(3, 'Also newest', { updatedAt: '2025-05-01T00:00:00.000Z' }),
      ),
      '.kavilo/layout.json': indentedJson(layout),
    });
    expect(store.getState().selected).toBe(id(2));
    expect(store.getState().view).toBe('graph');
  });

  it('keeps the previous state and shows one message when the workspace cannot be listed', async () => {
    const { backend, store, commands } = await setup();
    await commands.createThought('Kept');
    const before = store.getState();
    backend.list = () => Promise.reject('Cannot read workspace folder');
    await store.getState().load();
    expect(store.getState()).toMatchObject({
      thoughts: before.thoughts,
      loaded: true,
      busy: false,
      revision: before.revision,
      error: CANNOT_OPEN_WORKSPACE,
    });
  });
  it('deletes nothing that appeared on disk when a reload fails', async () => {
    const { backend, store, commands } = await setup(thoughtFiles(thought(1, 'One')));
    backend.files.set(`thoughts/${id(2)}.md`, serializeThought(thought(2, 'Written meanwhile')));
    backend.location = () => Promise.reject(new Error('location unavailable'));
    await store.getState().load();
    expect(store.getState().error).toBe(CANNOT_OPEN_WORKSPACE);
    await commands.createThought('Three');
    expect(backend.files.has(`thoughts/${id(2)}.md`)).toBe(true);
  });
});

describe('AppStore.commit', () => {
  it('refuses the second of two creations started together and opens only the first', async () => {
    const { backend, store, commands } = await setup();
    const release = backend.hold();
    const first = commands.createThought('First');
    const second = commands.createThought('Second');
    await expect(second).rejects.toThrow(SAVE_IN_PROGRESS);
    expect(store.getState().busy).toBe(true);
    release();
    const created = await first;
    expect(store.getState().thoughts.map((t) => t.title)).toEqual(['First']);
    expect(store.getState()).toMatchObject({ selected: created.id, view: 'thoughts', busy: false });
    expect(backend.batches).toHaveLength(1);
  });

  it('leaves the shown thoughts exactly as before when the adapter refuses the batch, and reports it', async () => {
    const { backend, store, commands } = await setup(thoughtFiles(thought(1, 'One')));
    const before = store.getState();
    backend.failNextCommit = 'Could not save file. Check disk space.';
    commands.reportFailure(commands.saveThought({ ...before.thoughts[0]!, title: 'Changed' }));
    await expect.poll(() => store.getState().error).toBe('Could not save file. Check disk space.');
    expect(store.getState().thoughts).toBe(before.thoughts);
    expect(store.getState().revision).toBe(before.revision);
    expect(store.getState().busy).toBe(false);

    await commands.saveThought({ ...before.thoughts[0]!, title: 'Changed' });
    expect(store.getState()).toMatchObject({ error: null, revision: before.revision + 1 });
    expect(store.getState().thoughts[0]).toMatchObject({ title: 'Changed', updatedAt: NOW });
  });

  it('refuses a commit whose expected revision is stale', async () => {
    const { store, commands } = await setup();
    const seen = store.getState().revision;
    await commands.createThought('Meanwhile');
    await expect(
      store.getState().commit({ thoughts: [], workspace: store.getState().workspace }, seen),
    ).rejects.toThrow(STALE_REVISION);
    expect(store.getState().thoughts).toHaveLength(1);
  });
});

describe('AppStore layout history', () => {
  it('keeps 20 entries over 21 changes, and undoes exactly 20 of them', async () => {
    const { backend, store } = await setup();
    for (let width = 201; width <= 221; width += 1) {
      await store.getState().changeLayout((layout) => {
        layout.sidebar.width = width;
      });
    }
    const { history } = store.getState().workspace;
    expect(history).toHaveLength(20);
    expect(history.map((layout) => layout.sidebar.width)).toEqual([...Array(20).keys()].map((n) => 201 + n));

    await store.getState().undo();
    expect(store.getState().workspace.layout.sidebar.width).toBe(220);
    expect(store.getState().workspace.history).toHaveLength(19);
    for (let n = 0; n < 19; n += 1) await store.getState().undo();
    expect(store.getState().workspace.layout.sidebar.width).toBe(201);
    const commits = backend.batches.length;
    await store.getState().undo();
    expect(backend.batches).toHaveLength(commits);
  });

  it('refuses a layout that breaks a rule and saves nothing', async () => {
    const { backend, store } = await setup();
    const commits = backend.batches.length;
    await expect(
      store.getState().changeLayout((layout) => {
        layout.sidebar.width = 500;
      }),
    ).rejects.toThrow(/sidebar\.width/);
    expect(backend.batches).toHaveLength(commits);
    expect(store.getState().workspace.layout).toEqual(defaultLayout);
  });
});

describe('workspace commands', () => {
  it('titles a thought created without a title in the workspace language', async () => {
    const { store, commands, backend } = await setup({
      '.kavilo/layout.json': indentedJson({ ...defaultWorkspaceSettings(), language: 'ru' }),
    });
    const created = await commands.createThought();
    expect(created.title).toBe('Без названия');
    expect(backend.files.get(`thoughts/${created.id}.md`)).toContain('title: Без названия\n');
    expect(store.getState().selected).toBe(created.id);
  });

  it.each([
    ['the selected thought clears the selection', 1, null],
    ['another thought keeps the selection', 2, id(1)],
  ])('deleting %s', async (_case, deleted, selectedAfter) => {
    const { store, commands, asked } = await setup(thoughtFiles(thought(1, 'One'), thought(2, 'Two')), [
      'yes',
    ]);
    store.getState().open(id(1));
    await commands.deleteThoughtWithConfirm(store.getState().thoughts.find((t) => t.id === id(deleted))!);
    expect(asked[0]?.slice(0, 3)).toEqual([`Delete “${deleted === 1 ? 'One' : 'Two'}”?`, undefined, true]);
    expect(store.getState().thoughts.map((t) => t.id)).not.toContain(id(deleted));
    expect(store.getState().selected).toBe(selectedAfter);
  });

  it.each([
    [1, 'This removes 1 block from the workspace. This action cannot be undone.'],
    [3, 'This removes 3 blocks from the workspace. This action cannot be undone.'],
  ])('describes the deletion of a thought of %i blocks with the right plural', async (count, text) => {
    const blocks = Array.from({ length: count }, (_, n) => ({
      id: id(50 + n),
      content: 'x',
      createdAt: NOW,
      updatedAt: NOW,
    }));
    const { commands, asked } = await setup(thoughtFiles({ ...thought(1, 'One'), blocks }), [undefined]);
    await commands.deleteThoughtWithConfirm(commands.workspaceSnapshot().thoughts[0]!);
    expect(asked[0]?.[3]).toBe(text);
  });

  it.each([
    ['a cancelled prompt', undefined],
    ['the same title', 'Plans'],
    ['an empty answer', ''],
  ])('renames nothing for %s', async (_case, answer) => {
    const { backend, store, commands } = await setup(thoughtFiles(thought(1, 'Plans')), [answer]);
    const commits = backend.batches.length;
    await commands.renameThoughtWithPrompt(store.getState().thoughts[0]!);
    expect(backend.batches).toHaveLength(commits);
  });

  it('renames through the operation, rewriting wiki links, and leaves untouched thoughts as they were', async () => {
    const other = thought(3, 'Unrelated');
    const { store, commands } = await setup(
      thoughtFiles(
        thought(1, 'Plans'),
        thought(2, 'Notes', {
          blocks: [{ id: id(9), content: 'see [[Plans]]', createdAt: NOW, updatedAt: NOW }],
        }),
        other,
      ),
      ['Roadmap'],
    );
    const before = store.getState().thoughts;
    await commands.renameThoughtWithPrompt(before[0]!);
    const after = store.getState().thoughts;
    expect(after[0]!.title).toBe('Roadmap');
    expect(after[1]!.blocks[0]!.content).toBe('see [[Roadmap]]');
    expect(after[2]).toBe(before[2]);
  });

  it('checks a new title while the rename prompt is still open: taken titles are refused, its own case change is not', async () => {
    const { commands, asked } = await setup(thoughtFiles(thought(1, 'Plans'), thought(2, 'Notes')), [
      undefined,
    ]);
    await commands.renameThoughtWithPrompt(commands.workspaceSnapshot().thoughts[0]!);
    const check = asked[0]?.[4];
    expect(check?.(' notes ')).toBe('A Thought with that title already exists');
    expect(check?.('PLANS')).toBeUndefined();
    expect(check?.('Roadmap')).toBeUndefined();
  });

  it('records the old layout for undo when an operation changes it', async () => {
    const { store, commands } = await setup();
    await commands.runWorkspaceOperation('set_theme', { theme: 'dark' });
    expect(store.getState().workspace.layout.appearance.theme).toBe('dark');
    expect(store.getState().workspace.history).toEqual([defaultLayout]);
    await store.getState().undo();
    expect(store.getState().workspace.layout.appearance.theme).toBe('system');
  });

  it('refuses to save a thought that no longer exists instead of dropping the edit silently', async () => {
    const { store, commands } = await setup();
    await expect(commands.saveThought(thought(4, 'Gone'))).rejects.toThrow('Thought no longer exists');
    expect(store.getState().thoughts).toEqual([]);
  });
});
