import { describe, expect, it } from 'vitest';
import {
  assertTitleAvailable,
  backlinks,
  extractWikiLinks,
  linkedThoughtIds,
  normalizeTitle,
  renameThought,
  renameWikiLinks,
  resolveWikiLink,
} from './links';
import type { Thought } from './records';

const T0 = '2025-01-01T00:00:00.000Z';
const NOW = '2025-03-01T09:30:00.000Z';

function id(n: number): string {
  return `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
}

function thought(n: number, title: string, contents: string[] = [], links: number[] = []): Thought {
  return {
    id: id(n),
    title,
    createdAt: T0,
    updatedAt: T0,
    parentId: null,
    tags: [],
    links: links.map(id),
    blocks: contents.map((content, i) => ({ id: id(1000 * n + i), content, createdAt: T0, updatedAt: T0 })),
  };
}

describe('normalizeTitle', () => {
  it('trims and lower-cases', () => {
    expect(normalizeTitle('  Hello WORLD \n')).toBe('hello world');
  });
});

describe('extractWikiLinks', () => {
  it.each([
    [
      'case variants and inner spaces are distinct titles',
      '[[Alpha]] [[  alpha ]] [[Beta]] [[Alpha]]',
      ['Alpha', 'alpha', 'Beta'],
    ],
    ['a backtick fence hides its links', '```\n[[A]]\n``` [[B]]', ['B']],
    ['a tilde fence hides its links', 'x~~~[[A]]~~~[[B]]', ['B']],
    ['an inline span hides its links', '`[[A]]` and [[B]]', ['B']],
    ['an inline span may span lines', '`one\n[[A]]\ntwo` [[B]]', ['B']],
    ['removing code joins the text around it', '[[a`code`b]]', ['ab']],
    ['a fence is tried before an inline span', '```a`[[A]]`b``` [[B]]', ['B']],
    [
      'an unclosed backtick fence: two form an empty span, the third runs to the next backtick',
      '```[[A]] `[[B]]',
      ['B'],
    ],
    ['an unclosed backtick fence with no later backtick is plain text', '```[[A]]', ['A']],
    ['an unclosed tilde fence is plain text', '~~~ [[A]]', ['A']],
    ['a lone backtick is plain text', 'it`s [[A]]', ['A']],
    ['brackets around nothing or blanks are not links', '[[]] [[   ]]', []],
    ['a link may not span a line break', '[[Al\npha]] [[Al\r\npha]]', []],
    ['three opening brackets name a title with a bracket', '[[[a]]', ['[a']],
    ['a closing bracket inside ends the attempt', '[[a]b]] [[c]]', ['c']],
    ['links do not overlap', '[[a]][[b]]', ['a', 'b']],
  ])('%s', (_name, text, expected) => {
    expect(extractWikiLinks(text)).toEqual(expected);
  });
});

describe('linkedThoughtIds', () => {
  const alpha = thought(1, 'ALPHA');
  const beta = thought(2, 'Beta');
  const plan = thought(3, 'Plan');
  const plan2 = thought(4, 'plan');

  it.each<[string, Thought, Thought[], string[]]>([
    [
      'case variants of one title resolve to one id',
      thought(9, 'Source', ['[[Alpha]] [[ alpha ]] [[Beta]]']),
      [alpha, beta],
      [id(1), id(2)],
    ],
    [
      'explicit links come first, then wiki links',
      thought(9, 'S', ['[[Alpha]]'], [2]),
      [alpha, beta],
      [id(2), id(1)],
    ],
    ['an explicit link to a missing thought is ignored', thought(9, 'S', [], [77, 1]), [alpha], [id(1)]],
    [
      'a shared title resolves to every thought, in list order',
      thought(9, 'S', ['[[PLAN]]']),
      [plan, plan2],
      [id(3), id(4)],
    ],
    ['a link in code is not a link', thought(9, 'S', ['`[[Alpha]]`']), [alpha], []],
    ['a wiki link to a missing title is ignored', thought(9, 'S', ['[[Nobody]]']), [alpha], []],
    ['no self link, explicit or by title', thought(9, 'Self', ['[[self]]'], [9]), [thought(9, 'Self')], []],
    [
      'later blocks add in block order',
      thought(9, 'S', ['[[Beta]]', '[[Alpha]] [[Beta]]']),
      [alpha, beta],
      [id(2), id(1)],
    ],
  ])('%s', (_name, subject, others, expected) => {
    expect(linkedThoughtIds(subject, [...others, subject])).toEqual(expected);
  });

  it('only counts thoughts of the list it is given', () => {
    const source = thought(9, 'S', ['[[Alpha]]'], [2]);
    expect(linkedThoughtIds(source, [source])).toEqual([]);
  });
});

