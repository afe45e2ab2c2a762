import { describe, expect, it } from 'vitest';
import type { Thought } from '../model/records';
import { mostConnected } from './graphBudget';

const STAMP = '2025-03-01T09:30:00.000Z';
const uuid = (n: number) => `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;

function thought(n: number, links: number[] = [], content = ''): Thought {
  const blocks = content ? [{ id: uuid(1000 + n), content, createdAt: STAMP, updatedAt: STAMP }] : [];
  return {
    id: uuid(n),
    title: `Thought ${n}`,
    createdAt: STAMP,
    updatedAt: STAMP,
    parentId: null,
    tags: [],
    links: links.map(uuid),
    blocks,
  };
}

describe('mostConnected', () => {
  it('keeps every thought within the budget, as the same list', () => {
    const thoughts = [thought(1), thought(2)];
    expect(mostConnected(thoughts, 2)).toBe(thoughts);
  });

  it('keeps the thoughts with the most links, in list order, ties going to the earlier one', () => {
    // 3 is linked by 1 and 4 and by a wiki link from 5; 4 links out twice; 1 and 5 once each.
    const thoughts = [
      thought(0),
      thought(1, [3]),
      thought(2),
      thought(3),
      thought(4, [3, 6]),
      thought(5, [], 'See [[Thought 3]]'),
      thought(6),
    ];
    expect(mostConnected(thoughts, 3).map((t) => t.id)).toEqual([uuid(1), uuid(3), uuid(4)]);
    expect(mostConnected(thoughts, 1).map((t) => t.id)).toEqual([uuid(3)]);
  });
});
