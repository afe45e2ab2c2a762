import { describe, expect, it } from 'vitest';
import { filterThoughts } from './thoughtLibrary';

const thought = (title: string, ...contents: string[]) => ({
  title,
  blocks: contents.map((content) => ({ content })),
});

describe('filterThoughts', () => {
  const thoughts = [thought('Garden plans', 'Tomatoes'), thought('Ёлка', 'Новый год'), thought('Trip')];

  it.each([
    ['', ['Garden plans', 'Ёлка', 'Trip']],
    ['TOMATO', ['Garden plans']],
    ['ёлк', ['Ёлка']],
    // Title and blocks are joined by a blank, so a search may span them.
    ['plans tomatoes', ['Garden plans']],
    ['nothing', []],
  ])('keeps the thoughts matching %j in store order', (query, expected) => {
    expect(filterThoughts(thoughts, query, 'ru-RU').map((t) => t.title)).toEqual(expected);
  });
});
