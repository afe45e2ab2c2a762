// Graph figures: one physics sub-step of ours against one tick of d3-force on the same generated
// graphs (about two edges per node), and the time to build the thought graph.
import { forceLink, forceManyBody, forceSimulation, forceX, forceY } from 'd3-force';
import type { SimulationNodeDatum } from 'd3-force';
import { buildThoughtGraph } from '../../ui/graph/buildThoughtGraph';
import { createSimulationState } from '../../ui/graph/simulation';
import type { SpringKind } from '../../ui/graph/simulationState';
import { createScratch, subStep } from '../../ui/graph/simulationStep';
import type { Thought } from '../../ui/model/records';
import { median, random } from './support';

/** Seeded generator so that every run measures the same graphs. */

interface GeneratedGraph {
  x: Float64Array;
  y: Float64Array;
  a: number[];
  b: number[];
}

/** Nodes on the builder's spiral, each joined to two random earlier nodes. */
function generateGraph(count: number): GeneratedGraph {
  const next = random(count);
  const x = new Float64Array(count);
  const y = new Float64Array(count);
  const a: number[] = [];
  const b: number[] = [];
  for (let i = 0; i < count; i++) {
    const angle = i * 2.39996;
    const radius = Math.sqrt(i + 1) * 3;
    x[i] = Math.cos(angle) * radius;
    y[i] = Math.sin(angle) * radius;
    for (let k = 0; k < 2 && i > 0; k++) {
      a.push(i);
      b.push(Math.floor(next() * i));
    }
  }
  return { x, y, a, b };
}

function ourSubStep(graph: GeneratedGraph): () => void {
  const kind: SpringKind[] = graph.a.map(() => 'link');
  const state = createSimulationState(graph.x, graph.y, { a: graph.a, b: graph.b, kind });
  const scratch = createScratch(state.count);
  state.active = true;
  return () => subStep(state, scratch);
}

function d3Tick(graph: GeneratedGraph): () => void {
  const nodes: SimulationNodeDatum[] = Array.from(graph.x, (x, i) => ({ x, y: graph.y[i]! }));
  const links = graph.a.map((source, e) => ({ source, target: graph.b[e]! }));
  const simulation = forceSimulation(nodes)
    .force('charge', forceManyBody())
    .force('link', forceLink(links))
    .force('x', forceX())
    .force('y', forceY())
    .stop();
  return () => simulation.tick();
}

interface Timing {
  median: number;
  best: number;
}

/**
 * Median and best milliseconds of each action, run in alternation so that all see the same load.
 * On a shared machine other work only ever adds time, so the best run is the steadier figure.
 */
function timeAlternating(actions: (() => void)[], runs: number, warmup = 3): Timing[] {
  for (let i = 0; i < warmup; i++) for (const action of actions) action();
  const samples = actions.map((): number[] => []);
  for (let i = 0; i < runs; i++) {
    actions.forEach((action, k) => {
      const start = performance.now();
      action();
      samples[k]!.push(performance.now() - start);
    });
  }
  return samples.map((values) => ({ median: median(values), best: Math.min(...values) }));
}

const ID_PREFIX = '00000000-0000-4000-8000-';
const TIMESTAMP = '2025-01-01T00:00:00.000Z';
const idOf = (n: number) => ID_PREFIX + n.toString(16).padStart(12, '0');

/** Thoughts with two blocks each, wiki links and an explicit link to earlier ones, and a few tags. */
function generateThoughts(count: number): Thought[] {
  const next = random(count + 7);
  return Array.from({ length: count }, (_, i) => {
    const earlier = () => Math.floor(next() * Math.max(1, i));
    return {
      id: idOf(i),
      title: `Thought ${i}`,
      createdAt: TIMESTAMP,
      updatedAt: TIMESTAMP,
      parentId: null,
      tags: [`tag${i % Math.ceil(count / 5)}`],
      links: i > 0 ? [idOf(earlier())] : [],
      blocks: [0, 1].map((j) => ({
        id: idOf(count + i * 2 + j),
        content: `# Note ${i}.${j}\nSee [[Thought ${earlier()}]] and \`code\` for *details*.`,
        createdAt: TIMESTAMP,
        updatedAt: TIMESTAMP,
      })),
    };
  });
}

const fmt = (ms: number) => ms.toFixed(2).padStart(8);
const both = (t: Timing) => `${fmt(t.median)} ${fmt(t.best)}`;

export async function run(): Promise<void> {
  console.log('physics: one sub-step of ours, one d3-force tick; ~2 edges per node; ms, median and best');
  console.log('   nodes        our sub-step       d3-force tick   ours/d3 (median, best)');
  for (const [count, runs] of [
    [1000, 40],
    [5000, 15],
    [20000, 5],
  ] as const) {
    const graph = generateGraph(count);
    const [ours, theirs] = timeAlternating([ourSubStep(graph), d3Tick(graph)], runs) as [Timing, Timing];
    const ratios = `${(ours.median / theirs.median).toFixed(2)}, ${(ours.best / theirs.best).toFixed(2)}`;
    console.log(`${String(count).padStart(8)}  ${both(ours)}   ${both(theirs)}   ${ratios}`);
  }

  console.log('buildThoughtGraph, ms, median and best');
  for (const [count, runs, withBlocks] of [
    [350, 10, false],
    [5000, 3, false],
    [5000, 3, true],
  ] as const) {
    const thoughts = generateThoughts(count);
    const [timing] = timeAlternating([() => buildThoughtGraph(thoughts, withBlocks, true)], runs, 1) as [
      Timing,
    ];
    const shown = buildThoughtGraph(thoughts, withBlocks, true);
    const what = `${count} thoughts${withBlocks ? ' with blocks' : ''}`.padEnd(26);
    console.log(`${what}${both(timing)}   (${shown.order} nodes, ${shown.size} edges)`);
  }
}
