// The physics worker's logic, apart from the worker's global scope so tests can drive it with a
// fake clock: it owns one SimulationState at a time, steps it on its own clock while it is active,
// and sends the positions back whenever the view has a buffer free.
import { SubStepBudget, subStepsRun } from './frameLoop';
import {
  applyCommand,
  packPositions,
  POSITION_BUFFERS,
  type FromPhysicsWorker,
  type ToPhysicsWorker,
} from './physicsProtocol';
import { advanceSimulation, createScratch, type SimulationScratch } from './simulationStep';
import { STEP_SECONDS, type SimulationState } from './simulationState';

/**
 * Milliseconds of sub-steps one turn of the loop may run before it looks at its messages again: a
 * drag's moves wait at most about this long, however large the graph.
 */
export const WORKER_TURN_BUDGET_MS = 8;

export interface WorkerClock {
  now(): number;
  /** Calls `callback` after about `ms` milliseconds, once. */
  later(callback: () => void, ms: number): unknown;
  cancel(handle: unknown): void;
}

export type PostToView = (message: FromPhysicsWorker, transfer: Transferable[]) => void;

export class PhysicsWorkerCore {
  private state: SimulationState | null = null;
  private scratch: SimulationScratch | null = null;
  private generation = 0;
  private paused = false;
  private applied = 0;
  private subSteps = 0;
  private stepMs = 0;
  private budget = new SubStepBudget(WORKER_TURN_BUDGET_MS);
  private free: Float64Array[] = [];
  /** Buffers of this generation not yet given out: made on demand, up to POSITION_BUFFERS. */
  private unmade = 0;
  /** Positions changed since the last ones sent. */
  private unsent = false;
  private timer: unknown = null;
  private last = 0;

  constructor(
    private readonly post: PostToView,
    private readonly clock: WorkerClock,
  ) {}

  /** Whether the loop is scheduled (for tests). */
  get running(): boolean {
    return this.timer !== null;
  }

  receive(message: ToPhysicsWorker): void {
    switch (message.type) {
      case 'start':
        this.start(message.generation, message.state, message.paused);
        break;
      case 'command':
        if (message.generation !== this.generation || !this.state) return;
        applyCommand(this.state, message.command);
        this.applied = message.sequence;
        this.schedule();
        break;
      case 'pause':
        this.paused = message.paused;
        this.schedule();
        break;
      case 'return':
        if (message.generation !== this.generation || !this.state) return;
        if (message.positions.length !== 2 * this.state.count) return;
        this.free.push(message.positions);
        if (this.unsent) this.send();
        break;
    }
  }

  private start(generation: number, state: SimulationState, paused: boolean): void {
    this.stop();
    this.generation = generation;
    this.state = state;
    this.scratch = createScratch(state.count);
    this.paused = paused;
    this.applied = 0;
    this.subSteps = 0;
    this.stepMs = 0;
    this.budget = new SubStepBudget(WORKER_TURN_BUDGET_MS);
    this.free = [];
    this.unmade = POSITION_BUFFERS;
    this.unsent = false;
    this.schedule();
  }

  private stop(): void {
    if (this.timer !== null) this.clock.cancel(this.timer);
    this.timer = null;
  }

  /** Runs the loop while the simulation moves, and sends what is unsent meanwhile. */
  private schedule(): void {
    const state = this.state;
    if (this.unsent) this.send();
    if (!state || !state.active || this.paused) {
      this.stop();
      return;
    }
    if (this.timer !== null) return;
    this.last = this.clock.now();
    this.timer = this.clock.later(this.turn, STEP_SECONDS * 1000);
  }

  private readonly turn = (): void => {
    this.timer = null;
    const state = this.state;
    const scratch = this.scratch;
    if (!state || !scratch || !state.active || this.paused) return;
    const now = this.clock.now();
    const seconds = (now - this.last) / 1000;
    this.last = now;
    const before = state.accumulator;
    try {
      advanceSimulation(state, scratch, seconds, this.budget.allowed());
    } catch (error) {
      this.post({ type: 'failed', message: error instanceof Error ? error.message : String(error) }, []);
      this.state = null;
      return;
    }
    const took = this.clock.now() - now;
    const subSteps = state.active ? subStepsRun(before, seconds, state.accumulator, STEP_SECONDS) : 0;
    if (subSteps > 0) this.budget.record(took, subSteps);
    this.subSteps += subSteps;
    this.stepMs += took;
    this.unsent = true;
    this.send();
    if (state.active && !this.paused) {
      // Due again when the next sub-step is; at once when the last turn ran late.
      const wait = Math.max(0, STEP_SECONDS * 1000 - (this.clock.now() - now));
      this.timer = this.clock.later(this.turn, wait);
    }
  };

  private send(): void {
    const state = this.state;
    if (!state) return;
    let positions = this.free.pop();
    if (!positions && this.unmade > 0) {
      this.unmade--;
      positions = new Float64Array(2 * state.count);
    }
    // Both buffers are with the view: the next return brings these positions over.
    if (!positions) return;
    packPositions(state, positions);
    this.unsent = false;
    this.post(
      {
        type: 'positions',
        generation: this.generation,
        positions,
        active: state.active,
        applied: this.applied,
        subSteps: this.subSteps,
        stepMs: this.stepMs,
        subStepMs: this.budget.averageCostMs,
      },
      [positions.buffer],
    );
  }
}
