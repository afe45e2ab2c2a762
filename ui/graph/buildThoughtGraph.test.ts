import { describe, expect, it } from 'vitest';
import type { Thought } from '../model/records';
import {
  blockLabel,
  blockNodeKey,
  buildThoughtGraph,
  SHARED_TAG_PAIR_LIMIT,
  type ThoughtGraph,
} from './buildThoughtGraph';

const STAMP = '2025-03-01T09:30:00.000Z';
const uuid = (n: number) => `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;

interface ThoughtFields {
  title?: string;
  tags?: string[];
  links?: number[];
  blocks?: string[];
}

/** Thought number `n`; links name other thoughts by number, blocks are given by their text. */
function thought(n: number, fields: ThoughtFields = {}): Thought {
  return {
    id: uuid(n),
    title: fields.title ?? `Thought ${n}`,
    createdAt: STAMP,
    updatedAt: STAMP,
    parentId: null,
    tags: fields.tags ?? [],
    links: (fields.links ?? []).map(uuid),
    blocks: (fields.blocks ?? []).map((content, j) => ({
      id: uuid(100_000 + n * 100 + j),
      content,
      createdAt: STAMP,
      updatedAt: STAMP,
    })),
  };
}

const many = (count: number, fieldsOf: (i: number) => ThoughtFields = () => ({})) =>
  Array.from({ length: count }, (_, i) => thought(i, fieldsOf(i)));

function edgesOf(graph: ThoughtGraph): [string, string, string][] {
  return graph.mapEdges((_edge, attributes, source, target) => [source, target, attributes.kind]);
}

const positionsOf = (graph: ThoughtGraph) => graph.mapNodes((key, a) => [key, a.x, a.y]);

describe('buildThoughtGraph', () => {
  it('gives an empty graph for no thoughts', () => {
    const graph = buildThoughtGraph([]);
    expect([graph.order, graph.size]).toEqual([0, 0]);
  });

  it('keeps a single thought at the origin', () => {
    const graph = buildThoughtGraph([thought(1)]);
    expect(graph.getNodeAttributes(uuid(1))).toMatchObject({ x: 0, y: 0 });
  });

  it('describes each thought node', () => {
    const graph = buildThoughtGraph([thought(1, { title: 'Alpha', blocks: ['a', 'b', 'c'] })]);
    expect(graph.getNodeAttributes(uuid(1))).toEqual({
      x: 0,
      y: 0,
      size: 13,
      label: 'Alpha',
      color: '#a66bff',
      kind: 'thought',
      thoughtId: uuid(1),
    });
  });

  it.each([
    [0, 10],
    [1, 11],
    [8, 18],
    [12, 18],
  ])('sizes a thought with %s blocks at %s', (blocks, size) => {
    const graph = buildThoughtGraph([thought(1, { blocks: Array.from({ length: blocks }, () => 'x') })]);
    expect(graph.getNodeAttribute(uuid(1), 'size')).toBe(size);
  });

  it('places thoughts on the golden-angle spiral when the graph is too large to relax', () => {
    const graph = buildThoughtGraph(many(351));
    for (const i of [0, 1, 2, 350]) {
      const { x, y } = graph.getNodeAttributes(uuid(i));
      expect(Math.hypot(x, y)).toBeCloseTo(3 * Math.sqrt(i + 1), 12);
      expect(Math.atan2(y, x)).toBeCloseTo(Math.atan2(Math.sin(i * 2.39996), Math.cos(i * 2.39996)), 12);
    }
  });

  it('relaxes 350 nodes but leaves 351 (block nodes counted) on the spiral', () => {
    const spiralRadius = (graph: ThoughtGraph, i: number) => {
      const { x, y } = graph.getNodeAttributes(uuid(i));
      return Math.hypot(x, y);
    };
    // 100 thoughts with 251 blocks between them: 351 nodes.
    const thoughts = many(100, (i) => ({
      blocks: Array.from({ length: i < 51 ? 3 : 2 }, (_, j) => `b${j}`),
    }));
    const detailed = buildThoughtGraph(thoughts, true);
    expect(detailed.order).toBe(351);
    expect(spiralRadius(detailed, 1)).toBeCloseTo(3 * Math.sqrt(2), 12);
    const plain = buildThoughtGraph(thoughts, false);
    expect(spiralRadius(plain, 1)).not.toBeCloseTo(3 * Math.sqrt(2), 3);
    expect(
      positionsOf(plain)
        .flat()
        .every((v) => typeof v === 'string' || Number.isFinite(v)),
    ).toBe(true);
  });

  it('adds block nodes around their thought, joined by block edges', () => {
    const thoughts = many(351);
    thoughts[5] = thought(5, { blocks: ['# Title', 'second'] });
    const graph = buildThoughtGraph(thoughts, true);
    const centre = graph.getNodeAttributes(uuid(5));
    const key = blockNodeKey(uuid(5), thoughts[5]!.blocks[1]!.id);
    expect(key).toBe(`block:${uuid(5)}:${uuid(100_501)}`);
    expect(graph.getNodeAttributes(key)).toEqual({
      x: centre.x + Math.cos(2.39996) * 1.5,
      y: centre.y + Math.sin(2.39996) * 1.5,
      size: 4,
      label: 'second',
      color: '#cfb5f2',
      kind: 'block',
      thoughtId: uuid(5),
      blockId: uuid(100_501),
    });
    expect(graph.getEdgeAttributes(uuid(5), key)).toEqual({ color: '#564365', size: 0.6, kind: 'block' });
    expect(buildThoughtGraph(thoughts, false).hasNode(key)).toBe(false);
  });

  it.each<[string, Thought[]]>([
    ['explicit links both ways', [thought(1, { links: [2] }), thought(2, { links: [1] })]],
    [
      'wiki links both ways',
      [thought(1, { blocks: ['[[Thought 2]]'] }), thought(2, { blocks: ['see [[thought 1]]'] })],
    ],
    [
      'an explicit link and a wiki link back',
      [thought(1, { links: [2] }), thought(2, { blocks: ['[[Thought 1]]'] })],
    ],
    ['both kinds in one thought', [thought(1, { links: [2], blocks: ['[[Thought 2]]'] }), thought(2)]],
  ])('joins two thoughts once for %s', (_name, thoughts) => {
    const graph = buildThoughtGraph(thoughts);
    expect(edgesOf(graph)).toEqual([[uuid(1), uuid(2), 'link']]);
    expect(graph.getEdgeAttributes(uuid(1), uuid(2))).toEqual({ color: '#775298', size: 1.8, kind: 'link' });
  });

  it('drops links to thoughts outside the list and links to itself', () => {
    const graph = buildThoughtGraph([thought(1, { links: [1, 9], blocks: ['[[Thought 1]] [[Thought 9]]'] })]);
    expect(graph.size).toBe(0);
  });

  it.each<[string, Thought[], boolean, [string, string, string][]]>([
    [
      'a shared tag',
      [thought(1, { tags: ['idea'] }), thought(2, { tags: ['x', 'idea'] })],
      true,
      [[uuid(1), uuid(2), 'tag']],
    ],
    [
      'a shared tag with the flag off',
      [thought(1, { tags: ['idea'] }), thought(2, { tags: ['idea'] })],
      false,
      [],
    ],
    ['tags differing in case', [thought(1, { tags: ['Idea'] }), thought(2, { tags: ['idea'] })], true, []],
    [
      'a shared tag and a link',
      [thought(1, { tags: ['idea'] }), thought(2, { tags: ['idea'], links: [1] })],
      true,
      [[uuid(2), uuid(1), 'link']],
    ],
  ])('joins thoughts with %s as expected', (_name, thoughts, sharedTags, edges) => {
    expect(edgesOf(buildThoughtGraph(thoughts, false, sharedTags))).toEqual(edges);
  });

  it('adds tag edges pair by pair in list order', () => {
    const thoughts = [
      thought(1, { tags: ['b'] }),
      thought(2, { tags: ['a'] }),
      thought(3, { tags: ['a', 'b'] }),
      thought(4, { tags: ['b'] }),
    ];
    expect(edgesOf(buildThoughtGraph(thoughts)).map(([s, t]) => [s, t])).toEqual([
      [uuid(1), uuid(3)],
      [uuid(1), uuid(4)],
      [uuid(2), uuid(3)],
      [uuid(3), uuid(4)],
    ]);
  });

  it.each([
    [SHARED_TAG_PAIR_LIMIT, (SHARED_TAG_PAIR_LIMIT * (SHARED_TAG_PAIR_LIMIT - 1)) / 2],
    [SHARED_TAG_PAIR_LIMIT + 1, SHARED_TAG_PAIR_LIMIT],
    [1000, 999],
  ])('joins %i thoughts of one tag with %i tag edges', (count, edges) => {
    const graph = buildThoughtGraph(many(count, () => ({ tags: ['common'] })));
    expect(graph.size).toBe(edges);
  });

  it('chains the thoughts of a large tag in list order, beside the pairs of a small one', () => {
    const thoughts = many(SHARED_TAG_PAIR_LIMIT + 3, (i) => ({ tags: i < 2 ? ['big', 'small'] : ['big'] }));
    thoughts.push(thought(900, { tags: ['small'] }));
    const tagEdges = edgesOf(buildThoughtGraph(thoughts)).map(([s, t]) => [s, t]);
    const chain = thoughts
      .slice(0, -1)
      .flatMap((t, i, all) => (i + 1 < all.length ? [[t.id, all[i + 1]!.id]] : []));
    const expected = [...chain, [uuid(0), uuid(900)], [uuid(1), uuid(900)]];
    const sorted = (edges: string[][]) => edges.map((e) => e.join(' ')).sort();
    expect(sorted(tagEdges)).toEqual(sorted(expected));
  });

  it('shows the first of two thoughts with the same id', () => {
    const graph = buildThoughtGraph([
      thought(1, { title: 'First' }),
      thought(1, { title: 'Second' }),
      thought(2),
    ]);
    expect(graph.order).toBe(2);
    expect(graph.getNodeAttribute(uuid(1), 'label')).toBe('First');
  });

  it('gives identical positions when built twice', () => {
    const thoughts = many(40, (i) => ({
      links: [(i * 7) % 40],
      tags: [`t${i % 6}`],
      blocks: [`[[Thought ${(i + 3) % 40}]]`, 'text'],
    }));
    expect(positionsOf(buildThoughtGraph(thoughts, true))).toEqual(
      positionsOf(buildThoughtGraph(thoughts, true)),
    );
  });
});

describe('blockLabel', () => {
  it.each([
    ['a heading keeps its leading space', '# Plans', ' Plans'],
    ['wiki-link brackets vanish', 'See [[Alpha]] now', 'See Alpha now'],
    ['emphasis and code marks vanish', '**bold** and `code`', 'bold and code'],
    ['line breaks are kept', 'one\ntwo', 'one\ntwo'],
    ['text is cut after 42 characters', 'x'.repeat(50), 'x'.repeat(42)],
    ['marks do not count towards the 42', `${'#'.repeat(10)}${'y'.repeat(45)}`, 'y'.repeat(42)],
    ['a cut never splits a surrogate pair', `${'z'.repeat(41)}😀`, 'z'.repeat(41)],
  ])('%s', (_name, content, label) => {
    expect(blockLabel(content)).toBe(label);
  });
});
