// GraphSimulation: the physics that moves the nodes of a thought graph when the user drags one or
// changes a parameter, and brings them to rest again.
//
// It reads node positions once, at construction, steps a SimulationState of typed arrays, and writes
// the positions back into the graph once per `step` call. The stepping itself lives in
// simulationStep.ts and needs neither the graph nor the DOM, so a view may run it elsewhere.
import type { AbstractGraph, Attributes } from 'graphology-types';
import { defaultGraphPhysics } from '../model/records';
import type { GraphPhysics } from '../model/records';
import { restoreControls, type PhysicsControls } from './physicsProtocol';
import { advanceSimulation, createScratch, type SimulationScratch } from './simulationStep';
import {
  configureState,
  copyPhysics,
  isUsablePhysics,
  springKindCode,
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

export interface SpringList {
  a: readonly number[];
  b: readonly number[];
  kind: readonly SpringKind[];
}

/**
 * A resting state from body positions and edges. An edge whose two ends are the same body adds no
 * spring and no degree; a position that is not a finite number starts at 0 so that it cannot
 * spread NaN through the tree and the springs.
 */
export function createSimulationState(
  x: ArrayLike<number>,
  y: ArrayLike<number>,
  edges: SpringList,
  physics: GraphPhysics = defaultGraphPhysics,
): SimulationState {
  const count = Math.min(x.length, y.length);
  const state: SimulationState = {
    count,
    x: new Float64Array(count),
    y: new Float64Array(count),
    vx: new Float64Array(count),
    vy: new Float64Array(count),
    springCount: 0,
    springA: new Int32Array(0),
    springB: new Int32Array(0),
    springKind: new Uint8Array(0),
    degree: new Int32Array(count),
    settings: copyPhysics(isUsablePhysics(physics) ? physics : defaultGraphPhysics),
    grabbed: -1,
    targetX: 0,
    targetY: 0,
    accumulator: 0,
    quietSteps: 0,
    settlingSteps: 0,
    active: false,
  };
  for (let i = 0; i < count; i++) {
    const px = x[i]!;
    const py = y[i]!;
    state.x[i] = Number.isFinite(px) ? px : 0;
    state.y[i] = Number.isFinite(py) ? py : 0;
  }

  const edgeCount = Math.min(edges.a.length, edges.b.length, edges.kind.length);
  const springA = new Int32Array(edgeCount);
  const springB = new Int32Array(edgeCount);
  const springKind = new Uint8Array(edgeCount);
  let springs = 0;
  for (let e = 0; e < edgeCount; e++) {
    const a = edges.a[e]!;
    const b = edges.b[e]!;
    if (a === b || !(a >= 0 && a < count && b >= 0 && b < count)) continue;
    springA[springs] = a;
    springB[springs] = b;
    springKind[springs] = springKindCode(edges.kind[e]);
    state.degree[a]!++;
    state.degree[b]!++;
    springs++;
  }
  state.springCount = springs;
  state.springA = springA.slice(0, springs);
  state.springB = springB.slice(0, springs);
  state.springKind = springKind.slice(0, springs);
  return state;
}

/** The bodies of a graph: its node keys in body order and the body number of each key. */
export interface GraphBodies {
  keys: readonly string[];
  indexByKey: ReadonlyMap<string, number>;
}

/**
 * A resting simulation state of the graph as it stands: a body per node at the node's position, in
 * node order, and a spring per edge. Also what a worker is handed to run the physics elsewhere.
 */
export function graphSimulationState(
  graph: SimulatedGraph,
  physics: GraphPhysics = defaultGraphPhysics,
): GraphBodies & { state: SimulationState } {
  const keys: string[] = [];
  const indexByKey = new Map<string, number>();
  const xs: number[] = [];
  const ys: number[] = [];
  graph.forEachNode((key, attributes) => {
    indexByKey.set(key, keys.length);
    keys.push(key);
    xs.push(attributes.x);
    ys.push(attributes.y);
  });
  const a: number[] = [];
  const b: number[] = [];
  const kind: SpringKind[] = [];
  graph.forEachEdge((_edge, attributes, source, target) => {
    a.push(indexByKey.get(source)!);
    b.push(indexByKey.get(target)!);
    kind.push(attributes.kind as SpringKind);
  });
  return { keys, indexByKey, state: createSimulationState(xs, ys, { a, b, kind }, physics) };
}

/** Writes body positions into their nodes' `x` and `y`, all nodes in one update. */
export function writeBodyPositions(
  graph: SimulatedGraph,
  bodies: GraphBodies,
  x: ArrayLike<number>,
  y: ArrayLike<number>,
): void {
  const { keys, indexByKey } = bodies;
  let next = 0;
  graph.updateEachNodeAttributes(
    (key, attributes) => {
      // Nodes come in insertion order, which is body order, unless the graph changed since.
      const i = keys[next] === key ? next : indexByKey.get(key);
      next++;
      if (i === undefined) return attributes;
      attributes.x = x[i]!;
      attributes.y = y[i]!;
      return attributes;
    },
    { attributes: ['x', 'y'] },
  );
}

export class GraphSimulation {
  readonly graph: SimulatedGraph;
  /** Node keys in body order. */
  readonly keys: readonly string[];
  private readonly indexByKey: ReadonlyMap<string, number>;
  private readonly bodies: GraphBodies;
  private readonly state: SimulationState;
  private readonly scratch: SimulationScratch;

  constructor(graph: SimulatedGraph, physics: GraphPhysics = defaultGraphPhysics) {
    this.graph = graph;
    const { keys, indexByKey, state } = graphSimulationState(graph, physics);
    this.keys = keys;
    this.indexByKey = indexByKey;
    this.bodies = { keys, indexByKey };
    this.state = state;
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
    writeBodyPositions(this.graph, this.bodies, this.state.x, this.state.y);
  }

  /**
   * Takes over controls sent to a simulation that ran elsewhere (see `restoreControls`): the
   * values, the grab and drag target, and whether it moves.
   */
  restore(controls: PhysicsControls): void {
    restoreControls(this.state, controls);
  }
}
