// Display-frame loops of the graph view, and the budget that keeps a large graph's physics from
// eating whole frames.

/** Longest time one frame may account for, in seconds. */
export const MAX_FRAME_SECONDS = 0.05;

export interface FrameScheduler {
  request(callback: (time: number) => void): number;
  cancel(handle: number): void;
  /** Milliseconds on the same clock as the times handed to callbacks. */
  now(): number;
}

export const windowFrames: FrameScheduler = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
  now: () => performance.now(),
};

/**
 * Calls `tick` once per display frame with the seconds since the previous one (capped at 0.05)
 * for as long as it returns true. Starting while a frame is pending does nothing.
 */
export class FrameLoop {
  private pending: number | null = null;
  private last = 0;

  constructor(
    private readonly tick: (seconds: number) => boolean,
    private readonly frames: FrameScheduler = windowFrames,
  ) {}

  get running(): boolean {
    return this.pending !== null;
  }

  start(): void {
    if (this.pending !== null) return;
    this.last = this.frames.now();
    this.pending = this.frames.request(this.onFrame);
  }

  stop(): void {
    if (this.pending !== null) this.frames.cancel(this.pending);
    this.pending = null;
  }

  private readonly onFrame = (time: number): void => {
    const seconds = Math.min(MAX_FRAME_SECONDS, Math.max(0, (time - this.last) / 1000));
    this.last = time;
    // Cleared first: a tick that starts the loop again (it should not) would otherwise be ignored.
    this.pending = null;
    if (this.tick(seconds) && this.pending === null) this.pending = this.frames.request(this.onFrame);
  };
}

/** Milliseconds of physics a frame may spend before sub-steps are put off to the next frames. */
export const PHYSICS_FRAME_BUDGET_MS = 7;
/** The most sub-steps one call can run anyway: 0.05 s of 1/120 s steps. */
export const MAX_SUB_STEPS = 6;

/**
 * How many physics sub-steps to allow per frame. Small graphs get all of them; when one sub-step
 * costs more than the budget leaves room for, the rest wait in the simulation's accumulator, so
 * the motion runs slower but passes through exactly the same positions and the page stays
 * responsive. The cost per sub-step is a running average of measured calls.
 */
export class SubStepBudget {
  private costMs = 0;

  constructor(private readonly budgetMs = PHYSICS_FRAME_BUDGET_MS) {}

  /** The average cost of a sub-step so far, in milliseconds (0 before any measurement). */
  get averageCostMs(): number {
    return this.costMs;
  }

  allowed(): number {
    if (this.costMs <= 0) return MAX_SUB_STEPS;
    return Math.max(1, Math.min(MAX_SUB_STEPS, Math.floor(this.budgetMs / this.costMs)));
  }

  /** Records a call that ran `subSteps` sub-steps in `durationMs`. */
  record(durationMs: number, subSteps: number): void {
    if (subSteps <= 0 || !Number.isFinite(durationMs) || durationMs < 0) return;
    const cost = durationMs / subSteps;
    this.costMs = this.costMs === 0 ? cost : this.costMs * 0.7 + cost * 0.3;
  }
}

/**
 * Sub-steps a `step` call ran, from the simulation's accumulator before and after it and the
 * elapsed time it was given (clamped as the simulation clamps it).
 */
export function subStepsRun(before: number, elapsed: number, after: number, stepSeconds: number): number {
  const added = Math.min(MAX_FRAME_SECONDS, Math.max(0, Number.isFinite(elapsed) ? elapsed : 0));
  const spent = Math.min(before + added, MAX_FRAME_SECONDS + stepSeconds) - after;
  return Math.max(0, Math.round(spent / stepSeconds));
}
