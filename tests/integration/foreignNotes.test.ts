// The folder of notes from other tools over the real host file store: the host leaves out the
// file that is not UTF-8 and a link with their reasons, every other note opens, unrelated saves
// leave every note byte for byte, and an edited note keeps its keys and line breaks.
import { mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import matter from 'gray-matter';
import { afterEach, describe, expect, it } from 'vitest';
import { foreignNoteBytes, opensAs, unreadable } from '../fixtures/foreignNotes';
import { WorkspacePersistence } from '../../ui/model/persistence';
import { HostFileBackend, SYMBOLIC_LINK } from '../../ui/model/storage';
import { hostBuilt, invokeIn, notBuiltMessage, temporaryWorkspace } from './hostInvoke';

if (!hostBuilt) console.warn(`Skipping host tests of notes from other tools: ${notBuiltMessage}`);

const workspaces: (() => void)[] = [];
afterEach(() => workspaces.splice(0).forEach((remove) => remove()));

function folderOfNotes() {
  const { root, remove } = temporaryWorkspace();
  workspaces.push(remove);
  mkdirSync(join(root, 'thoughts'));
  const notes = foreignNoteBytes();
  for (const [name, bytes] of Object.entries(notes)) writeFileSync(join(root, 'thoughts', name), bytes);
  writeFileSync(join(root, 'elsewhere.md'), '# Outside the workspace\n');
  symlinkSync(join(root, 'elsewhere.md'), join(root, 'thoughts', 'linked.md'));
  const onDisk = () =>
    Object.fromEntries(Object.keys(notes).map((name) => [name, readFileSync(join(root, 'thoughts', name))]));
  return { root, notes, onDisk, persistence: new WorkspacePersistence(new HostFileBackend(invokeIn(root))) };
}

describe.skipIf(!hostBuilt)('notes from other tools over the host', () => {
  it('opens every note it can and names the rest with their reasons, the host’s included', async () => {
    const { persistence } = folderOfNotes();
    const { thoughts, warnings } = await persistence.load();
    expect(thoughts.map((t) => t.title).sort()).toEqual(opensAs.map((note) => note.title).sort());
    expect(warnings.map(({ path, reason }) => [path, reason])).toEqual(
      [
        ...Object.entries(unreadable).map(([file, reason]) => [`thoughts/${file}`, reason]),
        ['thoughts/linked.md', SYMBOLIC_LINK],
      ].sort(([a], [b]) => (a! < b! ? -1 : 1)),
    );
  });

  it('leaves every note byte for byte through unrelated saves, and writes only the one edited', async () => {
    const { root, onDisk, persistence } = folderOfNotes();
    const before = onDisk();
    const { thoughts, workspace } = await persistence.load();
    await persistence.save({ thoughts, workspace: { ...workspace, language: 'ru' } });
    await persistence.save({ thoughts: structuredClone(thoughts), workspace });
    expect(onDisk()).toEqual(before);
    expect(readFileSync(join(root, 'elsewhere.md'), 'utf8')).toBe('# Outside the workspace\n');

    const note = thoughts.find((t) => t.title === 'Windows line breaks')!;
    const edited = { ...note, title: 'Still Windows', tags: ['edited'] };
    await persistence.save({ thoughts: thoughts.map((t) => (t === note ? edited : t)), workspace });
    const after = onDisk();
    for (const [name, bytes] of Object.entries(before)) {
      if (name !== 'crlf.md') expect(after[name]).toEqual(bytes);
    }
    const written = after['crlf.md']!.toString('utf8');
    expect(written.replaceAll('\r\n', '')).not.toContain('\n');
    const { data } = matter(written);
    expect(data).toMatchObject({ title: 'Still Windows', tags: ['edited'] });
    expect((data.date as Date).toISOString()).toBe('2023-12-24T00:00:00.000Z');
    expect((await persistence.load()).thoughts.find((t) => t.id === note.id)).toEqual(edited);
  });
});
