import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { backlinks, linkedThoughtIds, normalizeTitle } from './links';
import { createLinkIndex, type LinkIndex } from './linksIndex';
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

  // What a run of saves does to the list: a thought replaced by an edited copy, added, removed or
  // moved; now and then a list unlike the last.
  const stepArb = fc.oneof(
    fc.record({ kind: fc.constant('replace' as const), at: fc.nat(), by: thoughtArb }),
    fc.record({ kind: fc.constant('add' as const), at: fc.nat(), by: thoughtArb }),
    fc.record({ kind: fc.constant('remove' as const), at: fc.nat() }),
    fc.record({ kind: fc.constant('move' as const), at: fc.nat(), to: fc.nat() }),
    fc.record({ kind: fc.constant('fresh' as const), list: fc.array(thoughtArb, { maxLength: 10 }) }),
  );
  type Step = typeof stepArb extends fc.Arbitrary<infer S> ? S : never;

  function apply(list: readonly Thought[], step: Step): Thought[] {
    const next = [...list];
    if (step.kind === 'fresh') return [...step.list];
    if (step.kind === 'add') next.splice(step.at % (next.length + 1), 0, step.by);
    else if (next.length === 0) return next;
    else if (step.kind === 'replace') next[step.at % next.length] = step.by;
    else if (step.kind === 'remove') next.splice(step.at % next.length, 1);
    else next.splice(step.to % next.length, 0, ...next.splice(step.at % next.length, 1));
    return next;
  }

  /** `names` asks only what resolving links needs, so the backlink tables are never built. */
  function expectDefinitions(index: LinkIndex, thoughts: readonly Thought[], names = false): void {
    for (const thought of thoughts) {
      expect(index.linkedIds(thought)).toEqual(linkedThoughtIds(thought, thoughts));
      if (!names) expect(index.backlinks(thought)).toEqual(backlinks(thought, thoughts));
    }
    for (const title of titles) {
      const form = normalizeTitle(title);
      expect(index.hasTitle(form)).toBe(thoughts.some((thought) => normalizeTitle(thought.title) === form));
    }
  }

  it('answers as the definitions do when each index is derived from the last', () => {
    fc.assert(
      fc.property(
        fc.array(thoughtArb, { maxLength: 10 }),
        fc.array(fc.record({ step: stepArb, ask: fc.constantFrom('nothing', 'names', 'all') }), {
          maxLength: 12,
        }),
        (first, steps) => {
          let thoughts: readonly Thought[] = first;
          let index = createLinkIndex(thoughts);
          expectDefinitions(index, thoughts);
          const made: [LinkIndex, readonly Thought[]][] = [];
          for (const { step, ask } of steps) {
            thoughts = apply(thoughts, step);
            index = createLinkIndex(thoughts, index);
            made.push([index, thoughts]);
            // Lists nobody asked about are passed over, and tables of names alone are handed on
            // without backlinks; their successors still answer right.
            if (ask !== 'nothing') expectDefinitions(index, thoughts, ask === 'names');
          }
          // An index whose tables went on to a newer one still answers for its own list.
          for (const [old, list] of made) expectDefinitions(old, list);
        },
      ),
      { numRuns: 300 },
    );
  });

  /** Wraps thoughts so that every read of a thought's blocks is counted in `reads`. */
  function blockReads() {
    const counter = {
      reads: 0,
      counted: (thought: Thought): Thought =>
        new Proxy(thought, {
          get(target, key, receiver) {
            if (key === 'blocks') counter.reads += 1;
            return Reflect.get(target, key, receiver);
          },
        }),
    };
    return counter;
  }

  /** Thought n of a numbered list, titled "Thought n", with one block. */
  const numbered = (n: number, content: string, links: string[] = []): Thought => ({
    id: `t-${n}`,
    title: `Thought ${n}`,
    createdAt: T0,
    updatedAt: T0,
    parentId: null,
    tags: [],
    links,
    blocks: [{ id: `b-${n}`, content, createdAt: T0, updatedAt: T0 }],
  });

  it('takes over the tables for an edit instead of reading every thought again', () => {
    const counter = blockReads();
    const many = Array.from({ length: 2_000 }, (_, n) =>
      counter.counted(numbered(n, `See [[Thought ${(n * 7) % 2_000}]]`, n > 0 ? [`t-${n - 1}`] : [])),
    );
    const first = createLinkIndex(many);
    expect(first.backlinks(many[5]!).map(({ id }) => id)).toEqual(['t-6', 't-1715']);
    const edited = [...many];
    edited[6] = counter.counted({ ...many[6]!, links: [], blocks: [] });
    counter.reads = 0;
    const next = createLinkIndex(edited, first);
    expect(next.backlinks(edited[5]!).map(({ id }) => id)).toEqual(['t-1715']);
    expect(next.backlinks(edited[1]!).map(({ id }) => id)).toEqual(['t-2', 't-1143']);
    // The records that left and came, and those asked about, are read; not the other 2,000.
    expect(counter.reads).toBeLessThan(100);
    expect(createLinkIndex(edited).backlinks(edited[5]!)).toEqual(next.backlinks(edited[5]!));
  });

  it("resolves titles and one thought's links without reading the other thoughts' blocks", () => {
    const counter = blockReads();
    const many = Array.from({ length: 2_000 }, (_, n) =>
      counter.counted(numbered(n, `See [[Thought ${n + 1}]]`)),
    );
    const index = createLinkIndex(many);
    expect(index.hasTitle(normalizeTitle('THOUGHT 1999'))).toBe(true);
    expect(index.hasTitle(normalizeTitle('Thought 2000'))).toBe(false);
    expect(index.linkedIds(many[7]!)).toEqual(['t-8']);
    expect(counter.reads).toBeLessThan(5);
    expect(index.backlinksReady()).toBe(false);
    expect(index.backlinks(many[8]!).map(({ id }) => id)).toEqual(['t-7']);
    expect(index.backlinksReady()).toBe(true);

    // The tables go on to the next list's index, backlinks with them once they were read.
    const edited = many.with(3, { ...many[3]!, title: 'Renamed' });
    expect(createLinkIndex(edited, index).backlinksReady()).toBe(true);
    const unasked = createLinkIndex(many.slice(1));
    unasked.hasTitle('x');
    expect(createLinkIndex(many, unasked).backlinksReady()).toBe(false);
  });
});
