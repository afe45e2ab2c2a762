import { describe, expect, it } from 'vitest';
import { controlAfterKey, rowAfterKey, rowAfterRemoval } from './listKeyboard';

describe('rowAfterKey', () => {
  it.each([
    ['ArrowDown', 0, 5, 1],
    ['ArrowDown', 4, 5, 4],
    ['ArrowUp', 3, 5, 2],
    ['ArrowUp', 0, 5, 0],
    ['Home', 3, 5, 0],
    ['End', 1, 5, 4],
    ['PageDown', 1, 30, 11],
    ['PageDown', 25, 30, 29],
    ['PageUp', 4, 30, 0],
    ['Enter', 2, 5, null],
    ['ArrowDown', 0, 0, null],
  ])('%s from row %i of %i goes to %s', (key, index, count, expected) => {
    expect(rowAfterKey(key, index, count)).toBe(expected);
  });
});

describe('controlAfterKey', () => {
  it.each([
    ['ArrowRight', 0, 3, 1],
    ['ArrowRight', 2, 3, null],
    ['ArrowLeft', 2, 3, 1],
    ['ArrowLeft', 0, 3, null],
    ['ArrowDown', 1, 3, null],
  ])('%s from control %i of %i goes to %s', (key, index, count, expected) => {
    expect(controlAfterKey(key, index, count)).toBe(expected);
  });
});

describe('rowAfterRemoval', () => {
  it.each([
    [['a', 'b', 'c'], 'b', 'c'],
    [['a', 'b', 'c'], 'c', 'b'],
    [['a'], 'a', null],
    [['a', 'b'], 'z', null],
  ])('in %j, removing %s gives the focus to %s', (ids, removed, expected) => {
    expect(rowAfterRemoval(ids, removed)).toBe(expected);
  });
});
