import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { RecordValidationError, validateThought } from './records';
import type { Thought } from './records';
import {
  DAMAGED_BLOCK_MARKERS,
  INVALID_FRONTMATTER,
  MISSING_FRONTMATTER,
  TEXT_OUTSIDE_BLOCKS,
  ThoughtParseError,
  parseThought,
  serializeThought,
  tryParseThought,
} from './thoughtFile';
import { thought as thoughtArbitrary } from './thoughtFile.fixtures';

const ID = '3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90';
const B1 = '9e2c4b1a-7d3f-4e6a-8b5c-1f0e2d3c4b5a';
const B2 = '5a7d9c2e-1b3f-4a6d-9e8c-7b2a1c0d3e4f';
const T1 = '2025-03-01T09:30:00.000Z';
const T2 = '2025-03-02T18:05:12.345Z';

const EXAMPLE_LINES = [
  '---',
  `id: ${ID}`,
  'title: Reading list',
  `createdAt: ${T1}`,
  `updatedAt: ${T2}`,
  'parentId: null',
  'tags:',
  '  - books',
  'links: []',
  '---',
  '',
  `<!-- kavilo:block {"id":"${B1}","createdAt":"${T1}","updatedAt":"${T1}"} -->`,
  'Start with [[Deep Work]].',
  '<!-- kavilo:end -->',
  '',
  `<!-- kavilo:block {"id":"${B2}","createdAt":"${T2}","updatedAt":"${T2}"} -->`,
  'Notes:',
  '- chapter 1',
  '<!-- kavilo:end -->',
];
const EXAMPLE = EXAMPLE_LINES.map((line) => `${line}\n`).join('');

const exampleThought: Thought = {
  id: ID,
  title: 'Reading list',
  createdAt: T1,
  updatedAt: T2,
  parentId: null,
  tags: ['books'],
  links: [],
  blocks: [
    { id: B1, content: 'Start with [[Deep Work]].', createdAt: T1, updatedAt: T1 },
    { id: B2, content: 'Notes:\n- chapter 1', createdAt: T2, updatedAt: T2 },
  ],
};

function withBlocks(blocks: Thought['blocks'], change: Partial<Thought> = {}): Thought {
  return { ...exampleThought, ...change, blocks };
}

function block(content: string, id = B1): Thought['blocks'][number] {
  return { id, content, createdAt: T1, updatedAt: T1 };
}

/** The frontmatter part of a file, delimiters included. */
const HEAD = EXAMPLE.slice(0, EXAMPLE.indexOf('---\n\n') + 4);
const START1 = `<!-- kavilo:block {"id":"${B1}","createdAt":"${T1}","updatedAt":"${T1}"} -->`;
const START2 = `<!-- kavilo:block {"id":"${B2}","createdAt":"${T2}","updatedAt":"${T2}"} -->`;

function failure(text: string): string {
  const result = tryParseThought(text);
  if (result.ok) throw new Error('expected a failure');
  return result.message;
}

