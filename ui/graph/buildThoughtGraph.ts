// Builds the thought graph that the graph view draws and the physics moves: one node per thought,
// optionally one per block, an edge for every link, optionally one between thoughts sharing a tag,
// and a starting position for every node. Positions come from a golden-angle spiral, relaxed for
// small graphs, with no randomness: the same thoughts always give the same picture.
import { UndirectedGraph } from 'graphology';
import { createLinkIndex } from '../model/linksIndex';
import type { Thought } from '../model/records';

export type GraphNodeKind = 'thought' | 'block';
export type GraphEdgeKind = 'link' | 'block' | 'tag';

export interface GraphNodeAttributes {
  x: number;
  y: number;
  size: number;
  label: string;
  color: string;
  kind: GraphNodeKind;
  thoughtId: string;
  /** Only on block nodes. */
  blockId?: string;
}

export interface GraphEdgeAttributes {
  color: string;
  size: number;
  kind: GraphEdgeKind;
}

export type ThoughtGraph = UndirectedGraph<GraphNodeAttributes, GraphEdgeAttributes>;

/** Default colours; the view replaces them with the current theme's. */
export const THOUGHT_NODE_COLOR = '#a66bff';
export const BLOCK_NODE_COLOR = '#cfb5f2';
export const EDGE_STYLE: Readonly<Record<GraphEdgeKind, { color: string; size: number }>> = {
  link: { color: '#775298', size: 1.8 },
  block: { color: '#564365', size: 0.6 },
  tag: { color: '#35293f', size: 0.5 },
};

/** Graphs with more nodes keep their spiral positions: the relaxation compares every pair. */
export const RELAXATION_MAX_NODES = 350;
const RELAXATION_ROUNDS = 100;
const GOLDEN_ANGLE = 2.39996;
const BLOCK_LABEL_LENGTH = 42;
const BLOCK_ORBIT = 1.5;

export function blockNodeKey(thoughtId: string, blockId: string): string {
  return `block:${thoughtId}:${blockId}`;
}

/** 10 plus one per block, counting at most 8 blocks. */
export function thoughtNodeSize(blockCount: number): number {
  return 10 + Math.min(blockCount, 8);
}

/**
 * A block's label: its text without Markdown marks (`#`, `*`, backtick, brackets), untrimmed, cut to
 * 42 characters. A cut that would leave half of a surrogate pair drops that half, so the label
 * never ends in a broken character.
 */
