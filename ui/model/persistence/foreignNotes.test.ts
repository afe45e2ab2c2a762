// A folder of notes as other tools write them: each opens or says why not, unrelated saves leave
// every file byte for byte, and an edited note keeps its keys and line breaks.
import matter from 'gray-matter';
import { describe, expect, it } from 'vitest';
import { foreignNoteTexts, opensAs, unreadable } from '../../../tests/fixtures/foreignNotes';
import { block, id, thought } from '../operations/testSupport';
import type { Thought } from '../records';
import { MemoryFileBackend } from '../storage/memoryFileBackend';
import { NOT_UTF8, SYMBOLIC_LINK } from '../storage/fileBackend';
import { WorkspacePersistence, unreadableFileWarning } from './workspacePersistence';

async function openFolder() {
  const backend = new MemoryFileBackend(foreignNoteTexts());
  // What a host reports of the file that is not UTF-8, and of a link beside it.
  backend.skipped = [
    { path: 'thoughts/windows-1252.md', reason: NOT_UTF8 },
    { path: 'thoughts/linked.md', reason: SYMBOLIC_LINK },
  ];
  const persistence = new WorkspacePersistence(backend);
  const loaded = await persistence.load();
  return { backend, persistence, ...loaded };
}

const byFile = (thoughts: Thought[], persistence: WorkspacePersistence) =>
  new Map(thoughts.map((t) => [persistence.paths.get(t.id)!.slice('thoughts/'.length), t]));

describe('a folder of notes from other tools', () => {
  it('opens every note it can as a thought, and names each one it cannot with the reason', async () => {
    const { thoughts, warnings, persistence } = await openFolder();
    const opened = byFile(thoughts, persistence);
    expect([...opened.keys()].sort()).toEqual(opensAs.map((note) => note.file).sort());
    for (const note of opensAs) {
      const t = opened.get(note.file)!;
      expect({ file: note.file, title: t.title, tags: t.tags }).toEqual({
        file: note.file,
        title: note.title,
        tags: note.tags,
      });
      expect(t.blocks[0]!.content.startsWith(note.text)).toBe(true);
    }
    expect(warnings.map(({ path, reason }) => [path, reason])).toEqual(
      [
        ...Object.entries(unreadable).map(([file, reason]) => [`thoughts/${file}`, reason]),
        ['thoughts/linked.md', SYMBOLIC_LINK],
      ].sort(([a], [b]) => (a! < b! ? -1 : 1)),
    );
    expect(warnings[0]!.message).toBe(unreadableFileWarning('thoughts/broken-yaml.md'));
  });

  it('leaves every file byte for byte through unrelated saves', async () => {
    const { backend, persistence, thoughts, workspace } = await openFolder();
    const before = backend.snapshot();
    const added = thought(1, 'Mine', { blocks: [block(2, 'new')] });
    // The layout, the language, a new thought, then the same thoughts as deep copies (what an
    // operation of the builder hands over).
    await persistence.save({ thoughts, workspace: { ...workspace, language: 'ru' } });
    await persistence.save({ thoughts: [...thoughts, added], workspace });
    await persistence.save({ thoughts: structuredClone([...thoughts, added]), workspace });
    for (const [path, text] of Object.entries(before)) expect(backend.files.get(path)).toBe(text);
    const touched = backend.batches.flat().map((change) => change.path);
    expect(touched.filter((path) => path.startsWith('thoughts/'))).toEqual([`thoughts/${id(1)}.md`]);
  });

  it.each(['obsidian.md', 'crlf.md', 'bom.md', 'zettel.md', 'hand-keys.md', 'logseq.md', 'kavilo-extras.md'])(
    'writes an edited %s in the thought format, keeping its keys and line breaks, readable by gray-matter',
    async (file) => {
      const { backend, persistence, thoughts, workspace } = await openFolder();
      const path = `thoughts/${file}`;
      const original = backend.files.get(path)!;
      const note = byFile(thoughts, persistence).get(file)!;
      const edited = {
        ...note,
        tags: [...note.tags, 'edited'],
        blocks: [{ ...note.blocks[0]!, content: 'Rewritten' }],
      };
      await persistence.save({ thoughts: thoughts.map((t) => (t === note ? edited : t)), workspace });

      expect(backend.batches.at(-1)!.map((change) => change.path)).toContain(path);
      const written = backend.files.get(path)!;
      expect(written.startsWith('\ufeff')).toBe(original.startsWith('\ufeff'));
      expect(written.includes('\r\n')).toBe(original.includes('\r\n'));
      expect(written.replaceAll('\r\n', '').includes('\n')).toBe(!original.includes('\r\n'));
      const theirs = matter(original.replace(/^\ufeff/, '')).data;
      const { data, content } = matter(written.replace(/^\ufeff/, ''));
      for (const [key, value] of Object.entries(theirs)) {
        if (!['title', 'tags'].includes(key)) expect(data[key]).toEqual(value);
      }
      expect(data.title).toBe(note.title);
      expect(data.tags).toEqual([...note.tags, 'edited']);
      expect(content).toContain('Rewritten');

      const reopened = new WorkspacePersistence(new MemoryFileBackend(backend.snapshot()));
      const again = await reopened.load();
      expect(again.thoughts.find((t) => t.id === note.id)).toEqual(edited);
    },
  );

  it('gives a new thought another name when its own is held by a file that could not be read', async () => {
    const { backend, persistence, thoughts, workspace } = await openFolder();
    backend.skipped.push({ path: `thoughts/${id(3)}.md`, reason: NOT_UTF8 });
    await persistence.load();
    await persistence.save({ thoughts: [...thoughts, thought(3, 'Three')], workspace });
    expect(backend.files.has(`thoughts/${id(3)}-2.md`)).toBe(true);
  });
});
