// Advancing the graph physics: forces, fade, integration and rest detection over a SimulationState.
// Pure functions of the state and a reusable scratch area; nothing here touches the graph or the DOM.
import { Quadtree } from './quadtree';
import {
  MAX_ELAPSED_SECONDS,
  SPRING_BLOCK,
  SPRING_TAG,
  STEP_SECONDS,
  STEPS_PER_SECOND,
  type SimulationState,
} from './simulationState';

/** Barnes–Hut opening criterion: a cell is used whole when side / distance is below this. */
export const OPENING_CRITERION = 0.65;
const OPENING_CRITERION_SQUARED = OPENING_CRITERION * OPENING_CRITERION;
export const MAX_SPEED = 80;
/** Below this speed (units per second) a body counts as still. */
export const REST_SPEED = 0.015;
const QUIET_SECONDS = 0.4;
const SETTLE_SECONDS = 6;
const FADE_START_SECONDS = 1;
const FADE_SECONDS = 5;
const COINCIDE_DISTANCE = 0.0001;
/** Fraction of its remaining way a dragged body covers per sub-step, expressed as a velocity factor. */
const GRAB_VELOCITY_FACTOR = (1 - Math.exp(-32 * STEP_SECONDS)) / STEP_SECONDS;

/** Working memory reused by every sub-step; it holds no state of its own and is never transferred. */
export interface SimulationScratch {
  fx: Float64Array;
  fy: Float64Array;
  tree: Quadtree;
  /** Number of quadtree builds so far, for diagnostics. */
  treeBuilds: number;
  stack: Int32Array;
}

export function createScratch(count: number): SimulationScratch {
  return {
    fx: new Float64Array(count),
    fy: new Float64Array(count),
    tree: new Quadtree(),
    treeBuilds: 0,
    // Children are pushed four at most per level and popped one by one: 3 per level of depth suffice.
    stack: new Int32Array(4 * 20),
  };
}

/**
 * Adds the repulsion of all other bodies to each body's force, walking `tree` (built over the same
 * positions). `repulsion` is the GraphPhysics parameter: far field `repulsion` × 0.14 × m / (r² + 0.4)
 * along the separation, and a fixed push of `repulsion` × 0.35 × m for bodies that coincide.
 */
export function accumulateRepulsion(
  tree: Quadtree,
  xs: Float64Array,
  ys: Float64Array,
  count: number,
  repulsion: number,
  fx: Float64Array,
  fy: Float64Array,
  stack: Int32Array = new Int32Array(80),
): void {
  const far = repulsion * 0.14;
  const overlap = repulsion * 0.35;
  const {
    cellX,
    cellY,
    cellSize,
    cellCx,
    cellCy,
    cellMass,
    cellStart,
    cellFirstChild,
    cellChildCount,
    order,
  } = tree;
  // Bodies are taken in tree order: neighbours in space walk the same cells one after another, which
  // keeps those cells in cache. Each body's sum is its own, so the order changes no result.
  for (let slot = 0; slot < count; slot++) {
    const b = order[slot]!;
    const bx = xs[b]!;
    const by = ys[b]!;
    let forceX = 0;
    let forceY = 0;
    let top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const cell = stack[--top]!;
      const children = cellChildCount[cell]!;
      if (children === 0) {
        const start = cellStart[cell]!;
        const end = start + cellMass[cell]!;
        for (let k = start; k < end; k++) {
          const other = order[k]!;
          if (other === b) continue;
          const dx = bx - xs[other]!;
          const dy = by - ys[other]!;
          const r2 = dx * dx + dy * dy;
          const r = Math.sqrt(r2);
          if (r >= COINCIDE_DISTANCE) {
            const f = far / ((r2 + 0.4) * r);
            forceX += dx * f;
            forceY += dy * f;
          } else {
            const lo = b < other ? b : other;
            const hi = b < other ? other : b;
            const angle = (lo * 31 + hi * 17) * 2.399963;
            const sign = b < other ? overlap : -overlap;
            forceX += Math.cos(angle) * sign;
            forceY += Math.sin(angle) * sign;
          }
        }
        continue;
      }
      const left = cellX[cell]!;
      const topEdge = cellY[cell]!;
      const size = cellSize[cell]!;
      if (bx < left || bx > left + size || by < topEdge || by > topEdge + size) {
        const dx = bx - cellCx[cell]!;
        const dy = by - cellCy[cell]!;
        const r2 = dx * dx + dy * dy;
        // size / max(r, 0.001) < criterion, squared: a cell that is opened costs no square root.
        if (size * size < OPENING_CRITERION_SQUARED * Math.max(r2, 0.000001)) {
          const r = Math.sqrt(r2);
          const mass = cellMass[cell]!;
          if (r >= COINCIDE_DISTANCE) {
            const f = (far * mass) / ((r2 + 0.4) * r);
            forceX += dx * f;
            forceY += dy * f;
          } else {
            // A coinciding cell counts as body 0, so B (never below 0) is pushed the negated way.
            const angle = b * 17 * 2.399963;
            forceX -= Math.cos(angle) * overlap * mass;
            forceY -= Math.sin(angle) * overlap * mass;
          }
          continue;
        }
      }
      // Pushed in reverse so the children are visited in quadrant order.
      const first = cellFirstChild[cell]!;
      for (let c = first + children - 1; c >= first; c--) stack[top++] = c;
    }
    fx[b] = fx[b]! + forceX;
    fy[b] = fy[b]! + forceY;
  }
}

