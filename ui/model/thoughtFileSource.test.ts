import { createHash, randomBytes } from 'node:crypto';
import fc from 'fast-check';
import matter from 'gray-matter';
import { describe, expect, it } from 'vitest';
import {
  BLOCK_METADATA_NOT_JSON,
  BREAKS_A_RULE,
  DAMAGED_BLOCK_MARKERS,
  FRONTMATTER_NOT_YAML,
  INVALID_FRONTMATTER,
  TEXT_OUTSIDE_BLOCKS,
  ThoughtParseError,
  parseThought,
  serializeThought,
} from './thoughtFile';
import { thought as generatedThought } from './thoughtFile.fixtures';
import { nameBasedUuid, pathIdentity, sha1 } from './thoughtFileIdentity';
import {
  UNKNOWN_TIME,
  firstHeading,
  readThoughtFile,
  tagsFrom,
  timestampFrom,
  writeThoughtFile,
} from './thoughtFileSource';

const ID = '3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90';
const BLOCK_ID = '9e2c4b1a-7d3f-4e6a-8b5c-1f0e2d3c4b5a';
const T1 = '2025-03-01T09:30:00.000Z';
const PATH = 'thoughts/note.md';

const ours = [
  '---',
  `id: ${ID}`,
  'title: Reading list',
  `createdAt: ${T1}`,
  `updatedAt: ${T1}`,
  'parentId: null',
  'tags:',
  '  - books',
  'links: []',
  '---',
  '',
  `<!-- kavilo:block {"id":"${BLOCK_ID}","createdAt":"${T1}","updatedAt":"${T1}"} -->`,
  'Start with [[Deep Work]].',
  '<!-- kavilo:end -->',
  '',
].join('\n');

/** Our file with `lines` added after the declared keys. */
const withKeys = (...lines: string[]) => ours.replace('links: []\n', `links: []\n${lines.join('\n')}\n`);

function failure(text: string): ThoughtParseError {
  try {
    readThoughtFile(text, PATH);
  } catch (error) {
    if (error instanceof ThoughtParseError) return error;
    throw error;
  }
  throw new Error('expected the file to be unreadable');
}

describe('pathIdentity', () => {
  it('is the RFC name-based UUID (version 5), matching the published example', () => {
    const dns = '6ba7b810-9dad-11d1-80b4-00c04fd430c8';
    expect(nameBasedUuid(dns, 'www.example.com')).toBe('2ed6657d-e927-568b-95e1-2665a8aea6a2');
  });

  it.each([0, 1, 55, 56, 63, 64, 65, 1000])('hashes %i bytes as SHA-1 does', (length) => {
    const bytes = randomBytes(length);
    expect(Buffer.from(sha1(bytes)).toString('hex')).toBe(createHash('sha1').update(bytes).digest('hex'));
  });

  it('gives a path the same id every time, and another path another id', () => {
    expect(pathIdentity('thoughts/Заметка 🧠.md')).toBe(pathIdentity('thoughts/Заметка 🧠.md'));
    expect(pathIdentity('thoughts/a.md')).not.toBe(pathIdentity('thoughts/b.md'));
    expect(parseThought(serializeThought({ ...parseThought(ours), id: pathIdentity(PATH) })).id).toBe(
      pathIdentity(PATH),
    );
  });
});

