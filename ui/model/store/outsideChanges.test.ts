import { describe, expect, it, vi } from 'vitest';
import { block, id, thought } from '../operations/testSupport';
import { WorkspacePersistence } from '../persistence';
import { defaultWorkspaceSettings } from '../records';
import type { Thought } from '../records';
import { FILES_CHANGED_OUTSIDE } from '../storage/fileBackend';
import { MemoryFileBackend } from '../storage/memoryFileBackend';
import { serializeThought } from '../thoughtFile';
import { createAppStore } from './appStore';
import { createOutsideChanges } from './outsideChanges';
import { createWorkspaceCommands } from './workspaceCommands';

const A = thought(1, 'Alpha', { blocks: [block(11, 'alpha text')], updatedAt: '2026-01-02T00:00:00.000Z' });
const B = thought(2, 'Beta', { blocks: [block(21, 'beta text')] });
const pathOf = (n: number) => `thoughts/${id(n)}.md`;
const edited = (base: Thought, content: string): Thought => ({
  ...base,
  blocks: [{ ...base.blocks[0]!, content }],
  updatedAt: '2026-02-01T00:00:00.000Z',
});

/** An open workspace of Alpha and Beta with Beta selected in the graph view, as a person left it. */
async function openWorkspace() {
  const backend = new MemoryFileBackend({
    [pathOf(1)]: serializeThought(A),
    [pathOf(2)]: serializeThought(B),
  });
  const persistence = new WorkspacePersistence(backend);
  const store = createAppStore(persistence);
  await store.getState().load();
  // A first save creates the .kavilo files, so that later batches hold only what a test changes.
  await store
    .getState()
    .commit({ thoughts: store.getState().thoughts, workspace: store.getState().workspace });
  store.setState({ selected: id(2), view: 'graph' });
  const copy = vi.fn(async (_text: string) => {});
  const outside = createOutsideChanges(store, persistence, { copy });
  const commands = createWorkspaceCommands(store, {
    prompt: async () => undefined,
    now: () => '2026-03-01T00:00:00.000Z',
  });
  const titles = () => store.getState().thoughts.map((one) => one.title);
  const content = (n: number) =>
    store.getState().thoughts.find((one) => one.id === id(n))?.blocks[0]?.content;
  return { backend, persistence, store, outside, commands, copy, titles, content };
}

