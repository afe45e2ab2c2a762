import { UndirectedGraph } from 'graphology';
import { describe, expect, it, vi } from 'vitest';
import { defaultGraphPhysics } from '../model/records';
import { newThought, type GraphPhysics } from '../model/records';
import { buildThoughtGraph } from './buildThoughtGraph';
import { GraphSimulation, type PositionedNodeAttributes } from './simulation';
import { decayFactor, fadeScale } from './simulationStep';

type NodeRow = [key: string, x: number, y: number];
type EdgeRow = [source: string, target: string, kind?: string];

function makeGraph(nodes: NodeRow[], edges: EdgeRow[] = []) {
  const graph = new UndirectedGraph<PositionedNodeAttributes>({ allowSelfLoops: true });
  for (const [key, x, y] of nodes) graph.addNode(key, { x, y });
  for (const [source, target, kind = 'link'] of edges) graph.addEdge(source, target, { kind });
  return graph;
}

type TestGraph = ReturnType<typeof makeGraph>;

function positions(graph: TestGraph): number[][] {
  return graph.mapNodes((_key, attributes) => [attributes.x, attributes.y]);
}

const chain = (): TestGraph =>
  makeGraph(
    [
      ['a', 0, 0],
      ['b', 3, 1],
      ['c', 6, -1],
      ['d', 2, 5],
    ],
    [
      ['a', 'b'],
      ['b', 'c', 'tag'],
      ['a', 'd', 'block'],
    ],
  );

/** A chain whose node `a` was dragged to (10, 10) for half a second and then let go. */
function draggedChain(): { graph: TestGraph; sim: GraphSimulation } {
  const graph = chain();
  const sim = new GraphSimulation(graph);
  sim.grab('a');
  sim.move(10, 10);
  for (let i = 0; i < 30; i++) sim.step(1 / 60);
  sim.release();
  return { graph, sim };
}

/** Steps with 1/120 s until the simulation stops; returns the simulated seconds that took. */
function runToRest(sim: GraphSimulation, limitSeconds = 30): number {
  let steps = 0;
  while (sim.step(1 / 120) && steps < limitSeconds * 120) steps++;
  return (steps + 1) / 120;
}