describe('readThoughtFile', () => {
  it('reads a file in the thought format exactly as parseThought does, with nothing to keep', () => {
    fc.assert(
      fc.property(generatedThought, (t) => {
        const text = serializeThought(t);
        expect(readThoughtFile(text, PATH)).toEqual({ thought: parseThought(text) });
      }),
      { numRuns: 300 },
    );
  }, 60_000);

  it.each([
    ['no frontmatter', '# Title here\n\nSome text.\n', 'Title here', [], '# Title here\n\nSome text.'],
    ['only a title', '---\ntitle: Only\n---\nBody\n', 'Only', [], 'Body'],
    ['a numeric title', '---\ntitle: 2024\n---\nBody\n', '2024', [], 'Body'],
    ['tags as text', '---\ntags: "a, b,c"\n---\n# T\n', 'T', ['a', 'b', 'c'], '# T'],
    ['hash tags as text', '---\ntags: "#a #b"\n---\n# T\n', 'T', ['a', 'b'], '# T'],
    ['a tag list with a number', '---\ntags: [x, 2024]\n---\n# T\n', 'T', ['x', '2024'], '# T'],
    ['nothing but a file name', 'plain words\n', 'note', [], 'plain words'],
    ['a heading inside code first', '```\n# not this\n```\n## This one ##\n', 'This one', [], '```'],
    [
      'outliner properties',
      'title:: Page\ntags:: [[big idea]], small\n\n- item\n',
      'Page',
      ['big idea', 'small'],
      'title:: Page',
    ],
    ['empty delimiters', '---\n---\nText\n', 'note', [], 'Text'],
    ['an empty body', '---\ntitle: Empty\n---\n', 'Empty', [], undefined],
  ])('opens a note with %s', (_case, text, title, tags, firstBlock) => {
    const { thought } = readThoughtFile(text, PATH);
    expect(thought.id).toBe(pathIdentity(PATH));
    expect(thought.title).toBe(title);
    expect(thought.tags).toEqual(tags);
    if (firstBlock === undefined) expect(thought.blocks).toEqual([]);
    else {
      expect(thought.blocks).toHaveLength(1);
      expect(thought.blocks[0]!.content.startsWith(firstBlock)).toBe(true);
      // The one block of a note without markers takes the thought's own id, so it is stable too.
      expect(thought.blocks[0]!.id).toBe(thought.id);
    }
  });

  it('ignores a byte order mark and remembers it and CR LF line breaks', () => {
    const text = `\ufeff${ours.replaceAll('\n', '\r\n')}`;
    expect(readThoughtFile(text, PATH)).toEqual({
      thought: parseThought(ours),
      keep: { bom: true, crlf: true, frontmatter: '', foreign: [] },
    });
  });

  it('remembers a frontmatter with keys of its own and keeps an id that is not a UUID as foreign', () => {
    expect(readThoughtFile(withKeys('aliases: [a]'), PATH).keep?.frontmatter).toContain('aliases: [a]');
    const zettel = readThoughtFile('---\nid: 202401011200\nlinks: [https://x.org]\n---\nCard\n', PATH);
    expect(zettel.thought.id).toBe(pathIdentity(PATH));
    expect(zettel.thought.links).toEqual([]);
    expect(zettel.keep?.foreign).toEqual(['id', 'links']);
  });

  it('reads created and updated times from the keys other tools use', () => {
    const local = new Date(2024, 2, 4).toISOString();
    expect(readThoughtFile('---\ndate: 2024-03-04\n---\nx\n', PATH).thought).toMatchObject({
      createdAt: local,
      updatedAt: local,
    });
    expect(
      readThoughtFile('---\ncreated: 2024-05-01T10:00:00+01:00\nupdated: 2024-05-02 08:30Z\n---\nx\n', PATH)
        .thought,
    ).toMatchObject({ createdAt: '2024-05-01T09:00:00.000Z', updatedAt: '2024-05-02T08:30:00.000Z' });
    expect(readThoughtFile('x\n', 'thoughts/2024-02-10.md').thought.createdAt).toBe(
      new Date(2024, 1, 10).toISOString(),
    );
    expect(readThoughtFile('x\n', PATH).thought).toMatchObject({
      createdAt: UNKNOWN_TIME,
      updatedAt: UNKNOWN_TIME,
    });
  });

  it.each([
    ['frontmatter that is not YAML', '---\ntitle: [open\n---\nx\n', FRONTMATTER_NOT_YAML],
    ['a duplicate key', '---\ntitle: a\ntitle: b\n---\nx\n', FRONTMATTER_NOT_YAML],
    ['frontmatter that is a text', '---\njust words\n---\nx\n', INVALID_FRONTMATTER],
    ['frontmatter that is a list', '---\n- a\n---\nx\n', INVALID_FRONTMATTER],
    ['text outside the blocks', ours.replace('\n<!--', '\nstray\n<!--'), TEXT_OUTSIDE_BLOCKS],
    ['a damaged marker', ours.replace('<!-- kavilo:end -->', ''), DAMAGED_BLOCK_MARKERS],
    ['block metadata that is not JSON', ours.replace('{"id"', '{id'), BLOCK_METADATA_NOT_JSON],
    ['a block id that is not a UUID', ours.replace(BLOCK_ID, 'block-1'), BREAKS_A_RULE],
  ])('refuses %s with its reason, the reader’s words as the message', (_case, text, reason) => {
    const error = failure(text);
    expect(error.reason).toBe(reason);
    expect(error.message).not.toBe('');
  });
});

