import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { backlinks, linkedThoughtIds } from './links';
import { createLinkIndex } from './linksIndex';
import type { Thought } from './records';

const T0 = '2025-01-01T00:00:00.000Z';
const ids = Array.from({ length: 8 }, (_, n) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`);
// A few titles that collide in case and spacing, so resolution by title matters.
const titles = ['Alpha', 'alpha', ' ALPHA ', 'Beta', 'beta gamma', 'Ωmega', 'x'];
const pieces = [...titles.map((t) => `[[${t}]]`), '`', '```', '~~~', '[[', ']]', ' text ', '\n', 'Beta'];

const blockArb = fc.record({
  id: fc.constantFrom(...ids),
  content: fc.array(fc.constantFrom(...pieces), { maxLength: 8 }).map((parts) => parts.join('')),
});

const thoughtArb: fc.Arbitrary<Thought> = fc
  .record({
    // Repeated ids are allowed: nothing in the list guarantees they are unique.
    id: fc.constantFrom(...ids),
    title: fc.constantFrom(...titles),
    links: fc.array(fc.constantFrom(...ids, '00000000-0000-4000-8000-999999999999'), { maxLength: 4 }),
    blocks: fc.array(blockArb, { maxLength: 3 }),
  })
  .map(({ id, title, links, blocks }) => ({
    id,
    title,
    createdAt: T0,
    updatedAt: T0,
    parentId: null,
    tags: [],
    links,
    blocks: blocks.map((b) => ({ ...b, createdAt: T0, updatedAt: T0 })),
  }));

describe('createLinkIndex', () => {
  it('answers exactly as linkedThoughtIds and backlinks do', () => {
    fc.assert(
      fc.property(fc.array(thoughtArb, { maxLength: 12 }), (thoughts) => {
        const index = createLinkIndex(thoughts);
        for (const thought of thoughts) {
          expect(index.linkedIds(thought)).toEqual(linkedThoughtIds(thought, thoughts));
          expect(index.backlinks(thought)).toEqual(backlinks(thought, thoughts));
        }
      }),
      { numRuns: 300 },
    );
  });

  it('answers for a thought outside the indexed list as the definition does', () => {
    const [a, b] = ids;
    const inside: Thought = {
      id: a!,
      title: 'A',
      createdAt: T0,
      updatedAt: T0,
      parentId: null,
      tags: [],
      links: [b!],
      blocks: [],
    };
    const outside: Thought = { ...inside, id: b!, title: 'B', links: [a!] };
    const index = createLinkIndex([inside]);
    expect(index.linkedIds(outside)).toEqual(linkedThoughtIds(outside, [inside]));
    expect(index.backlinks(outside)).toEqual(backlinks(outside, [inside]));
  });
});