describe('GraphSimulation', () => {
  it('starts at rest and leaves the builder positions alone', () => {
    const graph = chain();
    const before = positions(graph);
    const sim = new GraphSimulation(graph);
    expect(sim.active).toBe(false);
    expect(sim.step(1 / 60)).toBe(false);
    expect(positions(graph)).toEqual(before);
  });

  it('drives a built thought graph, one body per node in node order', () => {
    const first = newThought('First');
    const second = newThought('Second');
    const graph = buildThoughtGraph([first, { ...second, links: [first.id] }]);
    const sim = new GraphSimulation(graph);
    expect(sim.keys).toEqual(graph.nodes());
    expect(sim.springCount).toBe(1);
    sim.grab(first.id);
    sim.move(5, 5);
    sim.step(0.05);
    expect(graph.getNodeAttributes(first.id)).toMatchObject(sim.position(first.id)!);
    expect(graph.getNodeAttribute(first.id, 'label')).toBe('First');
  });

  it('counts springs and degrees without self-loops', () => {
    const graph = makeGraph(
      [
        ['a', 0, 0],
        ['b', 1, 0],
      ],
      [
        ['a', 'a'],
        ['a', 'b'],
      ],
    );
    const sim = new GraphSimulation(graph);
    expect(sim.springCount).toBe(1);
    expect([sim.degree('a'), sim.degree('b')]).toEqual([1, 1]);
  });

  describe('configure', () => {
    it('stays at rest when given the same values', () => {
      const sim = new GraphSimulation(chain(), { ...defaultGraphPhysics });
      sim.configure({ ...defaultGraphPhysics });
      expect(sim.active).toBe(false);
    });

    it.each(Object.keys(defaultGraphPhysics) as (keyof GraphPhysics)[])(
      'starts moving when %s changes',
      (key) => {
        const sim = new GraphSimulation(chain());
        sim.configure({ ...defaultGraphPhysics, [key]: defaultGraphPhysics[key] + 1 });
        expect(sim.active).toBe(true);
        expect(sim.settings[key]).toBe(defaultGraphPhysics[key] + 1);
      },
    );

    it.each([NaN, Infinity])('ignores a record holding %s', (value) => {
      const sim = new GraphSimulation(chain());
      sim.configure({ ...defaultGraphPhysics, repulsion: value });
      expect(sim.active).toBe(false);
      expect(sim.settings).toEqual(defaultGraphPhysics);
    });
  });

  describe('dragging', () => {
    it('pulls the grabbed node the same fraction of its way in each sub-step', () => {
      const sim = new GraphSimulation(makeGraph([['a', 0, 0]]));
      sim.grab('a');
      sim.move(1, 0);
      sim.step(1 / 120);
      const fraction = 1 - Math.exp(-32 / 120);
      expect(sim.position('a')!.x).toBeCloseTo(fraction, 12);
      sim.step(1 / 120);
      expect(sim.position('a')!.x).toBeCloseTo(fraction + (1 - fraction) * fraction, 12);
    });

    it('caps the speed at 80 units per second', () => {
      const sim = new GraphSimulation(makeGraph([['a', 0, 0]]));
      sim.grab('a');
      sim.move(1e6, 0);
      sim.step(1 / 120);
      expect(sim.position('a')!.x).toBeCloseTo(80 / 120, 12);
    });

    it.each([
      ['a non-finite target', (sim: GraphSimulation) => (sim.grab('a'), sim.move(NaN, 1))],
      ['an infinite target', (sim: GraphSimulation) => (sim.grab('a'), sim.move(1, -Infinity))],
      ['nothing grabbed', (sim: GraphSimulation) => sim.move(1, 1)],
      ['an unknown node', (sim: GraphSimulation) => (sim.grab('nope'), sim.move(1, 1))],
    ])('ignores a move with %s', (_name, act) => {
      const graph = chain();
      const before = positions(graph);
      const sim = new GraphSimulation(graph);
      act(sim);
      expect(sim.active).toBe(false);
      expect(sim.step(0.05)).toBe(false);
      expect(positions(graph)).toEqual(before);
    });

    it('cannot come to rest while a node is held', () => {
      const sim = new GraphSimulation(chain());
      sim.grab('a');
      sim.move(0, 0);
      for (let i = 0; i < 10 * 60; i++) sim.step(1 / 60);
      expect(sim.active).toBe(true);
      expect(sim.settling).toBe(0);
      expect(sim.quiet).toBe(0);
    });

    it('comes to rest within 6 s of simulated time after the release', () => {
      const { sim } = draggedChain();
      expect(sim.active).toBe(true);
      expect(runToRest(sim)).toBeLessThanOrEqual(6);
      expect(sim.accumulator).toBe(0);
      expect(sim.velocity('a')).toEqual({ x: 0, y: 0 });
    });

    it('lets a lone node drift back towards the origin and stop', () => {
      const graph = makeGraph([['a', 0, 0]]);
      const sim = new GraphSimulation(graph);
      sim.grab('a');
      sim.move(20, 0);
      for (let i = 0; i < 60; i++) sim.step(1 / 60);
      sim.release();
      const released = sim.position('a')!.x;
      expect(runToRest(sim)).toBeLessThanOrEqual(6);
      const rested = graph.getNodeAttribute('a', 'x');
      expect(rested).toBeGreaterThan(0);
      expect(rested).toBeLessThan(released);
    });
  });

  describe('step', () => {
    it('advances at most 0.05 s in one call, however long the frame', () => {
      const long = draggedChain();
      const clamped = draggedChain();
      const fine = draggedChain();
      long.sim.step(1);
      clamped.sim.step(0.05);
      for (let i = 0; i < 6; i++) fine.sim.step(1 / 120);
      expect(positions(long.graph)).toEqual(positions(clamped.graph));
      expect(positions(long.graph)).toEqual(positions(fine.graph));
    });

    it('keeps time shorter than a sub-step for the next call', () => {
      const halves = draggedChain();
      const whole = draggedChain();
      halves.sim.step(1 / 240);
      halves.sim.step(1 / 240);
      whole.sim.step(1 / 120);
      expect(positions(halves.graph)).toEqual(positions(whole.graph));
    });

    it('spreads the sub-steps of a call over later calls when asked to', () => {
      const spread = draggedChain();
      const whole = draggedChain();
      spread.sim.step(0.05, 2);
      expect(spread.sim.accumulator).toBeCloseTo(4 / 120, 12);
      spread.sim.step(0, 2);
      spread.sim.step(0, 2);
      whole.sim.step(0.05);
      expect(positions(spread.graph)).toEqual(positions(whole.graph));
    });

    it.each([NaN, Infinity, -Infinity, -1, 0])('adds nothing for an elapsed time of %s', (elapsed) => {
      const probed = draggedChain();
      const plain = draggedChain();
      const before = positions(probed.graph);
      expect(probed.sim.step(elapsed)).toBe(true);
      expect(probed.sim.accumulator).toBe(plain.sim.accumulator);
      probed.sim.step(1 / 60);
      plain.sim.step(1 / 60);
      expect(positions(probed.graph)).toEqual(positions(plain.graph));
      expect(positions(probed.graph)).not.toEqual(before);
    });

    it('writes the positions into the graph once per call', () => {
      const { graph, sim } = draggedChain();
      const update = vi.spyOn(graph, 'updateEachNodeAttributes');
      sim.step(0.05);
      expect(update).toHaveBeenCalledTimes(1);
      expect(graph.getNodeAttributes('b')).toMatchObject(sim.position('b')!);
    });

    it('ends as advance followed by writePositions, which leaves the graph alone until then', () => {
      const stepped = draggedChain();
      const advanced = draggedChain();
      const before = positions(advanced.graph);
      for (const [elapsed, limit] of [
        [1 / 60, Infinity],
        [0.05, 2],
        [0, 2],
        [1 / 30, Infinity],
      ] as const) {
        stepped.sim.step(elapsed, limit);
        expect(advanced.sim.advance(elapsed, limit)).toBe(stepped.sim.active);
      }
      expect(positions(advanced.graph)).toEqual(before);
      advanced.sim.writePositions();
      expect(positions(advanced.graph)).toEqual(positions(stepped.graph));
    });

    it('builds no quadtree while repulsion is off', () => {
      const graph = makeGraph([
        ['a', 1, 1],
        ['b', 1, 1],
        ['c', 4, 0],
      ]);
      const sim = new GraphSimulation(graph, { ...defaultGraphPhysics, repulsion: 0, centering: 0 });
      sim.configure({ ...defaultGraphPhysics, repulsion: 0, centering: 0, damping: 10 });
      sim.step(0.05);
      expect(sim.quadtreeBuilds).toBe(0);
      expect(sim.position('a')).toEqual(sim.position('b'));
      sim.configure({ ...defaultGraphPhysics, centering: 0, damping: 10 });
      sim.step(0.05);
      expect(sim.quadtreeBuilds).toBe(6);
    });

    it('pushes coinciding nodes apart in opposite directions, the same way every run', () => {
      const run = () => {
        const graph = makeGraph([
          ['a', 2, 3],
          ['b', 2, 3],
        ]);
        const sim = new GraphSimulation(graph, { ...defaultGraphPhysics, centering: 0 });
        sim.configure({ ...defaultGraphPhysics, centering: 0, damping: 0 });
        sim.step(1 / 120);
        return { a: sim.velocity('a')!, b: sim.velocity('b')!, graph };
      };
      const first = run();
      const second = run();
      expect(positions(first.graph)).toEqual(positions(second.graph));
      expect(first.b.x).toBe(-first.a.x);
      expect(first.b.y).toBe(-first.a.y);
      const angle = 17 * 2.399963;
      const speed = Math.hypot(first.a.x, first.a.y);
      expect(speed).toBeGreaterThan(0);
      expect(first.a.x / speed).toBeCloseTo(Math.cos(angle), 12);
      expect(first.a.y / speed).toBeCloseTo(Math.sin(angle), 12);
    });
  });
});

describe('decayFactor', () => {
  it.each([
    [65, 0.9365],
    [0, 0.9753],
    [100, 0.9162],
  ])('with damping %s is about %s per sub-step', (damping, expected) => {
    expect(decayFactor(damping)).toBeCloseTo(expected, 4);
  });

  it('grows by up to 12 per second as the forces fade out', () => {
    expect(decayFactor(65, 0)).toBeCloseTo(Math.exp(-(3 + 65 * 0.075 + 12) / 120), 15);
  });
});

describe('fadeScale', () => {
  it.each([
    [0, 1],
    [120, 1],
    [420, 0.5],
    [720, 0],
    [1200, 0],
  ])('after %s undisturbed sub-steps is %s', (steps, expected) => {
    expect(fadeScale(steps)).toBeCloseTo(expected, 12);
  });
});
