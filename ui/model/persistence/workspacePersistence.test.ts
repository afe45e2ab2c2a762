import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { block, id, thought } from '../operations/testSupport';
import { defaultWorkspaceSettings } from '../records';
import type { Thought, WorkspaceSettings } from '../records';
import { NOT_UTF8 } from '../storage/fileBackend';
import { MemoryFileBackend } from '../storage/memoryFileBackend';
import { FRONTMATTER_NOT_YAML, serializeThought } from '../thoughtFile';
import { indentedJson } from './jsonText';
import {
  BUILDER_INVALID,
  DUPLICATE_THOUGHT_IDS,
  LAYOUT_INVALID,
  SAME_ID_AS_ANOTHER_FILE,
  SAVING_PAUSED,
  SETTINGS_PATH,
  WorkspacePersistence,
  unreadableFileWarning,
} from './workspacePersistence';

const CORRUPT = '---\nid: [unclosed\n---\n\nhand-written notes\r\n';

async function opened(files: Record<string, string> = {}) {
  const backend = new MemoryFileBackend(files);
  const persistence = new WorkspacePersistence(backend);
  const loaded = await persistence.load();
  return { backend, persistence, ...loaded };
}

/** A workspace already saved once, so that its .kavilo files exist. */
async function savedWorkspace(thoughts: Thought[], extra: Record<string, string> = {}) {
  const first = await opened(extra);
  await first.persistence.save({ thoughts: [...first.thoughts, ...thoughts], workspace: first.workspace });
  return opened(first.backend.snapshot());
}

const lastBatch = (backend: MemoryFileBackend) => backend.batches.at(-1);
const pathsOf = (backend: MemoryFileBackend) => lastBatch(backend)?.map((change) => change.path);