describe('serializeThought', () => {
  it('writes the reference example byte for byte', () => {
    expect(serializeThought(exampleThought)).toBe(EXAMPLE);
  });

  it('writes a thought without blocks as the frontmatter and three line breaks', () => {
    const text = serializeThought(withBlocks([]));
    expect(text.endsWith('links: []\n---\n\n\n')).toBe(true);
    expect(parseThought(text)).toEqual(withBlocks([]));
  });

  it('validates first: trimmed title, defaults, no undeclared keys', () => {
    const text = serializeThought({
      extra: 'dropped',
      blocks: [{ ...block('x'), note: 'dropped' }],
      updatedAt: T2,
      title: '  Reading list ',
      createdAt: T1,
      id: ID,
    });
    expect(text).toBe(
      [
        '---',
        `id: ${ID}`,
        'title: Reading list',
        `createdAt: ${T1}`,
        `updatedAt: ${T2}`,
        'parentId: null',
        'tags: []',
        'links: []',
        '---',
        '',
        START1,
        'x',
        '<!-- kavilo:end -->',
        '',
      ].join('\n'),
    );
  });

  it('refuses a thought that fails validation with the validation failure', () => {
    expect(() => serializeThought(withBlocks([block('a'), block('b')]))).toThrow(RecordValidationError);
    expect(() => serializeThought(withBlocks([block('a'), block('b')]))).toThrow('Duplicate block IDs');
    expect(() => serializeThought({ ...exampleThought, title: ' ' })).toThrow(RecordValidationError);
  });

  it('writes parent and links as plain ids, one item per line', () => {
    const text = serializeThought(withBlocks([], { parentId: B1, links: [B1, B2], tags: [] }));
    expect(text).toContain(`parentId: ${B1}\ntags: []\nlinks:\n  - ${B1}\n  - ${B2}\n---\n`);
  });

  it('writes attachments inside the start marker, keys in order, non-ASCII unescaped', () => {
    const data = 'data:audio/webm;codecs=opus;base64,GkXfo59ChoEBQveBAULygQRC';
    const attachments = [{ data, name: 'Заметка "1"\\ é\u0007', id: B2 }];
    const text = serializeThought(withBlocks([{ ...block('voice'), attachments }]));
    expect(text).toContain(
      `<!-- kavilo:block {"id":"${B1}","attachments":[{"id":"${B2}","name":"Заметка \\"1\\"\\\\ é\\u0007","data":"${data}"}],"createdAt":"${T1}","updatedAt":"${T1}"} -->\nvoice\n`,
    );
    expect(parseThought(text).blocks[0]!.attachments).toEqual(
      attachments.map(({ id, name, data }) => ({ id, name, data })),
    );
  });

  it('writes a block with an empty attachment list with that list', () => {
    const text = serializeThought(withBlocks([{ ...block('x'), attachments: [] }]));
    expect(text).toContain(`{"id":"${B1}","attachments":[],"createdAt"`);
    expect(parseThought(text).blocks[0]!.attachments).toEqual([]);
  });

  it('writes an empty block as the start marker, an empty line and the end marker', () => {
    const text = serializeThought(withBlocks([block('')]));
    expect(text.endsWith(`${START1}\n\n<!-- kavilo:end -->\n`)).toBe(true);
    expect(parseThought(text).blocks[0]!.content).toBe('');
  });

  it('escapes the block start inside content and reads it back', () => {
    const content = 'before\n<!-- kavilo:block {"id":"x"} -->\nafter <!-- kavilo:block ';
    const text = serializeThought(withBlocks([block(content)]));
    expect(text).toContain(
      'before\n<!-- kavilo:escaped-block {"id":"x"} -->\nafter <!-- kavilo:escaped-block \n',
    );
    expect(parseThought(text).blocks[0]!.content).toBe(content);
  });

  it('never writes CR of its own', () => {
    expect(serializeThought(exampleThought)).not.toContain('\r');
  });

  it.each([
    ['Reading list', 'title: Reading list'],
    ['true', 'title: "true"'],
    ['null', 'title: "null"'],
    ['~', 'title: "~"'],
    ['123', 'title: "123"'],
    ['1e5', 'title: "1e5"'],
    ['0x1F', 'title: "0x1F"'],
    ['.inf', 'title: ".inf"'],
    ['yes', 'title: "yes"'], // a boolean to YAML 1.1 readers
    ['#tag', 'title: "#tag"'],
    ['@home', 'title: "@home"'],
    ['[draft]', 'title: "[draft]"'],
    ['{x}', 'title: "{x}"'],
    ['- item', 'title: "- item"'],
    ['-item', 'title: -item'],
    ['?', 'title: "?"'],
    ['a: b', 'title: "a: b"'],
    ['12:30', 'title: "12:30"'], // base 60 to YAML 1.1 readers
    ['12:3a', 'title: 12:3a'],
    ['Notes:', 'title: "Notes:"'],
    ['a #b', 'title: "a #b"'],
    ['a#b', 'title: a#b'],
    ["it's", "title: it's"],
    ['say "hi"', 'title: say "hi"'],
    ['"hi" she said', `title: '"hi" she said'`],
    [`'a' and "b"`, `title: "'a' and \\"b\\""`],
    [`'a'`, `title: "'a'"`],
    ['bell\u0007', 'title: "bell\\a"'],
    ['tab\there', 'title: "tab\\there"'],
    ['\ud800lone', 'title: "\\ud800lone"'],
    ['Без названия', 'title: Без названия'],
    ['😀 emoji', 'title: 😀 emoji'],
  ])('writes the title %j as %j', (title, line) => {
    const text = serializeThought({ ...exampleThought, title });
    expect(text.split('\n')[2]).toBe(line);
    expect(parseThought(text).title).toBe(title);
  });

  it.each([
    [' padded ', '  - " padded "'],
    ['a\nb', '  - |-\n    a\n    b'],
    ['a\n', '  - |\n    a'],
    ['a\n ', '  - "a\\n "'],
  ])('writes the tag %j as %j', (tag, lines) => {
    const text = serializeThought({ ...exampleThought, tags: [tag] });
    expect(text).toContain(`tags:\n${lines}\nlinks: []\n`);
    expect(parseThought(text).tags).toEqual([tag]);
  });

  it('folds a long title at spaces onto lines indented by two spaces', () => {
    const title = Array.from({ length: 30 }, (_, i) => `word${i}`).join(' ');
    const text = serializeThought({ ...exampleThought, title });
    const lines = text.split('\n');
    expect(lines[2]!.startsWith('title: word0 ')).toBe(true);
    expect(lines[3]!.startsWith('  word')).toBe(true);
    for (const line of lines.slice(2, 6)) expect(line.length).toBeLessThanOrEqual(80);
    expect(parseThought(text).title).toBe(title);
  });

  it('writes a tag of only a blank and a line break so that it reads back', () => {
    // The yaml writer's literal block for this text would read back as "\n".
    const text = serializeThought({ ...exampleThought, tags: [' \n'] });
    expect(parseThought(text).tags).toEqual([' \n']);
  });

  it('gives the same text for the same thought', () => {
    fc.assert(
      fc.property(thoughtArbitrary, (t) => {
        const first = serializeThought(t);
        expect(serializeThought(structuredClone(t))).toBe(first);
        expect(serializeThought(validateThought(t))).toBe(first);
      }),
      { numRuns: 300 },
    );
  }, 60_000);
});

