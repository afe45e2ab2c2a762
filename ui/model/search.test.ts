import { describe, expect, it } from 'vitest';
import type { Thought } from './records';
import { IncrementalSearch, searchThoughts } from './search';

const T0 = '2025-01-01T00:00:00.000Z';

function thought(n: number, title: string, tags: string[], contents: string[]): Thought {
  const id = `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
  return {
    id,
    title,
    createdAt: T0,
    updatedAt: T0,
    parentId: null,
    tags,
    links: [],
    blocks: contents.map((content, i) => ({
      id: `${id.slice(0, -2)}${i}0`,
      content,
      createdAt: T0,
      updatedAt: T0,
    })),
  };
}

const list = [
  thought(1, 'Greeting', [], ['hello world']),
  thought(2, 'Groceries', ['errands', 'Home'], ['milk', 'eggs']),
  thought(3, 'Empty', [], []),
];

describe('searchThoughts', () => {
  it.each([
    ['a padded upper-case query finds lower-case text', '  HELLO ', ['Greeting']],
    ['an empty query finds all', '', ['Greeting', 'Groceries', 'Empty']],
    ['a blank query finds all', ' \n ', ['Greeting', 'Groceries', 'Empty']],
    ['tags are searched', 'home', ['Groceries']],
    ['titles are searched', 'grocer', ['Groceries']],
    ['a line break matches across fields', 'errands\nhome\nmilk', ['Groceries']],
    ['the title is joined to the first tag', 'groceries\nerrands', ['Groceries']],
    ['words in different fields do not join without the line break', 'milkeggs', []],
    ['results keep list order', 'e', ['Greeting', 'Groceries', 'Empty']],
  ])('%s', (_name, query, titles) => {
    expect(searchThoughts(list, query).map((t) => t.title)).toEqual(titles);
  });

  it('sees a thought changed in place after it was searched', () => {
    const mutable = thought(4, 'Draft', [], ['old words']);
    expect(searchThoughts([mutable], 'new')).toEqual([]);
    mutable.blocks[0]!.content = 'new words';
    expect(searchThoughts([mutable], 'new')).toEqual([mutable]);
  });

  it('returns a new list, never the input', () => {
    expect(searchThoughts(list, '')).not.toBe(list);
  });
});

describe('IncrementalSearch', () => {
  it('answers every query of a typed, corrected and retyped search as searchThoughts does', () => {
    const search = new IncrementalSearch();
    const queries = [
      '',
      'e',
      'eg',
      'egg',
      'eggs',
      'egg',
      'e',
      'h',
      'ho',
      'hom',
      'home',
      ' home ',
      'hello',
      'm',
      'mi',
    ];
    for (const query of queries) expect(search.search(list, query)).toEqual(searchThoughts(list, query));
    // A new list (a save) is searched whole, never through the last results.
    const saved = [...list, thought(4, 'Eggplant', [], [])];
    expect(search.search(saved, 'egg').map((t) => t.title)).toEqual(['Groceries', 'Eggplant']);
  });
});
