import fc from 'fast-check';
import YAML from 'yaml';
import { describe, expect, it } from 'vitest';
import {
  DECLINED,
  misreadByYaml11,
  readFrontmatter,
  readFrontmatterFast,
  readFrontmatterWithYaml,
  writeFrontmatter,
  writeFrontmatterFast,
  writeFrontmatterWithYaml,
} from './frontmatter';
import type { ThoughtFrontmatter } from './frontmatter';
import { validateThought } from './records';
import { identifier, thought, timestamp, trickyText, TRICKY_TEXTS } from './thoughtFile.fixtures';

const ID = '3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90';
const T1 = '2025-03-01T09:30:00.000Z';

const base: ThoughtFrontmatter = {
  id: ID,
  title: 'Reading list',
  createdAt: T1,
  updatedAt: T1,
  parentId: null,
  tags: [],
  links: [],
};

/** Validated frontmatter values, as serializeThought hands them to the writer. */
const frontmatter: fc.Arbitrary<ThoughtFrontmatter> = thought.map((t) => {
  const { blocks: _, ...fm } = validateThought(t);
  return fm;
});

/** Whether any text of the frontmatter is one a YAML 1.1 reader would misread when plain. */
const hasYaml11Text = (fm: ThoughtFrontmatter) =>
  [fm.id, fm.title, fm.createdAt, fm.updatedAt, fm.parentId ?? '', ...fm.tags, ...fm.links].some(
    misreadByYaml11,
  );

/** What the `yaml` package reads, or the error it throws. */
function yamlRead(text: string): { value: unknown } | { error: unknown } {
  try {
    return { value: readFrontmatterWithYaml(text) };
  } catch (error) {
    return { error };
  }
}

describe('writeFrontmatter', () => {
  it('writes ordinary values in the fast writer’s form', () => {
    const fm = { ...base, parentId: ID, tags: ['books', 'to read', '123'], links: [ID] };
    expect(writeFrontmatterFast(fm)).toBe(
      [
        `id: ${ID}`,
        'title: Reading list',
        `createdAt: ${T1}`,
        `updatedAt: ${T1}`,
        `parentId: ${ID}`,
        'tags:',
        '  - books',
        '  - to read',
        '  - "123"',
        'links:',
        `  - ${ID}`,
        '',
      ].join('\n'),
    );
  });

  it('gives exactly the yaml writer’s text wherever the fast writer answers', () => {
    let answered = 0;
    fc.assert(
      fc.property(frontmatter, (fm) => {
        const fast = writeFrontmatterFast(fm);
        if (fast === undefined) return;
        answered++;
        // Texts other tools would misread are quoted where the yaml writer would leave them plain.
        if (!hasYaml11Text(fm)) expect(fast).toBe(YAML.stringify(fm));
        expect(writeFrontmatterWithYaml(fm)).toBe(fast);
      }),
      { numRuns: 3000 },
    );
    expect(answered).toBeGreaterThan(300);
  }, 60_000);

  it.each(TRICKY_TEXTS.map((text) => [text]))('agrees with the yaml writer for the tag %j', (tag) => {
    const fm = { ...base, tags: [tag, `${tag} x`, `x ${tag}`] };
    const fast = writeFrontmatterFast(fm);
    if (fast !== undefined) {
      expect(fast).toBe(writeFrontmatterWithYaml(fm));
      if (!hasYaml11Text(fm)) expect(fast).toBe(YAML.stringify(fm));
    }
    expect(readFrontmatterWithYaml(writeFrontmatter(fm))).toStrictEqual(fm);
  });

  it('writes text the yaml reader gives back exactly, for every generated value', () => {
    fc.assert(
      fc.property(frontmatter, (fm) => {
        expect(readFrontmatterWithYaml(writeFrontmatter(fm))).toStrictEqual(fm);
      }),
      { numRuns: 3000 },
    );
  }, 60_000);

  it('is the yaml writer’s text except where that text would not read back', () => {
    fc.assert(
      fc.property(frontmatter, (fm) => {
        const reference = YAML.stringify(fm);
        const read = yamlRead(reference);
        const exact = 'value' in read && JSON.stringify(read.value) === JSON.stringify(fm);
        if (exact && !hasYaml11Text(fm)) expect(writeFrontmatter(fm)).toBe(reference);
      }),
      { numRuns: 3000 },
    );
  }, 60_000);

  it.each([
    ['a title that fits on its line', 'x '.repeat(39) + 'y', 1],
    ['a title of 79 characters (never folded)', 'ab '.repeat(26) + 'c', 1],
    ['a title of 80 characters with spaces', 'ab '.repeat(26) + 'cd', 2],
    ['a long title without spaces', 'x'.repeat(150), 1],
    ['a long quoted title', `#${'word '.repeat(30)}end`, 3],
  ])('folds %s onto %i line(s)', (_, title, lines) => {
    const text = writeFrontmatter({ ...base, title });
    const titleLines = text.split('\n').slice(1, -6);
    expect(titleLines).toHaveLength(lines);
    for (const line of titleLines.slice(1)) expect(line.startsWith('  ')).toBe(true);
    expect(readFrontmatter(text)).toStrictEqual({ ...base, title });
  });

  it('double-quotes a text of only a blank and a line break, which the yaml writer gets wrong', () => {
    const fm = { ...base, tags: [' \n'] };
    expect(yamlRead(YAML.stringify(fm))).not.toStrictEqual({ value: fm });
    expect(writeFrontmatter(fm)).toContain('tags:\n  - "\\ \\n"\n');
    expect(readFrontmatter(writeFrontmatter(fm))).toStrictEqual(fm);
  });
});