describe('createOutsideChanges', () => {
  it('takes a changed, an added and a deleted thought file in quietly, keeping selection and view', async () => {
    const { backend, store, outside, titles, content } = await openWorkspace();
    const C = thought(3, 'Gamma', { blocks: [block(31, 'new')] });
    backend.files.set(pathOf(1), serializeThought(edited(A, 'alpha from the editor')));
    backend.files.set(pathOf(3), serializeThought(C));
    const revision = store.getState().revision;

    await outside.take([pathOf(1), pathOf(3)]);

    expect(content(1)).toBe('alpha from the editor');
    expect(titles()).toEqual(['Alpha', 'Beta', 'Gamma']);
    expect(store.getState()).toMatchObject({ selected: id(2), view: 'graph', revision: revision + 1 });
    expect(outside.state.getState().conflicts).toEqual([]);

    backend.files.delete(pathOf(3));
    await outside.take(['thoughts/']);
    expect(titles()).toEqual(['Alpha', 'Beta']);
  });

  it('lets the next save go through without rewriting the file another program wrote', async () => {
    const { backend, store, outside, commands } = await openWorkspace();
    const theirs = serializeThought(edited(A, 'theirs'));
    backend.files.set(pathOf(1), theirs);
    await outside.take([pathOf(1)]);

    const beta = store.getState().thoughts.find((one) => one.id === id(2))!;
    await commands.saveThought(edited(beta, 'beta again'));
    expect(backend.batches.at(-1)!.map((change) => change.path)).toEqual([pathOf(2)]);
    expect(backend.files.get(pathOf(1))).toBe(theirs);
  });

  it('changes nothing for files that hold what the app itself last wrote', async () => {
    const { store, outside, commands } = await openWorkspace();
    await commands.saveThought(edited(B, 'mine'));
    const before = store.getState();
    await outside.take([pathOf(1), pathOf(2)]);
    await outside.take();
    expect(store.getState()).toBe(before);
  });

  it('asks instead of replacing a thought the person has unsaved text for', async () => {
    const { backend, outside, content } = await openWorkspace();
    outside.setDraft('composer:b', id(2), 'typed but not sent');
    backend.files.set(pathOf(2), serializeThought(edited(B, 'beta from sync')));

    await outside.take([pathOf(2)]);

    expect(content(2)).toBe('beta text');
    expect(outside.state.getState().conflicts).toEqual([
      { path: pathOf(2), thoughtId: id(2), disk: serializeThought(edited(B, 'beta from sync')) },
    ]);
  });

  it('"Keep mine" saves the typed text over the file, which the save expects and so backs up', async () => {
    const { backend, outside, commands, store, content } = await openWorkspace();
    outside.setDraft('composer:b', id(2), 'typed');
    const disk = serializeThought(edited(B, 'beta from sync'));
    backend.files.set(pathOf(2), disk);
    const save = () => commands.saveThought(edited(store.getState().thoughts[1]!, 'beta text\n\ntyped'));
    await expect(save()).rejects.toThrow(FILES_CHANGED_OUTSIDE);

    await outside.refused(id(2), save);
    const [conflict] = outside.state.getState().conflicts;
    expect(conflict).toMatchObject({ path: pathOf(2), disk });
    await outside.keepMine(conflict!);

    expect(content(2)).toBe('beta text\n\ntyped');
    expect(backend.batches.at(-1)).toEqual([
      { path: pathOf(2), content: expect.any(String), expected: disk },
    ]);
    expect(backend.files.get(pathOf(2))).toContain('typed');
    expect(outside.state.getState().conflicts).toEqual([]);
  });

  it('"Keep mine" without a refused save writes the version in memory over the deleted file', async () => {
    const { backend, outside } = await openWorkspace();
    outside.setDraft('block:21', id(2), 'half an edit');
    backend.files.delete(pathOf(2));
    await outside.take([pathOf(2)]);
    const [conflict] = outside.state.getState().conflicts;
    expect(conflict).toMatchObject({ disk: null });

    await outside.keepMine(conflict!);
    expect(backend.batches.at(-1)).toEqual([
      { path: pathOf(2), content: serializeThought(B), expected: null },
    ]);
  });

  it('"Use the file\'s version" shows the file\'s text and copies what was typed', async () => {
    const { backend, outside, copy, content, store } = await openWorkspace();
    outside.setDraft('composer:b', id(2), 'typed');
    outside.setDraft('block:21', id(2), 'an edit');
    outside.setDraft('composer:a', id(1), 'elsewhere');
    backend.files.set(pathOf(2), serializeThought(edited(B, 'beta from sync')));
    await outside.take([pathOf(2)]);

    await outside.useFile(outside.state.getState().conflicts[0]!);

    expect(content(2)).toBe('beta from sync');
    expect(copy).toHaveBeenCalledWith('typed\n\nan edit');
    expect(store.getState().selected).toBe(id(2));
    expect(outside.state.getState().conflicts).toEqual([]);
  });

  it('saves again at once when the refusal came from a file nobody was editing', async () => {
    const { backend, outside, commands, store, content } = await openWorkspace();
    backend.files.set(pathOf(1), serializeThought(edited(A, 'alpha from git')));
    // Saving Beta together with a stale Alpha, as a builder batch would, is refused first.
    const state = store.getState();
    const both = [edited(state.thoughts[0]!, 'alpha mine'), state.thoughts[1]!];
    await expect(state.commit({ thoughts: both, workspace: state.workspace })).rejects.toThrow(
      FILES_CHANGED_OUTSIDE,
    );
    const retry = vi.fn(() => commands.saveThought(edited(store.getState().thoughts[1]!, 'beta mine')));

    await outside.refused(id(2), retry);

    expect(retry).toHaveBeenCalledOnce();
    expect(content(1)).toBe('alpha from git');
    expect(content(2)).toBe('beta mine');
  });

  it('follows layout.json changed by another program and warns of sync conflict copies by both names', async () => {
    const { backend, outside, store } = await openWorkspace();
    const layout = JSON.parse(backend.files.get('.kavilo/layout.json')!) as { language: string };
    backend.files.set('.kavilo/layout.json', JSON.stringify({ ...layout, language: 'ru' }, null, 2));
    const copyPath = `thoughts/${id(2)}.sync-conflict-20260301-101500-ABCDEF7.md`;
    backend.files.set(copyPath, serializeThought(thought(9, 'Beta copy')));

    await outside.take(['.kavilo/layout.json', copyPath]);

    expect(store.getState().workspace.language).toBe('ru');
    expect(store.getState().warnings.map((warning) => warning.message)).toEqual([
      `A sync tool kept two versions: ${copyPath} and ${pathOf(2)}. Compare them and keep what you need.`,
    ]);
  });

  it('reads again when a save ran while the files were read, so a text read before it never wins', async () => {
    const { backend, persistence, outside, commands, content } = await openWorkspace();
    const read = persistence.diskChanges.bind(persistence);
    let first = true;
    const spy = vi.spyOn(persistence, 'diskChanges').mockImplementation(async (paths) => {
      const changes = await read(paths);
      if (first) {
        first = false;
        // The person saves while the files are read: what was read may predate that save.
        await commands.saveThought(edited(A, 'saved meanwhile'));
      }
      return changes;
    });
    backend.files.set(pathOf(2), serializeThought(edited(B, 'outside text')));

    await outside.take([pathOf(2)]);

    expect(spy).toHaveBeenCalledTimes(2);
    expect(spy.mock.calls[1]).toEqual([undefined]);
    expect(content(1)).toBe('saved meanwhile');
    expect(content(2)).toBe('outside text');
  });
});