describe('parseThought', () => {
  it('reads the reference example', () => {
    expect(parseThought(EXAMPLE)).toEqual(exampleThought);
  });

  it('gives back the validated thought for every generated thought', () => {
    fc.assert(
      fc.property(thoughtArbitrary, (t) => {
        const text = serializeThought(t);
        expect(parseThought(text)).toStrictEqual(validateThought(t));
        expect(serializeThought(parseThought(text))).toBe(text);
      }),
      { numRuns: 1000 },
    );
  }, 60_000);

  it('reads CR LF line endings like LF, and the next write uses LF', () => {
    const crlf = EXAMPLE.replaceAll('\n', '\r\n');
    expect(parseThought(crlf)).toEqual(exampleThought);
    expect(serializeThought(parseThought(crlf))).toBe(EXAMPLE);
  });

  it('leaves a lone CR alone', () => {
    const text = serializeThought(withBlocks([block('a\rb')]));
    expect(parseThought(text).blocks[0]!.content).toBe('a\rb');
  });

  it('reads a file whose body is empty as a thought without blocks', () => {
    expect(parseThought(HEAD).blocks).toEqual([]);
    expect(parseThought(`${HEAD}\n \n\t\n`).blocks).toEqual([]);
    expect(parseThought(HEAD.slice(0, -1)).blocks).toEqual([]); // closing delimiter at the end of the text
  });

  it('reads a Markdown file without markers as one block with the thought’s id and times', () => {
    const t = parseThought(`${HEAD}\n  Hello  \n`);
    expect(t.blocks).toEqual([{ id: ID, content: 'Hello', createdAt: T1, updatedAt: T2 }]);
    const rewritten = serializeThought(t);
    expect(rewritten).toContain(
      `<!-- kavilo:block {"id":"${ID}","createdAt":"${T1}","updatedAt":"${T2}"} -->\nHello\n`,
    );
    expect(parseThought(rewritten)).toEqual(t);
  });

  it('reads a multi-line Markdown body as one block', () => {
    const t = parseThought(`${HEAD}# Title\n\nSome <!-- comment --> text\n<!-- kavilo:end -->\n`);
    expect(t.blocks[0]!.content).toBe('# Title\n\nSome <!-- comment --> text\n<!-- kavilo:end -->');
  });

  it('fails a Markdown body when the frontmatter lacks the times the block needs', () => {
    const head = `---\nid: ${ID}\ntitle: T\n---\n`;
    expect(failure(`${head}text`)).toMatch(/createdAt/);
  });

  it('keeps a final line break of the content', () => {
    const text = serializeThought(withBlocks([block('line\n'), block('\n\nx\n\n', B2)]));
    expect(text).toContain(`${START1}\nline\n\n<!-- kavilo:end -->`);
    expect(parseThought(text).blocks.map((b) => b.content)).toEqual(['line\n', '\n\nx\n\n']);
  });

  it('keeps an end marker inside content when more text follows it', () => {
    const content = 'a\n<!-- kavilo:end -->\nb';
    expect(parseThought(serializeThought(withBlocks([block(content)]))).blocks[0]!.content).toBe(content);
    const twice = 'a\n<!-- kavilo:end -->\n<!-- kavilo:end -->';
    expect(
      parseThought(serializeThought(withBlocks([block(twice), block('x', B2)]))).blocks[0]!.content,
    ).toBe(twice);
  });

  it('reads the escaped marker back as the block start (the escape cannot be undone exactly)', () => {
    const text = serializeThought(withBlocks([block('<!-- kavilo:escaped-block x')]));
    expect(parseThought(text).blocks[0]!.content).toBe('<!-- kavilo:block x');
  });

  it('accepts any whitespace between blocks', () => {
    const text = `${HEAD}${START1}\na\n<!-- kavilo:end --> \t\n\n\n${START2}\nb\n<!-- kavilo:end -->`;
    expect(parseThought(text).blocks.map((b) => b.content)).toEqual(['a', 'b']);
    const adjacent = `${HEAD}${START1}\na\n<!-- kavilo:end -->${START2}\nb\n<!-- kavilo:end -->`;
    expect(parseThought(adjacent).blocks.map((b) => b.content)).toEqual(['a', 'b']);
  });

  it('lets a key inside the metadata be overridden by the captured content, and drops undeclared keys', () => {
    const start = `<!-- kavilo:block {"content":"no","id":"${B1}","x":1,"createdAt":"${T1}","updatedAt":"${T1}"} -->`;
    const t = parseThought(`${HEAD}${start}\nyes\n<!-- kavilo:end -->\n`);
    expect(t.blocks).toEqual([block('yes')]);
  });

  it('drops undeclared frontmatter keys and lets the blocks override a `blocks` key', () => {
    const head = HEAD.replace('links: []\n', 'links: []\nmood: happy\nblocks: [1, 2]\n');
    const t = parseThought(`${head}${START1}\nx\n<!-- kavilo:end -->\n`);
    expect(t).toEqual(withBlocks([block('x')]));
    expect(serializeThought(t)).not.toContain('mood');
  });

  it('reads hand-written YAML: other key order, comments, flow lists, quoting, absent keys', () => {
    const head = [
      '---',
      '# written by hand',
      `updatedAt: "${T2}"`,
      `title: '  Reading list  '   # padded`,
      `id: ${ID}`,
      `createdAt: ${T1}`,
      'tags: [books, "x: y"]',
      '---',
      '',
    ].join('\n');
    const t = parseThought(`${head}${START1}\nx\n<!-- kavilo:end -->\n`);
    expect(t).toEqual({ ...withBlocks([block('x')]), tags: ['books', 'x: y'] });
  });

  it('reads a title of digits written by hand without quotes as a number, which fails', () => {
    const text = EXAMPLE.replace('title: Reading list', 'title: 123');
    expect(failure(text)).toMatch(/^title: /);
    const quoted = serializeThought({ ...exampleThought, title: '123' });
    expect(quoted).toContain('title: "123"\n');
    expect(parseThought(quoted).title).toBe('123');
  });

  it('keeps timestamps as texts (the core schema has no timestamp type)', () => {
    const text = EXAMPLE.replace(`createdAt: ${T1}`, 'createdAt: 2025-03-01T09:30:00Z');
    expect(parseThought(text).createdAt).toBe('2025-03-01T09:30:00Z');
  });
});

