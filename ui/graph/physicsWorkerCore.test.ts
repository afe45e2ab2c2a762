import { UndirectedGraph } from 'graphology';
import { describe, expect, it } from 'vitest';
import { defaultGraphPhysics } from '../model/records';
import type { FromPhysicsWorker, PhysicsCommand, ToPhysicsWorker } from './physicsProtocol';
import { PhysicsWorkerCore } from './physicsWorkerCore';
import {
  createSimulationState,
  graphSimulationState,
  GraphSimulation,
  type PositionedNodeAttributes,
} from './simulation';
import { manualTime } from './testSupport';

type Positions = Extract<FromPhysicsWorker, { type: 'positions' }>;

function graph() {
  const g = new UndirectedGraph<PositionedNodeAttributes>();
  [
    ['a', 0, 0],
    ['b', 3, 1],
    ['c', 6, -1],
    ['d', 2, 5],
  ].forEach(([key, x, y]) => g.addNode(key as string, { x: x as number, y: y as number }));
  g.addEdge('a', 'b', { kind: 'link' });
  g.addEdge('b', 'c', { kind: 'tag' });
  g.addEdge('a', 'd', { kind: 'block' });
  return g;
}

function startedCore(paused = false) {
  const time = manualTime();
  const sent: FromPhysicsWorker[] = [];
  const core = new PhysicsWorkerCore((message) => sent.push(message), time.clock);
  const { state } = graphSimulationState(graph(), defaultGraphPhysics);
  core.receive({ type: 'start', generation: 1, state, paused });
  let sequence = 0;
  const command = (c: PhysicsCommand, generation = 1) =>
    core.receive({ type: 'command', generation, sequence: ++sequence, command: c });
  const positions = () => sent.filter((m): m is Positions => m.type === 'positions');
  const giveBack = (message: Positions, generation = 1) =>
    core.receive({ type: 'return', generation, positions: message.positions } satisfies ToPhysicsWorker);
  return { core, time, sent, command, positions, giveBack };
}

describe('PhysicsWorkerCore', () => {
  it('moves the bodies exactly as GraphSimulation does with the same elapsed times', () => {
    const { command, time, positions, giveBack } = startedCore();
    const reference = new GraphSimulation(graph());
    command({ type: 'grab', index: 0 });
    command({ type: 'move', x: 10, y: 10 });
    reference.grab('a');
    reference.move(10, 10);
    // Each turn comes 1/120 s after the previous one; the reference steps the same.
    for (let turn = 0; turn < 40; turn++) {
      time.run(1000 / 120);
      reference.step(1 / 120);
      const latest = positions().at(-1)!;
      giveBack(latest);
    }
    const latest = positions().at(-1)!;
    const ref = reference.keys.map((key) => reference.position(key)!);
    expect([...latest.positions]).toEqual([...ref.map((p) => p.x), ...ref.map((p) => p.y)]);
    expect(latest.applied).toBe(2);
    expect(latest.active).toBe(true);
    expect(latest.subSteps).toBe(40);
  });

  it('keeps at most two buffers out and sends the latest positions when one comes back', () => {
    const { command, time, positions, giveBack } = startedCore();
    command({ type: 'configure', physics: { ...defaultGraphPhysics, repulsion: 10 } });
    time.run(200);
    expect(positions()).toHaveLength(2);
    giveBack(positions()[0]!);
    expect(positions()).toHaveLength(3);
    // The third carries the newest state, not the one of the turn when the buffers ran out.
    expect(positions()[2]!.subSteps).toBeGreaterThan(positions()[1]!.subSteps);
  });

  it('comes to rest, says so once, and stops its loop', () => {
    const { command, time, positions, giveBack, core } = startedCore();
    command({ type: 'configure', physics: { ...defaultGraphPhysics, repulsion: 10 } });
    for (let i = 0; i < 1000 && core.running; i++) {
      time.run(20);
      const latest = positions().at(-1);
      if (latest) giveBack(latest);
    }
    expect(core.running).toBe(false);
    const last = positions().at(-1)!;
    expect(last.active).toBe(false);
    const count = positions().length;
    time.run(1000);
    expect(positions()).toHaveLength(count);
  });

  it('does not move while paused, and goes on when the pause ends', () => {
    const { core, command, time, positions } = startedCore(true);
    command({ type: 'configure', physics: { ...defaultGraphPhysics, repulsion: 10 } });
    time.run(500);
    expect(positions()).toHaveLength(0);
    expect(time.pending()).toBe(0);
    core.receive({ type: 'pause', paused: false });
    time.run(50);
    expect(positions().length).toBeGreaterThan(0);
  });

  it('ignores commands and buffers of an earlier simulation', () => {
    const { core, command, time, positions, giveBack } = startedCore();
    command({ type: 'configure', physics: { ...defaultGraphPhysics, repulsion: 10 } });
    time.run(100);
    const old = positions()[0]!;
    const { state } = graphSimulationState(graph(), defaultGraphPhysics);
    core.receive({ type: 'start', generation: 2, state, paused: false });
    command({ type: 'grab', index: 0 }, 1);
    command({ type: 'move', x: 5, y: 5 }, 1);
    giveBack(old, 1);
    time.run(500);
    // The new simulation was never disturbed: it sends nothing and stays at rest.
    expect(positions().filter((m) => m.generation === 2)).toHaveLength(0);
    expect(core.running).toBe(false);
  });

  it('reports a simulation it cannot step, and stops', () => {
    const time = manualTime();
    const sent: FromPhysicsWorker[] = [];
    const core = new PhysicsWorkerCore((message) => sent.push(message), time.clock);
    const state = createSimulationState([0, 1], [0, 1], { a: [], b: [], kind: [] });
    // A broken state: its positions are missing.
    (state as { x: unknown }).x = null;
    core.receive({ type: 'start', generation: 1, state, paused: false });
    core.receive({
      type: 'command',
      generation: 1,
      sequence: 1,
      command: { type: 'configure', physics: { ...defaultGraphPhysics, repulsion: 5 } },
    });
    time.run(100);
    expect(sent).toEqual([{ type: 'failed', message: expect.any(String) }]);
    expect(core.running).toBe(false);
  });
});