describe('timestampFrom and tagsFrom', () => {
  it.each([
    [T1, T1],
    ['2025-03-01T09:30:00Z', '2025-03-01T09:30:00Z'],
    ['2025-03-01T10:30:00+01:00', '2025-03-01T09:30:00.000Z'],
    ['2025-03-01T10:30:00.5+0100', '2025-03-01T09:30:00.500Z'],
    ['2025-03-01 09:30Z', '2025-03-01T09:30:00.000Z'],
    ['2025-02-30', undefined],
    ['2025-03-01T25:00:00Z', undefined],
    ['2025-03-01+01:00', undefined],
    ['yesterday', undefined],
    [20250301, undefined],
  ])('reads %j as %j', (value, expected) => {
    expect(timestampFrom(value)).toBe(expected);
  });

  it.each([
    [
      ['a', 'b'],
      ['a', 'b'],
    ],
    ['a, b', ['a', 'b']],
    ['#a #b', ['a', 'b']],
    ['reading list, books', ['reading list', 'books']],
    ['one two', ['one', 'two']],
    ['[[x y]], z', ['x y', 'z']],
    [['', 'x'.repeat(81), 'ok'], ['ok']],
    [{ a: 1 }, undefined],
  ])('reads tags %j as %j', (value, expected) => {
    expect(tagsFrom(value)).toEqual(expected);
  });

  it('takes the first heading outside code', () => {
    expect(firstHeading('~~~\n# no\n~~~\ntext\n### Yes\n')).toBe('Yes');
    expect(firstHeading('#hashtag\n')).toBeUndefined();
  });
});

describe('writeThoughtFile', () => {
  it('writes a thought whose file had nothing to keep exactly as serializeThought does', () => {
    const { thought, keep } = readThoughtFile(ours, PATH);
    expect(writeThoughtFile({ ...thought, title: 'New' }, keep, PATH)).toBe(
      serializeThought({ ...thought, title: 'New' }),
    );
  });

  it('writes keys the thought does not declare after its own, as they were, comments included', () => {
    const text = withKeys('# why I keep it', 'source: https://example.org', 'rating: 4', 'aliases:', '  - A');
    const { thought, keep } = readThoughtFile(text, PATH);
    const edited = { ...thought, title: 'Renamed', tags: ['books', 'new'] };
    const written = writeThoughtFile(edited, keep, PATH);
    expect(written).toBe(
      withKeys('# why I keep it', 'source: https://example.org', 'rating: 4', 'aliases:', '  - A')
        .replace('title: Reading list', 'title: Renamed')
        .replace('  - books\n', '  - books\n  - new\n'),
    );
    expect(readThoughtFile(written, PATH).thought).toEqual(parseThought(serializeThought(edited)));
    const { data } = matter(written);
    expect(data).toMatchObject({ title: 'Renamed', tags: ['books', 'new'], source: 'https://example.org' });
  });

  it('keeps the byte order mark and CR LF line breaks of the file', () => {
    const { thought, keep } = readThoughtFile(
      `\ufeff${withKeys('mood: calm').replaceAll('\n', '\r\n')}`,
      PATH,
    );
    const written = writeThoughtFile({ ...thought, title: 'Calm' }, keep, PATH);
    expect(written.startsWith('\ufeff---\r\n')).toBe(true);
    expect(written.replaceAll('\r\n', '')).not.toContain('\n');
    expect(written).toContain('mood: calm\r\n---\r\n');
  });

  it('keeps a foreign id and links in place of its own until the thought has links of its own', () => {
    const text = '---\nid: 202401011200\ntitle: Card\nlinks:\n  - https://x.org\n---\nCard text\n';
    const { thought, keep } = readThoughtFile(text, PATH);
    const retitled = writeThoughtFile({ ...thought, title: 'Card 2' }, keep, PATH);
    expect(retitled).not.toContain(`id: ${thought.id}`);
    expect(retitled).toContain('id: 202401011200\nlinks:\n  - https://x.org\n---');
    expect(readThoughtFile(retitled, PATH).thought.id).toBe(thought.id);

    const linked = writeThoughtFile({ ...thought, links: [ID] }, keep, PATH);
    expect(linked).toContain(`links:\n  - ${ID}\nid: 202401011200\n---`);
    expect(linked).not.toContain('https://x.org');
  });

  it('writes kept keys anew when they cannot be written back as they were', () => {
    // An indented mapping: its lines cannot stand beside our keys at the first column.
    const text = '---\n  title: Indented\n  extra: kept\n---\nBody\n';
    const { thought, keep } = readThoughtFile(text, PATH);
    const written = writeThoughtFile({ ...thought, title: 'Moved' }, keep, PATH);
    expect(written).toContain('links: []\nextra: kept\n---');
    expect(readThoughtFile(written, PATH).thought.title).toBe('Moved');
  });

  it('refuses a thought that breaks a rule, like serializeThought', () => {
    const { thought, keep } = readThoughtFile(withKeys('x: 1'), PATH);
    expect(() => writeThoughtFile({ ...thought, title: ' ' }, keep, PATH)).toThrow(/title/);
  });
});
