import { describe, expect, it } from 'vitest';
import { newThought, type Thought } from '../model/records';
import { distinctTags, filterGraphThoughts, graphEmptyState, tagChoices } from './graphFilter';

function thought(title: string, tags: string[] = [], blocks: string[] = []): Thought {
  const base = newThought(title);
  return {
    ...base,
    tags,
    blocks: blocks.map((content) => ({
      id: crypto.randomUUID(),
      content,
      createdAt: base.createdAt,
      updatedAt: base.createdAt,
    })),
  };
}

const garden = thought('Garden Plans', ['home', 'Spring'], ['Tomatoes by the fence', 'Water at dawn']);
const taxes = thought('Taxes', ['home'], ['File before April']);
const poem = thought('A poem', ['spring'], ['Petals']);
const thoughts = [garden, taxes, poem];

describe('filterGraphThoughts', () => {
  it.each([
    ['', '', [garden, taxes, poem]],
    ['garden', '', [garden]],
    ['TOMATOES', '', [garden]],
    ['dawn', '', [garden]],
    // Tags are filtered on, never searched.
    ['spring', '', []],
    // Title and blocks are joined with single spaces, so a search may span them.
    ['plans tomatoes', '', [garden]],
    ['fence water', '', [garden]],
    // The search text is not trimmed.
    [' poem', '', [poem]],
    ['poem ', '', [poem]],
    ['', 'home', [garden, taxes]],
    ['', 'spring', [poem]],
    ['', 'Spring', [garden]],
    ['', 'hom', []],
    ['april', 'home', [taxes]],
    ['petals', 'home', []],
  ])('search %j with tag %j keeps the matching thoughts in store order', (search, tag, expected) => {
    expect(filterGraphThoughts(thoughts, { search, tag })).toEqual(expected);
  });

  it('hands back the same list when nothing filters, so the graph is not rebuilt for nothing', () => {
    expect(filterGraphThoughts(thoughts, { search: '', tag: '' })).toBe(thoughts);
  });
});

describe('distinctTags', () => {
  it('lists every tag once, in order of first appearance, case kept apart', () => {
    expect(distinctTags([poem, garden, taxes])).toEqual(['spring', 'home', 'Spring']);
  });
});

describe('tagChoices', () => {
  it('keeps the chosen tag on offer after the last thought carrying it lost it', () => {
    expect(tagChoices([taxes], 'spring')).toEqual(['home', 'spring']);
    expect(tagChoices([taxes], 'home')).toEqual(['home']);
    expect(tagChoices([taxes], '')).toEqual(['home']);
  });
});

describe('graphEmptyState', () => {
  it.each([
    [true, 'No matching thoughts', 'Try another search or tag.'],
    [false, 'Ideas grow through connection.', 'Create thoughts and connect them with [[wiki links]].'],
  ])('with thoughts in the workspace %s says %j', (hasThoughts, title, hint) => {
    expect(graphEmptyState(hasThoughts)).toEqual({ title, hint });
  });
});