// --- The fast reader ---------------------------------------------------------------------

const scalarForm = (text: string) =>
  fc.constantFrom(
    text,
    JSON.stringify(text),
    `'${text.replaceAll("'", "''")}'`,
    `${text} # comment`,
    `!!str ${text}`,
    `&anchor ${text}`,
    `"${text}"`,
    `'${text}'`,
    ` ${text}`,
    `${text} `,
    `|\n  ${text}`,
    `>-\n  ${text}\n  more`,
    `${text}\n  ${text}`,
    `${text}\n    ${text}`,
    `${text}\n   ${text}`,
    `${text}\n ${text}`,
    `"${text}\n  ${text}"`,
    `"${text}\n    ${text}"`,
    `"${text}\n\n  ${text}"`,
    `word\n  ${text}`,
    `"word\n  ${text}"`,
  );

const scalarLine = fc
  .tuple(
    fc.constantFrom('id', 'title', 'createdAt', 'updatedAt', 'parentId', 'mood', 'blocks', 'ID', 'title '),
    fc.oneof(trickyText, identifier, timestamp).chain(scalarForm),
    fc.constantFrom(': ', ':', ':  ', ' : ', ':\t'),
  )
  .map(([key, value, colon]) => `${key}${colon}${value}`);

const listLines = fc
  .tuple(
    fc.constantFrom('tags', 'links', 'parentId'),
    fc.array(fc.oneof(trickyText, identifier).chain(scalarForm), { maxLength: 3 }),
    fc.constantFrom('  - ', '- ', '    - ', '  -', '  -  '),
    fc.constantFrom('block', 'flow', 'empty', 'null'),
  )
  .map(([key, items, dash, form]) => {
    if (form === 'flow') return `${key}: [${items.join(', ')}]`;
    if (form === 'empty') return `${key}: []`;
    if (form === 'null') return `${key}:`;
    return [`${key}:`, ...items.map((item) => `${dash}${item}`)].join('\n');
  });

/** Frontmatter as a person might have edited it: any key order, forms, comments and spacing. */
const handEdited = fc
  .array(
    fc.oneof(
      { weight: 4, arbitrary: scalarLine },
      { weight: 2, arbitrary: listLines },
      {
        weight: 1,
        arbitrary: fc.constantFrom(
          '# comment',
          '',
          '  ',
          '---',
          '...',
          '? id',
          '%YAML 1.2',
          '<<: *a',
          '  continued',
        ),
      },
    ),
    { maxLength: 10 },
  )
  .map((lines) => lines.join('\n'));