/** Adds every spring's pull or push to the forces of its two bodies. */
export function accumulateSprings(state: SimulationState, fx: Float64Array, fy: Float64Array): void {
  const { x, y, springA, springB, springKind, degree, settings } = state;
  const baseStiffness = settings.attraction * 0.08;
  const restLength = settings.distance;
  const blockRestLength = settings.distance * 0.4;
  for (let s = 0; s < state.springCount; s++) {
    const a = springA[s]!;
    const b = springB[s]!;
    const kind = springKind[s]!;
    const dx = x[b]! - x[a]!;
    const dy = y[b]! - y[a]!;
    const length = Math.max(0.001, Math.sqrt(dx * dx + dy * dy));
    const rest = kind === SPRING_BLOCK ? blockRestLength : restLength;
    const stiffness =
      (baseStiffness * (kind === SPRING_TAG ? 0.3 : 1)) / Math.sqrt(Math.max(1, degree[a]!, degree[b]!));
    const f = ((length - rest) * stiffness) / length;
    fx[a] = fx[a]! + dx * f;
    fy[a] = fy[a]! + dy * f;
    fx[b] = fx[b]! - dx * f;
    fy[b] = fy[b]! - dy * f;
  }
}

/** Force scale after `settlingSteps` undisturbed sub-steps: 1 for a second, then a smooth fade to 0 by 6 s. */
export function fadeScale(settlingSteps: number): number {
  const settling = settlingSteps / STEPS_PER_SECOND;
  const p = Math.min(1, Math.max(0, (settling - FADE_START_SECONDS) / FADE_SECONDS));
  return 1 - p * p * (3 - 2 * p);
}

/** Velocity decay per sub-step for a damping parameter and force scale. */
export function decayFactor(damping: number, forceScale = 1): number {
  return Math.exp(-(3 + damping * 0.075 + (1 - forceScale) * 12) * STEP_SECONDS);
}

/** One fixed sub-step of 1/120 s. All forces come from the positions at its start. */
export function subStep(state: SimulationState, scratch: SimulationScratch): void {
  const { count, x, y, vx, vy, settings } = state;
  const { fx, fy } = scratch;
  const centering = settings.centering * 0.003;
  for (let i = 0; i < count; i++) {
    fx[i] = -x[i]! * centering;
    fy[i] = -y[i]! * centering;
  }
  if (settings.repulsion > 0 && count >= 2) {
    scratch.tree.build(x, y, count);
    scratch.treeBuilds++;
    accumulateRepulsion(scratch.tree, x, y, count, settings.repulsion, fx, fy, scratch.stack);
  }
  accumulateSprings(state, fx, fy);

  const grabbed = state.grabbed;
  if (grabbed < 0) state.settlingSteps++;
  const g = grabbed >= 0 ? 1 : fadeScale(state.settlingSteps);
  const decay = decayFactor(settings.damping, g);
  const h = STEP_SECONDS;
  const gh = g * h;
  let maxSpeed2 = 0;
  for (let i = 0; i < count; i++) {
    let velocityX: number;
    let velocityY: number;
    if (i === grabbed) {
      velocityX = (state.targetX - x[i]!) * GRAB_VELOCITY_FACTOR;
      velocityY = (state.targetY - y[i]!) * GRAB_VELOCITY_FACTOR;
    } else {
      velocityX = (vx[i]! + fx[i]! * gh) * decay;
      velocityY = (vy[i]! + fy[i]! * gh) * decay;
    }
    let speed2 = velocityX * velocityX + velocityY * velocityY;
    if (speed2 > MAX_SPEED * MAX_SPEED) {
      const scale = MAX_SPEED / Math.sqrt(speed2);
      velocityX *= scale;
      velocityY *= scale;
      speed2 = MAX_SPEED * MAX_SPEED;
    }
    if (speed2 > maxSpeed2) maxSpeed2 = speed2;
    vx[i] = velocityX;
    vy[i] = velocityY;
    x[i] = x[i]! + velocityX * h;
    y[i] = y[i]! + velocityY * h;
  }

  if (grabbed < 0 && maxSpeed2 < REST_SPEED * REST_SPEED) state.quietSteps++;
  else state.quietSteps = 0;
  if (
    state.quietSteps / STEPS_PER_SECOND > QUIET_SECONDS ||
    (grabbed < 0 && state.settlingSteps / STEPS_PER_SECOND >= SETTLE_SECONDS)
  ) {
    state.active = false;
    state.accumulator = 0;
    vx.fill(0);
    vy.fill(0);
  }
}

/**
 * Advances an active simulation by `elapsed` seconds of real time (clamped to 0..0.05) in fixed
 * sub-steps and returns whether it is still active. Time too short for a sub-step stays in the
 * accumulator. `maxSubSteps` lets a caller spread the work of a large graph over several frames:
 * unspent time also stays in the accumulator (at most 0.05 s of it), so the bodies pass through
 * the same positions, only later.
 */
export function advanceSimulation(
  state: SimulationState,
  scratch: SimulationScratch,
  elapsed: number,
  maxSubSteps = Infinity,
): boolean {
  if (!state.active || !Number.isFinite(elapsed)) return state.active;
  // Unlimited stepping leaves less than one sub-step behind, so the bound only holds back the backlog
  // of a caller that limits its sub-steps: it runs slower rather than catching up without end.
  state.accumulator = Math.min(
    state.accumulator + Math.min(MAX_ELAPSED_SECONDS, Math.max(0, elapsed)),
    MAX_ELAPSED_SECONDS + STEP_SECONDS,
  );
  let steps = 0;
  while (state.active && steps < maxSubSteps && state.accumulator + 1e-12 >= STEP_SECONDS) {
    state.accumulator = Math.max(0, state.accumulator - STEP_SECONDS);
    subStep(state, scratch);
    steps++;
  }
  return state.active;
}