describe('WorkspacePersistence.save', () => {
  it('creates the four .kavilo files in an empty workspace, then sends an empty batch for the same state', async () => {
    const { backend, persistence, thoughts, workspace } = await opened();
    await persistence.save({ thoughts, workspace });
    expect(lastBatch(backend)).toEqual([
      { path: '.kavilo/layout.json', content: expect.any(String), expected: null },
      { path: '.kavilo/builder.json', content: '[]', expected: null },
      {
        path: '.kavilo/workspace.json',
        content: '{\n  "version": 1,\n  "name": "KaviloWorkspace"\n}',
        expected: null,
      },
      {
        path: '.kavilo/settings.json',
        content: expect.stringMatching(/^\{\n {2}"version": 1,\n {2}"aiTransport": "/),
        expected: null,
      },
    ]);
    const layout = backend.files.get('.kavilo/layout.json')!;
    expect(JSON.parse(layout)).not.toHaveProperty('builderMessages');
    expect(layout).toBe(indentedJson(JSON.parse(layout)));

    await persistence.save({ thoughts, workspace: defaultWorkspaceSettings() });
    expect(backend.batches).toHaveLength(2);
    expect(lastBatch(backend)).toEqual([]);
  });

  it('writes a new thought to thoughts/<id>.md and keeps a loaded thought in the file it came from', async () => {
    const kept = thought(1, 'Kept');
    const { backend, persistence, thoughts, workspace } = await savedWorkspace([], {
      'thoughts/My notes.md': serializeThought(kept),
    });
    const edited = { ...thoughts[0]!, title: 'Kept and edited' };
    const added = thought(2, 'Added');
    await persistence.save({ thoughts: [edited, added], workspace });
    expect(lastBatch(backend)).toEqual([
      { path: 'thoughts/My notes.md', content: serializeThought(edited), expected: serializeThought(kept) },
      { path: `thoughts/${id(2)}.md`, content: serializeThought(added), expected: null },
    ]);
    expect(persistence.paths.get(id(2))).toBe(`thoughts/${id(2)}.md`);

    await persistence.save({ thoughts: [{ ...edited, title: 'Again' }, added], workspace });
    expect(pathsOf(backend)).toEqual(['thoughts/My notes.md']);
  });

  it('deletes a removed thought with one change expecting the text last read', async () => {
    const { backend, persistence, thoughts, workspace } = await savedWorkspace([
      thought(1, 'One'),
      thought(2, 'Two'),
    ]);
    const before = backend.files.get(`thoughts/${id(1)}.md`);
    await persistence.save({ thoughts: thoughts.slice(1), workspace });
    expect(lastBatch(backend)).toEqual([{ path: `thoughts/${id(1)}.md`, content: null, expected: before }]);
    expect(backend.files.has(`thoughts/${id(1)}.md`)).toBe(false);
  });

  it('passes journal and tasks files through untouched', async () => {
    const { backend, persistence, workspace } = await savedWorkspace([], {
      'journal/2025-03-01.md': 'a day',
      'tasks/2025-03-01.json': '{}',
    });
    backend.files.set('journal/2025-03-01.md', 'typed later by the journal');
    await persistence.save({ thoughts: [thought(1, 'New')], workspace });
    expect(pathsOf(backend)).toEqual([`thoughts/${id(1)}.md`]);
  });

  it('leaves a file saved by another editor with CR LF endings alone, and keeps them when the thought changes', async () => {
    const text = serializeThought(thought(1, 'Windows', { blocks: [block(2, 'line one\nline two')] }));
    const base = await savedWorkspace([]);
    base.backend.files.set(`thoughts/${id(1)}.md`, text.replaceAll('\n', '\r\n'));
    const { backend, persistence, thoughts, workspace } = await opened(base.backend.snapshot());
    await persistence.save({ thoughts, workspace });
    expect(lastBatch(backend)).toEqual([]);
    // A copy of the same record, as an operation on a deep copy of the workspace makes it.
    const russian = { ...workspace, language: 'ru' } as const;
    await persistence.save({ thoughts: structuredClone(thoughts), workspace: russian });
    expect(pathsOf(backend)).toEqual(['.kavilo/layout.json']);

    const renamed = { ...thoughts[0]!, title: 'Renamed' };
    await persistence.save({ thoughts: [renamed], workspace: russian });
    expect(lastBatch(backend)).toEqual([
      {
        path: `thoughts/${id(1)}.md`,
        content: serializeThought(renamed).replaceAll('\n', '\r\n'),
        expected: text.replaceAll('\n', '\r\n'),
      },
    ]);
  });

  it.each([
    ['.kavilo/workspace.json', '{"name": "My own name"}'],
    ['.kavilo/settings.json', 'edited by hand, not even JSON'],
  ])('never overwrites %s once it exists', async (path, handEdited) => {
    const { backend, workspace } = await savedWorkspace([]);
    backend.files.set(path, handEdited);
    const reloaded = await opened(backend.snapshot());
    await reloaded.persistence.save({
      thoughts: [thought(1, 'Change')],
      workspace: { ...workspace, language: 'ru' },
    });
    expect(pathsOf(reloaded.backend)).toEqual(['.kavilo/layout.json', `thoughts/${id(1)}.md`]);
    expect(reloaded.backend.files.get(path)).toBe(handEdited);
  });

  it('keeps the builder conversation in builder.json and reads it back into the settings', async () => {
    const workspace: WorkspaceSettings = {
      ...defaultWorkspaceSettings(),
      language: 'ru',
      builderMessages: [{ role: 'user', content: 'Разложи мысли по темам' }],
    };
    const { backend, persistence } = await opened();
    await persistence.save({ thoughts: [], workspace });
    expect(backend.files.get('.kavilo/builder.json')).toBe(
      '[\n  {\n    "role": "user",\n    "content": "Разложи мысли по темам"\n  }\n]',
    );
    expect((await opened(backend.snapshot())).workspace).toEqual(workspace);
  });

  it('refuses a thought that breaks a record rule and sends nothing', async () => {
    const { backend, persistence, workspace } = await savedWorkspace([]);
    const batches = backend.batches.length;
    await expect(persistence.save({ thoughts: [thought(1, '   ')], workspace })).rejects.toThrow(/title/);
    await expect(
      persistence.save({ thoughts: [thought(1, 'A'), thought(1, 'B')], workspace }),
    ).rejects.toThrow(DUPLICATE_THOUGHT_IDS);
    expect(backend.batches).toHaveLength(batches);
  });

  it('leaves raw and paths as they were after a refused commit, so the next save sends the same batch', async () => {
    const { backend, persistence, thoughts, workspace } = await savedWorkspace([thought(1, 'One')]);
    const raw = persistence.raw;
    const state = { thoughts: [...thoughts.slice(1), thought(2, 'Two')], workspace };
    backend.failNextCommit = 'Could not save file. Check disk space.';
    await expect(persistence.save(state)).rejects.toThrow('Could not save file. Check disk space.');
    expect(persistence.raw).toEqual(raw);
    expect([...persistence.paths.keys()]).toEqual([id(1)]);
    const refused = lastBatch(backend);
    await persistence.save(state);
    expect(lastBatch(backend)).toEqual(refused);
    expect(refused).toEqual([
      { path: `thoughts/${id(1)}.md`, content: null, expected: raw[`thoughts/${id(1)}.md`] },
      { path: `thoughts/${id(2)}.md`, content: expect.any(String), expected: null },
    ]);
  });

  it('reports a file changed since it was read as the adapter refuses it, and changes nothing', async () => {
    const { backend, persistence, thoughts, workspace } = await savedWorkspace([thought(1, 'One')]);
    backend.files.set(`thoughts/${id(1)}.md`, 'changed by another program');
    await expect(
      persistence.save({ thoughts: [{ ...thoughts[0]!, title: 'Mine' }], workspace }),
    ).rejects.toThrow('Files changed outside Kavilo. Reload the workspace before saving.');
    expect(backend.files.get(`thoughts/${id(1)}.md`)).toBe('changed by another program');
  });
});

describe('WorkspacePersistence.load', () => {
  it('keeps the first of two files with one id and never touches the second, even after the first is deleted', async () => {
    const first = serializeThought(thought(1, 'First'));
    const second = serializeThought(thought(1, 'Second copy'));
    const { backend, persistence, thoughts, workspace, warnings } = await savedWorkspace([], {
      'thoughts/b.md': second,
      'thoughts/a.md': first,
    });
    expect(thoughts.map((t) => t.title)).toEqual(['First']);
    expect(warnings).toEqual([
      {
        message: unreadableFileWarning('thoughts/b.md'),
        path: 'thoughts/b.md',
        reason: SAME_ID_AS_ANOTHER_FILE,
        detail: 'thoughts/a.md',
      },
    ]);
    await persistence.save({ thoughts: [], workspace });
    expect(lastBatch(backend)).toEqual([{ path: 'thoughts/a.md', content: null, expected: first }]);
    await persistence.save({ thoughts: [thought(1, 'Recreated')], workspace });
    expect(pathsOf(backend)).toEqual([`thoughts/${id(1)}.md`]);
    expect(backend.files.get('thoughts/b.md')).toBe(second);
  });

  it('preserves an unreadable thought file byte for byte through many saves', async () => {
    const { backend, persistence, workspace, warnings } = await savedWorkspace([], {
      'thoughts/broken.md': CORRUPT,
    });
    expect(warnings).toEqual([
      {
        message: 'Could not read thoughts/broken.md. Original file preserved.',
        path: 'thoughts/broken.md',
        reason: FRONTMATTER_NOT_YAML,
        detail: expect.stringMatching(/^Flow sequence .* at line 1, column 14:\n\nid: \[unclosed\n/),
      },
    ]);
    for (let n = 1; n <= 5; n += 1) {
      await persistence.save({ thoughts: [thought(n, `Thought ${n}`)], workspace });
      expect(pathsOf(backend)).not.toContain('thoughts/broken.md');
    }
    expect(backend.files.get('thoughts/broken.md')).toBe(CORRUPT);
  });

  it('gives a new thought another file when its own name is held by a file that could not be read', async () => {
    const { backend, persistence, workspace } = await savedWorkspace([], {
      [`thoughts/${id(7)}.md`]: CORRUPT,
    });
    await persistence.save({ thoughts: [thought(7, 'Restored')], workspace });
    expect(pathsOf(backend)).toEqual([`thoughts/${id(7)}-2.md`]);
    expect(backend.files.get(`thoughts/${id(7)}.md`)).toBe(CORRUPT);
  });

  it.each([
    ['layout.json that is not JSON', '.kavilo/layout.json', '{ "version": 1,', LAYOUT_INVALID],
    ['layout.json that breaks a rule', '.kavilo/layout.json', '{"version": 2}', LAYOUT_INVALID],
    ['builder.json that is not JSON', '.kavilo/builder.json', '[{', BUILDER_INVALID],
    [
      'builder.json that breaks a rule',
      '.kavilo/builder.json',
      '[{"role": "robot", "content": null}]',
      BUILDER_INVALID,
    ],
  ])('pauses saving for a %s until the next good load', async (_case, path, text, warning) => {
    const { backend, persistence } = await savedWorkspace([]);
    const good = backend.files.get(path)!;
    backend.files.set(path, text);
    const bad = await opened(backend.snapshot());
    expect(bad.warnings).toEqual([{ message: warning }]);
    expect(bad.workspace).toEqual(defaultWorkspaceSettings());
    expect(bad.persistence.blockedConfig).toBe(true);
    await expect(bad.persistence.save({ thoughts: [], workspace: bad.workspace })).rejects.toThrow(
      SAVING_PAUSED,
    );
    expect(bad.backend.batches).toEqual([]);

    bad.backend.files.set(path, good);
    await bad.persistence.load();
    expect(bad.persistence.blockedConfig).toBe(false);
    await bad.persistence.save({ thoughts: [], workspace: bad.workspace });
    expect(lastBatch(bad.backend)).toEqual([]);
    expect(persistence.blockedConfig).toBe(false);
  });

  it.each([
    ['.kavilo/layout.json', LAYOUT_INVALID],
    ['.kavilo/builder.json', BUILDER_INVALID],
  ])('pauses saving when %s could not be read at all, and never creates it anew', async (path, message) => {
    const { backend } = await savedWorkspace([]);
    const reloaded = new WorkspacePersistence(backend);
    backend.files.delete(path);
    backend.skipped = [{ path, reason: NOT_UTF8 }];
    expect((await reloaded.load()).warnings).toEqual([{ message, path, reason: NOT_UTF8 }]);
    await expect(reloaded.save({ thoughts: [], workspace: defaultWorkspaceSettings() })).rejects.toThrow(
      SAVING_PAUSED,
    );
  });

  it('never creates workspace.json or settings.json over one it could not read', async () => {
    const { backend, persistence, workspace } = await savedWorkspace([]);
    backend.files.delete(SETTINGS_PATH);
    backend.skipped = [{ path: SETTINGS_PATH, reason: NOT_UTF8 }];
    await persistence.load();
    await persistence.save({ thoughts: [thought(1, 'One')], workspace });
    expect(pathsOf(backend)).toEqual([`thoughts/${id(1)}.md`]);
  });

  it.each(['.kavilo/layout.json', '.kavilo/builder.json'])('treats an empty %s as absent', async (path) => {
    const { warnings, persistence, workspace } = await opened({ [path]: '' });
    expect(warnings).toEqual([]);
    expect(workspace).toEqual(defaultWorkspaceSettings());
    expect(persistence.blockedConfig).toBe(false);
  });

  it('leaves raw, paths and the pause as they were when the listing fails', async () => {
    const { backend, persistence } = await opened({
      '.kavilo/layout.json': '{',
      'thoughts/a.md': serializeThought(thought(1, 'A')),
    });
    const raw = persistence.raw;
    backend.list = () => Promise.reject('Cannot read workspace folder');
    await expect(persistence.load()).rejects.toBe('Cannot read workspace folder');
    expect(persistence.raw).toEqual(raw);
    expect(persistence.paths.get(id(1))).toBe('thoughts/a.md');
    expect(persistence.blockedConfig).toBe(true);
  });
});

describe('WorkspacePersistence.save of an edit', () => {
  // What happens between saves: records replaced in place (the edit a save looks at alone), and
  // everything that must make it look at the whole list again.
  type Step =
    | { kind: 'edit'; at: number; text: string }
    | { kind: 'add'; at: number }
    | { kind: 'remove'; at: number }
    | { kind: 'move'; at: number; to: number }
    | { kind: 'keepMine'; at: number }
    | { kind: 'failedCommit'; at: number; text: string };
  const texts = ['one', 'two', 'three', '[[T 1]]', ''];
  const stepArb: fc.Arbitrary<Step> = fc.oneof(
    fc.record({ kind: fc.constant('edit' as const), at: fc.nat(), text: fc.constantFrom(...texts) }),
    fc.record({ kind: fc.constant('add' as const), at: fc.nat() }),
    fc.record({ kind: fc.constant('remove' as const), at: fc.nat() }),
    fc.record({ kind: fc.constant('move' as const), at: fc.nat(), to: fc.nat() }),
    fc.record({ kind: fc.constant('keepMine' as const), at: fc.nat() }),
    fc.record({ kind: fc.constant('failedCommit' as const), at: fc.nat(), text: fc.constantFrom(...texts) }),
  );

  it('sends the batch a save of the whole list would send, through every kind of change', async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(stepArb, { minLength: 1, maxLength: 14 }), async (steps) => {
        const initial = Array.from({ length: 4 }, (_, n) =>
          thought(n + 1, `T ${n + 1}`, { blocks: [block(50 + n, 'x')] }),
        );
        const workspace = defaultWorkspaceSettings();
        const made = await Promise.all([savedWorkspace(initial), savedWorkspace(initial)]);
        // The second forgets the last saved list before every save, so it always looks at all.
        const [quick, whole] = made;
        let list: Thought[] = [...quick.thoughts];
        let next = 100;
        const saveBoth = async (thoughts: Thought[]) => {
          Reflect.set(whole.persistence, 'lastSaved', null);
          const results = await Promise.allSettled(
            made.map(({ persistence }) => persistence.save({ thoughts, workspace })),
          );
          expect(results[0]!.status).toBe(results[1]!.status);
          expect(lastBatch(quick.backend)).toEqual(lastBatch(whole.backend));
          expect(quick.backend.snapshot()).toEqual(whole.backend.snapshot());
          return results[0]!.status === 'fulfilled';
        };
        for (const step of steps) {
          const at = list.length === 0 ? 0 : step.at % list.length;
          const current = list[at];
          if (step.kind === 'add') {
            list.splice(step.at % (list.length + 1), 0, thought(next, `T ${next}`));
            next += 1;
          } else if (!current) {
            continue;
          } else if (step.kind === 'edit' || step.kind === 'failedCommit') {
            const edited = { ...current, blocks: [block(next, step.text)] };
            next += 1;
            if (step.kind === 'failedCommit') {
              for (const { backend } of made) backend.failNextCommit = 'Disk full';
              expect(await saveBoth(list.map((one) => (one === current ? edited : one)))).toBe(false);
              continue;
            }
            list = list.map((one) => (one === current ? edited : one));
          } else if (step.kind === 'remove') {
            list = list.filter((one) => one !== current);
          } else if (step.kind === 'move') {
            list = list.filter((one) => one !== current);
            list.splice(step.to % (list.length + 1), 0, current);
          } else {
            // Another program wrote the file and the person kept their own version.
            const path = quick.persistence.paths.get(current.id);
            if (path === undefined) continue;
            for (const { backend, persistence } of made) {
              backend.files.set(path, `${backend.files.get(path)}\nfrom elsewhere`);
              persistence.keepMine(path, backend.files.get(path)!);
            }
            await saveBoth(list);
            expect(serializeThought(current)).toBe(quick.backend.files.get(path));
            continue;
          }
          await saveBoth(list);
        }
      }),
      { numRuns: 150 },
    );
  });

  it('sends only the edited thought, expecting the text it last wrote', async () => {
    const many = Array.from({ length: 50 }, (_, n) =>
      thought(n + 1, `T ${n + 1}`, { blocks: [block(100 + n, 'x')] }),
    );
    const { backend, persistence, thoughts, workspace } = await savedWorkspace(many);
    await persistence.save({ thoughts, workspace });
    const edited = thoughts.map((one, n) => (n === 20 ? { ...one, blocks: [block(300, 'changed')] } : one));
    await persistence.save({ thoughts: edited, workspace });
    const path = persistence.paths.get(id(21))!;
    expect(lastBatch(backend)).toEqual([
      { path, content: serializeThought(edited[20]!), expected: serializeThought(thoughts[20]!) },
    ]);
  });

  it('looks at the whole list again after a change taken from disk while it committed', async () => {
    const { backend, persistence, thoughts, workspace } = await savedWorkspace([
      thought(1, 'A'),
      thought(2, 'B'),
    ]);
    await persistence.save({ thoughts, workspace });
    const pathOfB = persistence.paths.get(id(2))!;
    const commit = backend.commit.bind(backend);
    let release = () => {};
    backend.commit = async (changes) => {
      await new Promise<void>((resolve) => (release = resolve));
      return commit(changes);
    };
    const edited = thoughts.map((one) => (one.id === id(1) ? { ...one, blocks: [block(9, 'new')] } : one));
    const saving = persistence.save({ thoughts: edited, workspace });
    // Another program deletes B's file meanwhile, and the deletion is taken in.
    backend.files.delete(pathOfB);
    persistence.takeOutside(await persistence.diskChanges(), new Set());
    release();
    await saving;
    backend.commit = commit;
    // Saved again as it stands, B goes back to disk as the whole list says.
    await persistence.save({ thoughts: edited, workspace });
    const b = edited.find((one) => one.id === id(2))!;
    expect(lastBatch(backend)).toEqual([{ path: pathOfB, content: serializeThought(b), expected: null }]);
  });
});