/** The writer's own form, with tricky values put in. */
const writerForm = fc
  .record({ fm: frontmatter, title: trickyText.chain(scalarForm), tag: trickyText.chain(scalarForm) })
  .map(({ fm, title, tag }) => {
    const lines = writeFrontmatter(fm).slice(0, -1).split('\n');
    lines[1] = `title: ${title}`;
    const at = lines.indexOf('tags:');
    if (at !== -1) lines[at + 1] = `  - ${tag}`;
    return lines.join('\n');
  });

const mutated = (text: fc.Arbitrary<string>) =>
  fc
    .tuple(text, fc.nat(), fc.nat(), fc.string({ unit: 'binary', maxLength: 3 }))
    .map(([t, at, cut, insert]) => {
      const p = at % (t.length + 1);
      return t.slice(0, p) + insert + t.slice(p + (cut % 3));
    });

describe('readFrontmatterFast', () => {
  it('reads the writer’s form of the example', () => {
    const text = `id: ${ID}\ntitle: Reading list\ncreatedAt: ${T1}\nupdatedAt: ${T1}\nparentId: null\ntags:\n  - books\nlinks: []`;
    expect(readFrontmatterFast(text)).toStrictEqual({ ...base, tags: ['books'] });
  });

  it.each([
    ['a folded plain title', 'title: word word\n  word word', 'word word word word'],
    ['a folded double-quoted title', 'title: "#a: b\n  c #d\n  e"', '#a: b c #d e'],
    ['a single-quoted title', `title: '"x" y'`, '"x" y'],
    ['a plain title with quotes inside', `title: it's "x"`, `it's "x"`],
  ])('reads %s', (_, line, title) => {
    const text = [
      `id: ${ID}`,
      line,
      `createdAt: ${T1}`,
      `updatedAt: ${T1}`,
      'parentId: null',
      'tags: []',
      'links: []',
    ].join('\n');
    expect(readFrontmatterFast(text)).toStrictEqual({ ...base, title });
    expect(yamlRead(text)).toStrictEqual({ value: { ...base, title } });
  });

  it('reads folded list items', () => {
    const text = [
      `id: ${ID}`,
      'title: T',
      `createdAt: ${T1}`,
      `updatedAt: ${T1}`,
      'parentId: null',
      'tags:',
      '  - a b',
      '    c',
      '  - "#d',
      '    e"',
      'links: []',
    ].join('\n');
    expect(readFrontmatterFast(text)).toStrictEqual({ ...base, title: 'T', tags: ['a b c', '#d e'] });
    expect(yamlRead(text)).toStrictEqual({ value: { ...base, title: 'T', tags: ['a b c', '#d e'] } });
  });

  it('answers for the yaml writer’s folded titles and tags', () => {
    const title = Array.from({ length: 30 }, (_, i) => `word${i}`).join(' ');
    for (const value of [title, `#${title}`, `${title}: x`]) {
      const fm = { ...base, title: value, tags: [value] };
      const text = YAML.stringify(fm);
      expect(text.split('\n').length).toBeGreaterThan(10);
      expect(readFrontmatterFast(text.slice(0, -1))).toStrictEqual(fm);
    }
  });

  it('answers for everything the fast writer writes', () => {
    fc.assert(
      fc.property(frontmatter, (fm) => {
        const text = writeFrontmatterFast(fm);
        if (text !== undefined) expect(readFrontmatterFast(text.slice(0, -1))).toStrictEqual(fm);
      }),
      { numRuns: 3000 },
    );
  }, 60_000);

  it.each([
    ['a comment', `id: ${ID} # c`],
    ['a flow list', 'tags: [a, b]'],
    ['another key order', 'title: T\nid: x'],
    ['an escape', 'title: "a\\tb"'],
    ['a folded value indented by three', 'title: a\n   b'],
    ['a folded value indented by one', 'title: a\n b'],
    ['a folded value with an empty line', 'title: a\n\n  b'],
    ['a folded continuation that starts with an indicator', 'title: a\n  - b'],
    ['a folded continuation with a comment', 'title: a\n  b #c'],
    ['a folded double-quoted value with a blank at a line end', 'title: "a \n  b"'],
    ['an unclosed double-quoted value', 'title: "a\n  b'],
    ['a folded single-quoted value', "title: 'a\n  b'"],
    ['a line after a closed quoted value', 'title: "a"\n  b'],
    ['a block scalar', 'title: |\n  a'],
    ['an empty value', 'title:'],
    ['a tab', 'title: a\tb'],
    ['a trailing line break', 'links: []\n'],
    ['a number', 'title: 123'],
    ['a boolean', 'title: True'],
    ['a null written as ~', 'parentId: ~'],
    ['an alias', 'title: *a'],
    ['a tag', 'title: !!str 1'],
    ['two spaces after the colon', 'title:  T'],
    ['an unpaired apostrophe', "title: 'it's'"],
    ['a plain value ending with a colon', 'title: T:'],
  ])('declines %s', (_, line) => {
    const lines = [
      `id: ${ID}`,
      'title: T',
      `createdAt: ${T1}`,
      `updatedAt: ${T1}`,
      'parentId: null',
      'tags: []',
      'links: []',
    ];
    const key = line.split(':')[0]!;
    const at = lines.findIndex((l) => l.startsWith(`${key}:`));
    if (at === -1 || line.includes('\n')) lines.splice(at === -1 ? 1 : at, at === -1 ? 0 : 1, line);
    else lines[at] = line;
    expect(readFrontmatterFast(lines.join('\n'))).toBe(DECLINED);
  });

  it('agrees with the yaml reader wherever it answers (differential)', () => {
    let answered = 0;
    fc.assert(
      fc.property(
        fc.oneof(
          { weight: 3, arbitrary: writerForm },
          { weight: 2, arbitrary: frontmatter.map((fm) => writeFrontmatter(fm).slice(0, -1)) },
          { weight: 2, arbitrary: handEdited },
          { weight: 2, arbitrary: mutated(writerForm) },
          { weight: 1, arbitrary: mutated(handEdited) },
          { weight: 1, arbitrary: fc.string({ unit: 'binary', maxLength: 60 }) },
        ),
        (text) => {
          const fast = readFrontmatterFast(text);
          if (fast === DECLINED) return;
          answered++;
          expect(yamlRead(text)).toStrictEqual({ value: fast });
          expect(readFrontmatter(text)).toStrictEqual(fast);
        },
      ),
      { numRuns: 10000 },
    );
    expect(answered).toBeGreaterThan(500);
  }, 60_000);

  it('agrees with the yaml reader for each tricky text in every quoting form', () => {
    for (const text of TRICKY_TEXTS) {
      for (const form of [
        text,
        JSON.stringify(text),
        `'${text.replaceAll("'", "''")}'`,
        `"${text}"`,
        `'${text}'`,
      ]) {
        const source = `id: ${ID}\ntitle: ${form}\ncreatedAt: ${T1}\nupdatedAt: ${T1}\nparentId: null\ntags:\n  - ${form}\nlinks: []`;
        const fast = readFrontmatterFast(source);
        if (fast !== DECLINED) expect(yamlRead(source)).toStrictEqual({ value: fast });
      }
    }
  });
});

describe('readFrontmatter', () => {
  it('throws the yaml reader’s error for a duplicate key', () => {
    expect(() => readFrontmatter('id: a\nid: b')).toThrow(/Map keys must be unique/);
  });

  it('reads comments and flow lists through the yaml reader', () => {
    expect(readFrontmatter('# c\ntags: [a, "b: c"]\nid: x')).toStrictEqual({ tags: ['a', 'b: c'], id: 'x' });
  });

  it('reads an empty text as null and a lone scalar as that scalar', () => {
    expect(readFrontmatter('')).toBeNull();
    expect(readFrontmatter('42')).toBe(42);
  });
});