describe('OutsideChanges.start', () => {
  it("listens to the adapter's watcher where there is one, else looks again when the window gains focus", async () => {
    const { backend, outside, content } = await openWorkspace();
    const focus = new EventTarget();
    const stop = outside.start(focus as unknown as Window);
    backend.files.set(pathOf(1), serializeThought(edited(A, 'changed while away')));
    focus.dispatchEvent(new Event('focus'));
    await vi.waitFor(() => expect(content(1)).toBe('changed while away'));
    stop();

    let heard: ((paths: readonly string[]) => void) | undefined;
    const unwatch = vi.fn();
    const watching = createOutsideChanges(
      createAppStore({
        files: backend,
        load: async () => ({ thoughts: [], workspace: defaultWorkspaceSettings(), warnings: [] }),
        save: async () => {},
      }),
      {
        files: { watch: (listener) => ((heard = listener), unwatch) },
        diskChanges: vi.fn(),
        takeOutside: vi.fn(),
        keepMine: vi.fn(),
      },
      { copy: async () => {} },
    );
    const stopWatching = watching.start(focus as unknown as Window);
    expect(heard).toBeTypeOf('function');
    stopWatching();
    expect(unwatch).toHaveBeenCalledOnce();
  });
});

describe('AppStore.load after the first', () => {
  it('keeps the selected thought and the open view, and picks the latest when the selection is gone', async () => {
    const { backend, store } = await openWorkspace();
    backend.files.set(pathOf(1), serializeThought(edited(A, 'newer')));
    await store.getState().load();
    expect(store.getState()).toMatchObject({ selected: id(2), view: 'graph' });

    backend.files.delete(pathOf(2));
    await store.getState().load();
    expect(store.getState().selected).toBe(id(1));
  });
});
