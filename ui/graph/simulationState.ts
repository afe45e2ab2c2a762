// The state of the graph physics simulation, free of the graph and of the DOM.
//
// Bodies and springs live in typed arrays indexed by body number (a node's place in the graph's
// node order). Everything here is plain data that structured cloning copies and whose buffers can be
// transferred, so the stepping can move to a Web Worker without changing a single result.
// Types only from the records: the physics worker bundles this file, and the records' schemas would
// bring the whole schema library along.
import type { GraphPhysics } from '../model/records';

/** The fixed simulation step: 1/120 second. */
export const STEPS_PER_SECOND = 120;
export const STEP_SECONDS = 1 / STEPS_PER_SECOND;
/** Longest elapsed time one call may add, which bounds a call to 6 sub-steps after a stall. */
export const MAX_ELAPSED_SECONDS = 0.05;

export type SpringKind = 'link' | 'block' | 'tag';
export const SPRING_LINK = 0;
export const SPRING_BLOCK = 1;
export const SPRING_TAG = 2;

export function springKindCode(kind: unknown): number {
  if (kind === 'block') return SPRING_BLOCK;
  if (kind === 'tag') return SPRING_TAG;
  return SPRING_LINK;
}

export const PHYSICS_KEYS = ['repulsion', 'attraction', 'distance', 'centering', 'damping'] as const;

export interface SimulationState {
  /** Number of bodies. */
  count: number;
  /** Positions in graph units and velocities in graph units per second. */
  x: Float64Array;
  y: Float64Array;
  vx: Float64Array;
  vy: Float64Array;
  /** Springs: the two bodies and the kind code of each, in edge order. */
  springCount: number;
  springA: Int32Array;
  springB: Int32Array;
  springKind: Uint8Array;
  /** Number of springs touching each body. */
  degree: Int32Array;
  /** Private copy of the physics parameters. */
  settings: GraphPhysics;
  /** Index of the body being dragged, or -1. */
  grabbed: number;
  targetX: number;
  targetY: number;
  /** Simulated time not yet spent on sub-steps, in seconds. */
  accumulator: number;
  /**
   * How long all bodies have been nearly still, and how long since the last disturbance, both in
   * whole sub-steps: counting steps keeps the 0.4 s and 6 s thresholds exact instead of depending
   * on how rounding errors of repeated 1/120 additions fall.
   */
  quietSteps: number;
  settlingSteps: number;
  active: boolean;
}

/** Whether every parameter of the record is a finite number. */
export function isUsablePhysics(physics: GraphPhysics): boolean {
  return PHYSICS_KEYS.every((key) => Number.isFinite(physics[key]));
}

export function copyPhysics(physics: GraphPhysics): GraphPhysics {
  return {
    repulsion: physics.repulsion,
    attraction: physics.attraction,
    distance: physics.distance,
    centering: physics.centering,
    damping: physics.damping,
  };
}

export function samePhysics(a: GraphPhysics, b: GraphPhysics): boolean {
  return PHYSICS_KEYS.every((key) => a[key] === b[key]);
}

// The controls below are what GraphSimulation exposes, as functions of the bare state, so a worker
// that owns the state can apply the same messages with the same results.

function disturb(state: SimulationState): void {
  state.settlingSteps = 0;
  state.quietSteps = 0;
  state.active = true;
}

/**
 * Takes new parameters. Changed values restart the motion; identical ones change nothing. A record
 * with a value that is not a finite number is ignored, since it would turn every position into NaN.
 */
export function configureState(state: SimulationState, physics: GraphPhysics): void {
  if (!isUsablePhysics(physics) || samePhysics(physics, state.settings)) return;
  state.settings = copyPhysics(physics);
  disturb(state);
}

/** Starts dragging body `index` (none when it is out of range); the target starts at its position. */
export function grabBody(state: SimulationState, index: number): void {
  if (!(Number.isInteger(index) && index >= 0 && index < state.count)) {
    state.grabbed = -1;
    return;
  }
  state.grabbed = index;
  state.targetX = state.x[index]!;
  state.targetY = state.y[index]!;
}

/** Moves the drag target (graph units) and sets the simulation running; ignored without a drag. */
export function moveTarget(state: SimulationState, x: number, y: number): void {
  if (state.grabbed < 0 || !Number.isFinite(x) || !Number.isFinite(y)) return;
  state.targetX = x;
  state.targetY = y;
  disturb(state);
}

/** Ends a drag; a running simulation then comes to rest on its own. */
export function releaseBody(state: SimulationState): void {
  if (state.grabbed < 0) return;
  state.grabbed = -1;
  state.settlingSteps = 0;
}
