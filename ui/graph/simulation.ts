// GraphSimulation: the physics that moves the nodes of a thought graph when the user drags one or
// changes a parameter, and brings them to rest again.
//
// It reads node positions once, at construction, steps a SimulationState of typed arrays, and writes
// the positions back into the graph once per `step` call. The stepping itself lives in
// simulationStep.ts and needs neither the graph nor the DOM, so a view may run it elsewhere.
import type { AbstractGraph, Attributes } from 'graphology-types';
import { defaultGraphPhysics } from '../model/records';
import type { GraphPhysics } from '../model/records';
import { advanceSimulation, createScratch, type SimulationScratch } from './simulationStep';
import {
  configureState,
  copyPhysics,
  createSimulationState,
  grabBody,
  moveTarget,
  releaseBody,
  STEPS_PER_SECOND,
  type SimulationState,
  type SpringKind,
} from './simulationState';

export interface PositionedNodeAttributes extends Attributes {
  x: number;
  y: number;
}

/** Any graph whose nodes carry `x` and `y`; edges may carry a `kind`. */
export type SimulatedGraph = AbstractGraph<PositionedNodeAttributes, Attributes>;

export interface Point {
  x: number;
  y: number;
}

export class GraphSimulation {
  readonly graph: SimulatedGraph;
  /** Node keys in body order. */
  readonly keys: readonly string[];
  private readonly indexByKey = new Map<string, number>();
  private readonly state: SimulationState;
  private readonly scratch: SimulationScratch;

  constructor(graph: SimulatedGraph, physics: GraphPhysics = defaultGraphPhysics) {
    this.graph = graph;
    const keys: string[] = [];
    const xs: number[] = [];
    const ys: number[] = [];
    graph.forEachNode((key, attributes) => {
      this.indexByKey.set(key, keys.length);
      keys.push(key);
      xs.push(attributes.x);
      ys.push(attributes.y);
    });
    const a: number[] = [];
    const b: number[] = [];
    const kind: SpringKind[] = [];
    graph.forEachEdge((_edge, attributes, source, target) => {
      a.push(this.indexByKey.get(source)!);
      b.push(this.indexByKey.get(target)!);
      kind.push(attributes.kind as SpringKind);
    });
    this.keys = keys;
    this.state = createSimulationState(xs, ys, { a, b, kind }, physics);
    this.scratch = createScratch(keys.length);
  }

  get active(): boolean {
    return this.state.active;
  }

  get settings(): GraphPhysics {
    return copyPhysics(this.state.settings);
  }

  get bodyCount(): number {
    return this.state.count;
  }

  get springCount(): number {
    return this.state.springCount;
  }

  /** Key of the dragged node, or null. */
  get grabbed(): string | null {
    return this.state.grabbed < 0 ? null : (this.keys[this.state.grabbed] ?? null);
  }

  get target(): Point {
    return { x: this.state.targetX, y: this.state.targetY };
  }

  get accumulator(): number {
    return this.state.accumulator;
  }

  /** Seconds all bodies have been nearly still. */
  get quiet(): number {
    return this.state.quietSteps / STEPS_PER_SECOND;
  }

  /** Seconds since the last disturbance while nothing is grabbed. */
  get settling(): number {
    return this.state.settlingSteps / STEPS_PER_SECOND;
  }

  /** Number of quadtree builds so far (none while repulsion is off). */
  get quadtreeBuilds(): number {
    return this.scratch.treeBuilds;
  }

  position(key: string): Point | undefined {
    const i = this.indexByKey.get(key);
    return i === undefined ? undefined : { x: this.state.x[i]!, y: this.state.y[i]! };
  }

  velocity(key: string): Point | undefined {
    const i = this.indexByKey.get(key);
    return i === undefined ? undefined : { x: this.state.vx[i]!, y: this.state.vy[i]! };
  }

  degree(key: string): number | undefined {
    const i = this.indexByKey.get(key);
    return i === undefined ? undefined : this.state.degree[i];
  }

  /**
   * A deep copy of the whole state: plain data and typed arrays, fit for `postMessage` with its
   * buffers transferred, so a worker can continue exactly where this simulation stands.
   */
  exportState(): SimulationState {
    return structuredClone(this.state);
  }

  /** Takes new parameters: changed values restart the motion, identical ones change nothing. */
  configure(physics: GraphPhysics): void {
    configureState(this.state, physics);
  }

  /** Starts dragging a node (none when no node has that key); the target starts at its position. */
  grab(key: string): void {
    grabBody(this.state, this.indexByKey.get(key) ?? -1);
  }

  /** Moves the drag target (graph units) and sets the simulation running. */
  move(x: number, y: number): void {
    moveTarget(this.state, x, y);
  }

  /** Lets the dragged node go; a running simulation then comes to rest on its own. */
  release(): void {
    releaseBody(this.state);
  }

  /**
   * Advances by `elapsed` seconds of real time, writes the positions into the graph and returns
   * whether the simulation is still active. See `advanceSimulation` for `maxSubSteps`.
   */
  step(elapsed: number, maxSubSteps = Infinity): boolean {
    if (!this.state.active || !Number.isFinite(elapsed)) return this.state.active;
    const active = advanceSimulation(this.state, this.scratch, elapsed, maxSubSteps);
    this.writePositions();
    return active;
  }

  /**
   * `step` without writing the positions into the graph: an active simulation followed by
   * `writePositions` ends exactly as `step` would. Lets a caller time the physics apart from what
   * the graph's listeners do with the new positions.
   */
  advance(elapsed: number, maxSubSteps = Infinity): boolean {
    return advanceSimulation(this.state, this.scratch, elapsed, maxSubSteps);
  }

  /** Writes every body's position into its node's `x` and `y`, all nodes in one update. */
  writePositions(): void {
    const { x, y } = this.state;
    const keys = this.keys;
    let next = 0;
    this.graph.updateEachNodeAttributes(
      (key, attributes) => {
        // Nodes come in insertion order, which is body order, unless the graph changed since.
        const i = keys[next] === key ? next : this.indexByKey.get(key);
        next++;
        if (i === undefined) return attributes;
        attributes.x = x[i]!;
        attributes.y = y[i]!;
        return attributes;
      },
      { attributes: ['x', 'y'] },
    );
  }
}