describe('parseThought failures', () => {
  it.each([
    ['an empty file', ''],
    ['no frontmatter', '# Just Markdown\n'],
    ['a byte order mark', `\ufeff${EXAMPLE}`],
    ['an unclosed frontmatter', `---\nid: ${ID}\ntitle: x\n`],
    ['a closing line of four hyphens', `---\nid: ${ID}\n----\n\nx\n`],
    ['a closing line with text after the hyphens', `---\nid: ${ID}\n--- x\n\nx\n`],
    ['an opening line with text after the hyphens', `--- x\nid: ${ID}\n---\n`],
    ['an opening delimiter without its line break', '---'],
    ['an opening delimiter directly closed', '---\n---\n'],
    ['a leading blank line', `\n${EXAMPLE}`],
    ['an opening delimiter ending in CR only', EXAMPLE.replace('---\n', '---\r')],
  ])('fails with "Missing Markdown frontmatter" for %s', (_, text) => {
    expect(failure(text)).toBe(MISSING_FRONTMATTER);
  });

  it.each([
    ['an empty frontmatter', '---\n\n---\n'],
    ['only a comment', '---\n# nothing\n---\n'],
    ['a null', '---\nnull\n---\n'],
    ['a text', '---\njust text\n---\n'],
    ['a number', '---\n42\n---\n'],
    ['a boolean', '---\ntrue\n---\n'],
  ])('fails with "Invalid frontmatter" for %s', (_, text) => {
    expect(failure(`${text}\nbody`)).toBe(INVALID_FRONTMATTER);
  });

  it('lets a sequence frontmatter through to validation', () => {
    const message = failure('---\n- a\n- b\n---\n');
    expect(message).not.toBe(INVALID_FRONTMATTER);
    expect(message).toMatch(/^id: /);
  });

  it.each([
    ['a duplicate key', EXAMPLE.replace('links: []', 'links: []\ntitle: again'), /Map keys must be unique/],
    ['a syntax error', EXAMPLE.replace('links: []', 'links: [unclosed'), /.+/],
    ['a bad indentation', EXAMPLE.replace('tags:\n  - books', 'tags:\n  - books\n - more'), /.+/],
    ['two documents', EXAMPLE.replace('links: []', 'links: []\n...\nx: 1'), /.+/],
  ])('fails with the YAML reader’s message for %s', (_, text, message) => {
    const result = tryParseThought(text);
    expect(result.ok).toBe(false);
    if (result.ok) return;
    expect(result.message).toMatch(message);
    expect(result.error).toBeInstanceOf(ThoughtParseError);
    expect(result.error.cause).toBeInstanceOf(Error);
    expect((result.error.cause as Error).name).toBe('YAMLParseError');
  });

  it('fails with the JSON reader’s message for malformed metadata', () => {
    const meta = `{id:"${B2}","createdAt":"${T2}","updatedAt":"${T2}"}`;
    const text = EXAMPLE.replace(START2, `<!-- kavilo:block ${meta} -->`);
    const jsonFailure = (() => {
      try {
        JSON.parse(meta);
      } catch (error) {
        return error as SyntaxError;
      }
    })();
    expect(failure(text)).toBe(jsonFailure!.message);
    expect((tryParseThought(text) as { error: ThoughtParseError }).error.cause).toBeInstanceOf(SyntaxError);
  });

  it.each([
    ['a start marker without metadata', `${HEAD}<!-- kavilo:block -->\ntext\n<!-- kavilo:end -->\n`],
    [
      'a start marker without its space',
      `${HEAD}<!-- kavilo:block{"id":"${B1}"} -->\ntext\n<!-- kavilo:end -->\n`,
    ],
    [
      'a metadata line broken in two',
      `${HEAD}<!-- kavilo:block {"id":\n"${B1}"} -->\ntext\n<!-- kavilo:end -->\n`,
    ],
    ['a missing end marker', `${HEAD}${START1}\ntext\n`],
    ['an end marker without its line break', `${HEAD}${START1}\n<!-- kavilo:end -->\n`],
    ['a single block followed by text', `${HEAD}${START1}\ntext\n<!-- kavilo:end -->\ntrailing\n`],
  ])('fails with "Damaged block markers" for %s', (_, text) => {
    expect(failure(text)).toBe(DAMAGED_BLOCK_MARKERS);
  });

  it.each([
    ['text before the first block', `${HEAD}intro\n\n${START1}\na\n<!-- kavilo:end -->\n`],
    [
      'text after the last of several blocks',
      `${HEAD}${START1}\na\n<!-- kavilo:end -->\n\n${START2}\nb\n<!-- kavilo:end -->\ntrailing\n`,
    ],
    ['a stray end marker before a block', `${HEAD}<!-- kavilo:end -->\n${START1}\na\n<!-- kavilo:end -->\n`],
  ])('fails with "Text outside block markers; move it inside a block" for %s', (_, text) => {
    expect(failure(text)).toBe(TEXT_OUTSIDE_BLOCKS);
  });

  it('takes text between two blocks into the first block (the end-marker rule binds)', () => {
    const text = `${HEAD}${START1}\na\n<!-- kavilo:end -->\nstray\n${START2}\nb\n<!-- kavilo:end -->\n`;
    const t = parseThought(text);
    expect(t.blocks).toHaveLength(1);
    expect(t.blocks[0]!.content).toBe(`a\n<!-- kavilo:end -->\nstray\n${START2}\nb`);
  });

  it('fails with "Duplicate block IDs" when two blocks share an id', () => {
    const text = EXAMPLE.replace(`{"id":"${B2}"`, `{"id":"${B1}"`);
    expect(failure(text)).toBe('blocks: Duplicate block IDs');
    const result = tryParseThought(text);
    expect(!result.ok && result.error.cause).toBeInstanceOf(RecordValidationError);
  });

  it.each([
    ['a title of only spaces', EXAMPLE.replace('title: Reading list', 'title: "   "'), /^title: /],
    ['a bad block id', EXAMPLE.replace(`{"id":"${B2}"`, '{"id":"nope"'), /^blocks\.1\.id: /],
    [
      'a timestamp with an offset',
      EXAMPLE.replace(`updatedAt: ${T2}`, 'updatedAt: 2025-03-02T18:05:12+02:00'),
      /^updatedAt: /,
    ],
    ['a null tag list', EXAMPLE.replace('tags:\n  - books', 'tags: null'), /^tags: /],
    [
      'a metadata array',
      EXAMPLE.replace(`{"id":"${B2}"`, `{"attachments":{},"id":"${B2}"`),
      /^blocks\.1\.attachments: /,
    ],
  ])('fails with the validation failure for %s', (_, text, message) => {
    expect(failure(text)).toMatch(message);
  });

  it('throws only ThoughtParseError from parseThought', () => {
    expect(() => parseThought('nope')).toThrow(ThoughtParseError);
    expect(() => parseThought('nope')).toThrow(MISSING_FRONTMATTER);
    expect(() => parseThought(null as unknown as string)).toThrow(ThoughtParseError);
  });

  it('fails quickly on deeply nested YAML instead of overflowing', () => {
    const deep = `---\nid: ${'['.repeat(20000)}\n---\n`;
    expect(tryParseThought(deep).ok).toBe(false);
  });
});