export function blockLabel(content: string): string {
  const label = content.replace(/[#*`[\]]/g, '').slice(0, BLOCK_LABEL_LENGTH);
  const last = label.charCodeAt(label.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? label.slice(0, -1) : label;
}

function spiralPosition(index: number, count: number): [number, number] {
  const angle = index * GOLDEN_ANGLE;
  const radius = count === 1 ? 0 : Math.sqrt(index + 1) * 3;
  return [Math.cos(angle) * radius, Math.sin(angle) * radius];
}

/**
 * The graph of `thoughts` (in list order), with a node per block when `showBlocks` is set and an
 * edge between thoughts sharing a tag when `sharedTags` is set. Links to thoughts outside the list
 * vanish. Should the list hold two thoughts with the same id, the first one is shown.
 */
export function buildThoughtGraph(
  thoughts: readonly Thought[],
  showBlocks = false,
  sharedTags = true,
): ThoughtGraph {
  const graph: ThoughtGraph = new UndirectedGraph({ allowSelfLoops: false, multi: false });
  const shown: Thought[] = [];
  thoughts.forEach((thought, i) => {
    if (graph.hasNode(thought.id)) return;
    const [x, y] = spiralPosition(i, thoughts.length);
    graph.addNode(thought.id, {
      x,
      y,
      size: thoughtNodeSize(thought.blocks.length),
      label: thought.title,
      color: THOUGHT_NODE_COLOR,
      kind: 'thought',
      thoughtId: thought.id,
    });
    shown.push(thought);
  });

  const links = createLinkIndex(thoughts);
  for (const thought of shown) {
    for (const id of links.linkedIds(thought)) {
      if (!graph.hasEdge(thought.id, id)) graph.addEdge(thought.id, id, { ...EDGE_STYLE.link, kind: 'link' });
    }
    if (!showBlocks) continue;
    const { x, y } = graph.getNodeAttributes(thought.id);
    thought.blocks.forEach((block, j) => {
      const key = blockNodeKey(thought.id, block.id);
      if (graph.hasNode(key)) return;
      const angle = j * GOLDEN_ANGLE;
      graph.addNode(key, {
        x: x + Math.cos(angle) * BLOCK_ORBIT,
        y: y + Math.sin(angle) * BLOCK_ORBIT,
        size: 4,
        label: blockLabel(block.content),
        color: BLOCK_NODE_COLOR,
        kind: 'block',
        thoughtId: thought.id,
        blockId: block.id,
      });
      graph.addEdge(thought.id, key, { ...EDGE_STYLE.block, kind: 'block' });
    });
  }

  if (sharedTags) addSharedTagEdges(graph, shown);
  if (graph.order <= RELAXATION_MAX_NODES) relax(graph);
  return graph;
}

/**
 * Tags held by at most this many thoughts join every pair of them. A larger tag joins its thoughts
 * in a chain, in list order, so one tag adds edges in proportion to its thoughts, not to their
 * square: a tag on 5,000 thoughts would otherwise add 12.5 million edges.
 */
export const SHARED_TAG_PAIR_LIMIT = 24;

/**
 * Joins thoughts with a tag in common (exact, case-sensitive) that are not joined yet: every pair
 * for a tag of at most `SHARED_TAG_PAIR_LIMIT` thoughts, each to the next one for a larger tag.
 * Pairs are found through a tag index rather than by comparing all pairs, then added in list order
 * of the first thought and then the second, as a comparison of all pairs would add them.
 */
function addSharedTagEdges(graph: ThoughtGraph, shown: readonly Thought[]): void {
  const holders = new Map<string, number[]>();
  shown.forEach((thought, i) => {
    for (const tag of new Set(thought.tags)) {
      const list = holders.get(tag);
      if (list) list.push(i);
      else holders.set(tag, [i]);
    }
  });
  const n = shown.length;
  const pairs = new Set<number>();
  let chained = 0;
  for (const list of holders.values()) {
    if (list.length > SHARED_TAG_PAIR_LIMIT) {
      for (let p = 0; p + 1 < list.length; p++) pairs.add(list[p]! * n + list[p + 1]!);
      chained += 1;
      continue;
    }
    for (let p = 0; p < list.length; p++)
      for (let q = p + 1; q < list.length; q++) pairs.add(list[p]! * n + list[q]!);
  }
  for (const pair of [...pairs].sort((a, b) => a - b)) {
    const first = shown[Math.floor(pair / n)]!.id;
    const second = shown[pair % n]!.id;
    if (!graph.hasEdge(first, second)) graph.addEdge(first, second, { ...EDGE_STYLE.tag, kind: 'tag' });
  }
  graph.setAttribute(CHAINED_TAGS, chained);
}

/** The graph attribute telling how many tags were joined in a chain rather than pair by pair. */
export const CHAINED_TAGS = 'chainedTags';

/** How many tags of the graph joined their thoughts in a chain (the view says so). */
export function chainedTagCount(graph: ThoughtGraph): number {
  const count: unknown = graph.getAttribute(CHAINED_TAGS);
  return typeof count === 'number' ? count : 0;
}

/**
 * 100 rounds of a simple force relaxation: a pull towards the origin, a soft repulsion between
 * every pair and a spring along every edge, all computed from the positions at the round's start.
 */
function relax(graph: ThoughtGraph): void {
  const count = graph.order;
  const x = new Float64Array(count);
  const y = new Float64Array(count);
  const indexOf = new Map<string, number>();
  graph.forEachNode((key, attributes) => {
    x[indexOf.size] = attributes.x;
    y[indexOf.size] = attributes.y;
    indexOf.set(key, indexOf.size);
  });
  const edgeCount = graph.size;
  const source = new Int32Array(edgeCount);
  const target = new Int32Array(edgeCount);
  const rest = new Float64Array(edgeCount);
  let e = 0;
  graph.forEachEdge((_edge, attributes, s, t) => {
    source[e] = indexOf.get(s)!;
    target[e] = indexOf.get(t)!;
    rest[e] = attributes.kind === 'block' ? 1.2 : 4;
    e++;
  });

  const dx = new Float64Array(count);
  const dy = new Float64Array(count);
  for (let round = 0; round < RELAXATION_ROUNDS; round++) {
    for (let a = 0; a < count; a++) {
      dx[a] = -0.006 * x[a]!;
      dy[a] = -0.006 * y[a]!;
    }
    for (let a = 0; a < count; a++) {
      const ax = x[a]!;
      const ay = y[a]!;
      for (let b = a + 1; b < count; b++) {
        const ddx = ax - x[b]!;
        const ddy = ay - y[b]!;
        const f = 0.07 / Math.max(0.2, ddx * ddx + ddy * ddy);
        dx[a] = dx[a]! + ddx * f;
        dy[a] = dy[a]! + ddy * f;
        dx[b] = dx[b]! - ddx * f;
        dy[b] = dy[b]! - ddy * f;
      }
    }
    for (let k = 0; k < edgeCount; k++) {
      const s = source[k]!;
      const t = target[k]!;
      const ddx = x[t]! - x[s]!;
      const ddy = y[t]! - y[s]!;
      const length = Math.max(0.1, Math.sqrt(ddx * ddx + ddy * ddy));
      const f = ((length - rest[k]!) * 0.018) / length;
      dx[s] = dx[s]! + ddx * f;
      dy[s] = dy[s]! + ddy * f;
      dx[t] = dx[t]! - ddx * f;
      dy[t] = dy[t]! - ddy * f;
    }
    for (let a = 0; a < count; a++) {
      x[a] = x[a]! + dx[a]!;
      y[a] = y[a]! + dy[a]!;
    }
  }

  let i = 0;
  graph.updateEachNodeAttributes(
    (_key, attributes) => {
      attributes.x = x[i]!;
      attributes.y = y[i]!;
      i++;
      return attributes;
    },
    { attributes: ['x', 'y'] },
  );
}
