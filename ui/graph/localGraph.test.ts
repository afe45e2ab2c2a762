import { describe, expect, it } from 'vitest';
import { createLinkIndex } from '../model/linksIndex';
import type { Thought } from '../model/records';
import { localNeighbours, neighbourPosition } from './localGraph';

function thought(n: number, fields: Partial<Thought> = {}): Thought {
  const at = '2025-03-01T09:00:00.000Z';
  const id = `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
  return {
    id,
    title: `T${n}`,
    createdAt: at,
    updatedAt: at,
    parentId: null,
    tags: [],
    links: [],
    blocks: [],
    ...fields,
  };
}

function block(content: string) {
  const at = '2025-03-01T09:00:00.000Z';
  return { id: crypto.randomUUID(), content, createdAt: at, updatedAt: at };
}

describe('localNeighbours', () => {
  it('lists the first ten of twelve neighbours in store order, links and backlinks alike', () => {
    const others = Array.from({ length: 12 }, (_, i) => thought(i + 1));
    // Odd ones are linked from the centre, even ones link to it, by id or by wiki link.
    const centre = thought(0, {
      links: others
        .filter((_, i) => i % 2 === 0)
        .map((t) => t.id)
        .reverse(),
    });
    const list = [
      ...others.map((other, i) => (i % 2 === 1 ? { ...other, blocks: [block(`see [[${'T0'}]]`)] } : other)),
      centre,
    ];
    const shown = localNeighbours(centre, list, createLinkIndex(list));
    expect(shown.map((t) => t.title)).toEqual(['T1', 'T2', 'T3', 'T4', 'T5', 'T6', 'T7', 'T8', 'T9', 'T10']);
  });

  it('never lists the thought itself', () => {
    const self = thought(1, { blocks: [block('[[T1]]')] });
    self.links = [self.id];
    expect(localNeighbours(self, [self], createLinkIndex([self]))).toEqual([]);
  });
});

describe('neighbourPosition', () => {
  it.each([
    [0, 4, 120, 28],
    [1, 4, 190, 85],
    [2, 4, 120, 142],
    [3, 4, 50, 85],
  ])('places neighbour %i of %i at (%f, %f)', (k, n, x, y) => {
    const at = neighbourPosition(k, n);
    expect(at.x).toBeCloseTo(x, 6);
    expect(at.y).toBeCloseTo(y, 6);
  });
});