describe('backlinks', () => {
  it('lists every other thought that links here, in list order, once each', () => {
    const target = thought(1, 'Target', ['[[Target]]'], [1]);
    const a = thought(2, 'A', ['[[target]] [[TARGET]]'], [1]);
    const b = thought(3, 'B');
    const c = thought(4, 'C', [], [1]);
    expect(backlinks(target, [c, target, a, b]).map((t) => t.title)).toEqual(['C', 'A']);
  });
});

describe('renameWikiLinks', () => {
  const renamed = thought(1, 'Alpha');

  it.each([
    ['lower-case link', '[[alpha]]', '[[Gamma]]'],
    ['spaces inside the brackets', 'see [[  Alpha ]] now', 'see [[Gamma]] now'],
    ['inside inline code too', '`[[ALPHA]]`', '`[[Gamma]]`'],
    ['inside a fence too', '```\n[[Alpha]]\n```', '```\n[[Gamma]]\n```'],
    ['a longer title is untouched', '[[Alphabet]] [[Alpha]]', '[[Alphabet]] [[Gamma]]'],
  ])('rewrites %s', (_name, before, after) => {
    const source = thought(2, 'Source', [before, 'no link here']);
    const [, next] = renameWikiLinks([renamed, source], renamed, 'Gamma', NOW);
    expect(next?.blocks[0]?.content).toBe(after);
  });

  it('stamps only changed blocks and keeps everything else as the same values', () => {
    const source = thought(2, 'Source', ['[[alpha]]', 'plain', '[[Alphabet]]']);
    const bystander = thought(3, 'Other', ['[[Beta]]']);
    const list = [renamed, source, bystander];
    const next = renameWikiLinks(list, renamed, 'Gamma', NOW);
    expect(next).not.toBe(list);
    expect(next[0]).toBe(renamed);
    expect(next[2]).toBe(bystander);
    const changed = next[1]!;
    expect(changed.updatedAt).toBe(T0);
    expect(changed.blocks.map((b) => b.updatedAt)).toEqual([NOW, T0, T0]);
    expect(changed.blocks[1]).toBe(source.blocks[1]);
    expect(source.blocks[0]?.content).toBe('[[alpha]]');
  });

  it('inserts the new title literally', () => {
    const source = thought(2, 'S', ['[[Alpha]]']);
    const [, next] = renameWikiLinks([renamed, source], renamed, '$& $1', NOW);
    expect(next?.blocks[0]?.content).toBe('[[$& $1]]');
  });
});

describe('renameThought', () => {
  const alpha = thought(1, 'Alpha', ['self [[alpha]]']);
  const untitled = thought(2, 'Untitled Thought');
  const other = thought(3, 'Other', ['[[ALPHA]]']);
  const list = [alpha, untitled, other];

  it('rewrites links in every thought, itself included, then sets title and time', () => {
    const next = renameThought(list, id(1), 'Gamma', NOW);
    expect(next[0]).toMatchObject({
      title: 'Gamma',
      updatedAt: NOW,
      blocks: [{ content: 'self [[Gamma]]' }],
    });
    expect(next[2]).toMatchObject({ updatedAt: T0, blocks: [{ content: '[[Gamma]]' }] });
  });

  it.each([
    ['an unknown id', id(99), 'Gamma', 'Thought no longer exists'],
    [
      'a title another thought has in another case',
      id(1),
      'other',
      'A Thought with that title already exists',
    ],
    [
      'the default title in lower case when a thought carries it',
      id(1),
      'untitled thought',
      'A Thought with that title already exists',
    ],
  ])('refuses %s', (_name, target, title, message) => {
    expect(() => renameThought(list, target, title, NOW)).toThrow(message);
  });

  it.each(['Untitled Thought', 'Без названия', 'ALPHA'])('accepts %s', (title) => {
    expect(renameThought([...list, thought(4, 'Без названия')], id(1), title, NOW)[0]?.title).toBe(title);
  });
});

describe('assertTitleAvailable', () => {
  it('ignores the thought being renamed but no other', () => {
    const list = [thought(1, 'Alpha')];
    expect(() => assertTitleAvailable(list, ' alpha ', id(1))).not.toThrow();
    expect(() => assertTitleAvailable(list, ' alpha ')).toThrow('A Thought with that title already exists');
  });
});

describe('resolveWikiLink', () => {
  const list = [thought(1, 'Plan'), thought(2, 'plan')];

  it.each<[string, string, unknown]>([
    ['opens the first thought of that title', ' PLAN ', { kind: 'open', thought: list[0] }],
    ['offers to create a missing title, trimmed', ' New idea ', { kind: 'create', title: 'New idea' }],
    ['accepts 200 characters', 'x'.repeat(200), { kind: 'create', title: 'x'.repeat(200) }],
  ])('%s', (_name, title, expected) => {
    expect(resolveWikiLink(list, title)).toEqual(expected);
  });

  it.each(['', '   ', 'x'.repeat(201)])('refuses %j', (title) => {
    expect(() => resolveWikiLink(list, title)).toThrow('Linked titles must contain 1–200 characters.');
  });
});