describe('parseThought on damaged files', () => {
  const mutation = fc.oneof(
    fc.record({ kind: fc.constant('cut' as const), at: fc.nat() }),
    fc.record({ kind: fc.constant('cutFront' as const), at: fc.nat() }),
    fc.record({ kind: fc.constant('duplicateLine' as const), at: fc.nat() }),
    fc.record({ kind: fc.constant('deleteLine' as const), at: fc.nat() }),
    fc.record({ kind: fc.constant('swapLines' as const), at: fc.nat(), to: fc.nat() }),
    fc.record({
      kind: fc.constant('flip' as const),
      at: fc.nat(),
      text: fc.string({ unit: 'binary', minLength: 1, maxLength: 1 }),
    }),
    fc.record({
      kind: fc.constant('insert' as const),
      at: fc.nat(),
      text: fc.string({ unit: 'binary', maxLength: 8 }),
    }),
    fc.record({
      kind: fc.constant('insertMarker' as const),
      at: fc.nat(),
      text: fc.constantFrom(
        '<!-- kavilo:block ',
        '<!-- kavilo:end -->',
        '\n<!-- kavilo:end -->\n',
        '---\n',
        '\n---\n',
        '{',
        '}',
        '"',
        ': ',
        '\r\n',
        '\ufeff',
        '&a ',
        '*a',
        '!!binary ',
        '? ',
      ),
    }),
  );

  type Mutation = typeof mutation extends fc.Arbitrary<infer M> ? M : never;

  function apply(text: string, m: Mutation): string {
    const lines = text.split('\n');
    const line = (n: number) => n % Math.max(lines.length, 1);
    const pos = (n: number) => n % (text.length + 1);
    switch (m.kind) {
      case 'cut':
        return text.slice(0, pos(m.at));
      case 'cutFront':
        return text.slice(pos(m.at));
      case 'duplicateLine':
        lines.splice(line(m.at), 0, lines[line(m.at)] ?? '');
        return lines.join('\n');
      case 'deleteLine':
        lines.splice(line(m.at), 1);
        return lines.join('\n');
      case 'swapLines': {
        const [a, b] = [line(m.at), line(m.to)];
        [lines[a], lines[b]] = [lines[b]!, lines[a]!];
        return lines.join('\n');
      }
      case 'flip':
        return text.slice(0, pos(m.at)) + m.text + text.slice(pos(m.at) + 1);
      case 'insert':
      case 'insertMarker':
        return text.slice(0, pos(m.at)) + m.text + text.slice(pos(m.at));
    }
  }

  it('gives a whole validated thought or one ThoughtParseError, never anything else', () => {
    let failures = 0;
    let successes = 0;
    fc.assert(
      fc.property(thoughtArbitrary, fc.array(mutation, { minLength: 1, maxLength: 4 }), (t, mutations) => {
        const text = mutations.reduce(apply, serializeThought(t));
        let parsed: Thought;
        try {
          parsed = parseThought(text);
        } catch (error) {
          expect(error).toBeInstanceOf(ThoughtParseError);
          expect(typeof (error as Error).message).toBe('string');
          expect((error as Error).message.length).toBeGreaterThan(0);
          expect(tryParseThought(text)).toMatchObject({ ok: false, message: (error as Error).message });
          failures++;
          return;
        }
        successes++;
        expect(validateThought(parsed)).toStrictEqual(parsed);
        // Written back, it reads the same, except where the format cannot give content back.
        const exact = parsed.blocks.every(
          (b) =>
            !b.content.includes('<!-- kavilo:escaped-block ') &&
            !b.content.includes('\r\n') &&
            !b.content.endsWith('\r'),
        );
        if (exact) expect(parseThought(serializeThought(parsed))).toStrictEqual(parsed);
      }),
      { numRuns: 1500 },
    );
    // Both outcomes occur, so the property says something about each.
    expect(failures).toBeGreaterThan(100);
    expect(successes).toBeGreaterThan(100);
  }, 60_000);

  it('gives a thought or one failure for arbitrary text after a frontmatter', () => {
    fc.assert(
      fc.property(fc.string({ unit: 'binary', maxLength: 200 }), fc.boolean(), (body, head) => {
        const text = head ? HEAD + body : body;
        const result = tryParseThought(text);
        if (result.ok) expect(validateThought(result.thought)).toStrictEqual(result.thought);
        else expect(result.error).toBeInstanceOf(ThoughtParseError);
      }),
      { numRuns: 1000 },
    );
  }, 60_000);
});
