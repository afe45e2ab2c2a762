// Where the graph view's physics runs. In a Web Worker when one can start, so a large graph's
// sub-steps never hold up the interface; otherwise, or as soon as the worker fails, on the
// interface thread in frame-sized slices, from the positions drawn so far and with the same
// controls, so the view never breaks. Either way the view sees one object with the controls of
// GraphSimulation, and the graph's `x` and `y` follow the bodies.
import type { GraphPhysics } from '../model/records';
import { FrameLoop, SubStepBudget, subStepsRun, type FrameScheduler } from './frameLoop';
import {
  answeredActive,
  initialControls,
  nextControls,
  restoreControls,
  type FromPhysicsWorker,
  type PhysicsCommand,
  type PhysicsControls,
  type ToPhysicsWorker,
} from './physicsProtocol';
import {
  graphSimulationState,
  GraphSimulation,
  writeBodyPositions,
  type GraphBodies,
  type SimulatedGraph,
} from './simulation';
import { STEP_SECONDS, type SimulationState } from './simulationState';

export type PhysicsEngineKind = 'worker' | 'main';

/** A worker would have answered by now: past this, the interface thread takes over. */
export const WORKER_START_TIMEOUT_MS = 5000;

/** What has run so far, for the view's probe and the benchmarks. */
export interface PhysicsStats {
  /** Position updates written into the graph, and the interface-thread milliseconds they took (sub-steps included on the interface thread). */
  frames: number;
  ms: number;
  /** Sub-steps run, wherever they ran, and the running average cost of one in milliseconds. */
  subSteps: number;
  subStepMs: number;
}

/** The part of a Worker the engine uses, so tests can hand in a stand-in. */
export interface PhysicsWorkerPort {
  postMessage(message: ToPhysicsWorker, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<FromPhysicsWorker>) => void): void;
  addEventListener(type: 'error' | 'messageerror', listener: (event: Event) => void): void;
  terminate(): void;
}

export interface PhysicsEngineOptions {
  graph: SimulatedGraph;
  physics: GraphPhysics;
  /** Whether the motion must wait (reduced motion); see `setPaused`. */
  paused: boolean;
  frames: FrameScheduler;
  /** Starts a physics worker; absent, or throwing, the physics runs on the interface thread. */
  createWorker?: (() => PhysicsWorkerPort) | null;
  /** Told which engine runs: at the start, and again should the worker fail. */
  onEngine?(kind: PhysicsEngineKind): void;
  timers?: { set(callback: () => void, ms: number): unknown; clear(handle: unknown): void };
}

const windowTimers = {
  set: (callback: () => void, ms: number): unknown => setTimeout(callback, ms),
  clear: (handle: unknown) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

interface Backend {
  readonly kind: PhysicsEngineKind;
  readonly active: boolean;
  readonly settings: GraphPhysics;
  send(command: PhysicsCommand): void;
  /** Sets an active simulation moving (the interface thread's loop; the worker moves on its own). */
  run(): void;
  setPaused(paused: boolean): void;
  /** A new resting simulation from the graph's positions, keeping the values and the grab. */
  rebuild(): void;
  destroy(): void;
}

/** The physics on the interface thread: a few sub-steps per display frame, as many as fit its budget. */
class MainThreadBackend implements Backend {
  readonly kind = 'main';
  private simulation: GraphSimulation;
  private readonly budget = new SubStepBudget();
  private readonly loop: FrameLoop;
  private paused: boolean;

  /** Starts at rest with `physics`, or carries on with `controls` sent to a worker. */
  constructor(
    private readonly graph: SimulatedGraph,
    physics: GraphPhysics,
    controls: PhysicsControls | null,
    paused: boolean,
    frames: FrameScheduler,
    private readonly stats: PhysicsStats,
  ) {
    this.simulation = new GraphSimulation(graph, controls?.settings ?? physics);
    if (controls) this.simulation.restore(controls);
    this.paused = paused;
    this.loop = new FrameLoop((seconds) => this.step(seconds), frames);
  }

  get active(): boolean {
    return this.simulation.active;
  }

  get settings(): GraphPhysics {
    return this.simulation.settings;
  }

  send(command: PhysicsCommand): void {
    const { simulation } = this;
    switch (command.type) {
      case 'configure':
        simulation.configure(command.physics);
        break;
      case 'grab':
        simulation.grab(simulation.keys[command.index] ?? '');
        break;
      case 'move':
        simulation.move(command.x, command.y);
        break;
      case 'release':
        simulation.release();
        break;
    }
  }

  run(): void {
    if (!this.paused && this.simulation.active) this.loop.start();
  }

  setPaused(paused: boolean): void {
    this.paused = paused;
    if (paused) this.loop.stop();
    else this.run();
  }

  rebuild(): void {
    const { settings, grabbed } = this.simulation;
    this.simulation = new GraphSimulation(this.graph, settings);
    if (grabbed !== null) this.simulation.grab(grabbed);
  }

  destroy(): void {
    this.loop.stop();
  }

  private step(seconds: number): boolean {
    const simulation = this.simulation;
    if (!simulation.active) return false;
    const before = simulation.accumulator;
    const started = performance.now();
    // Advanced and written apart (together exactly a `step`), so the budget learns the cost of the
    // sub-steps alone and not of the renderer's work on the new positions.
    const active = simulation.advance(seconds, this.budget.allowed());
    const advanced = performance.now();
    simulation.writePositions();
    const subSteps = subStepsRun(before, seconds, simulation.accumulator, STEP_SECONDS);
    // A simulation that came to rest emptied its accumulator, which says nothing about the cost.
    if (active) this.budget.record(advanced - started, subSteps);
    this.stats.ms += performance.now() - started;
    this.stats.frames++;
    this.stats.subSteps += subSteps;
    this.stats.subStepMs = this.budget.averageCostMs;
    return active && !this.paused;
  }
}

/** The physics in a worker: controls go there as numbered commands, positions come back. */
class WorkerBackend implements Backend {
  readonly kind = 'worker';
  private controls: PhysicsControls;
  private bodies: GraphBodies;
  private generation = 0;
  private sent = 0;
  private started = false;
  private failed = false;
  private paused: boolean;
  /** Sub-steps the worker had reported in this generation. */
  private reported = 0;
  /** Buffers written into the graph, handed back at the next display frame. */
  private drawn: Float64Array[] = [];
  private frame: number | null = null;
  private readonly startTimer: unknown;

  constructor(
    private readonly graph: SimulatedGraph,
    private readonly worker: PhysicsWorkerPort,
    physics: GraphPhysics,
    paused: boolean,
    private readonly frames: FrameScheduler,
    private readonly stats: PhysicsStats,
    private readonly timers: NonNullable<PhysicsEngineOptions['timers']>,
    private readonly onFailure: (controls: PhysicsControls) => void,
  ) {
    worker.addEventListener('message', this.onMessage);
    worker.addEventListener('error', this.onError);
    worker.addEventListener('messageerror', this.onError);
    const { state, ...bodies } = graphSimulationState(graph, physics);
    this.bodies = bodies;
    this.paused = paused;
    this.controls = initialControls(state.settings);
    // Throws for a worker that cannot take the message: the caller stays on the interface thread.
    worker.postMessage({ type: 'start', generation: this.generation, state, paused }, transferables(state));
    this.startTimer = timers.set(() => {
      if (!this.started) this.fail();
    }, WORKER_START_TIMEOUT_MS);
  }

  get active(): boolean {
    return this.controls.active;
  }

  get settings(): GraphPhysics {
    return this.controls.settings;
  }

  send(command: PhysicsCommand): void {
    this.controls = nextControls(this.controls, command, this.bodies.keys.length);
    this.sent++;
    this.post({ type: 'command', generation: this.generation, sequence: this.sent, command });
  }

  run(): void {
    // The worker moves on its own while its simulation is active.
  }

  setPaused(paused: boolean): void {
    this.paused = paused;
    this.post({ type: 'pause', paused });
  }

  rebuild(): void {
    const { state, ...bodies } = graphSimulationState(this.graph, this.controls.settings);
    this.bodies = bodies;
    this.controls = { ...this.controls, target: null, active: false };
    restoreControls(state, this.controls);
    this.generation++;
    this.sent = 0;
    this.reported = 0;
    this.drawn = [];
    this.post(
      { type: 'start', generation: this.generation, state, paused: this.paused },
      transferables(state),
    );
  }

  destroy(): void {
    this.timers.clear(this.startTimer);
    if (this.frame !== null) this.frames.cancel(this.frame);
    this.frame = null;
    this.worker.terminate();
  }

  private post(message: ToPhysicsWorker, transfer: Transferable[] = []): void {
    if (this.failed) return;
    try {
      this.worker.postMessage(message, transfer);
    } catch {
      this.fail();
    }
  }

  private readonly onMessage = (event: MessageEvent<FromPhysicsWorker>): void => {
    if (this.failed) return;
    const message = event.data;
    this.started = true;
    switch (message.type) {
      case 'ready':
        break;
      case 'failed':
        this.fail();
        break;
      case 'positions': {
        if (message.generation !== this.generation) return;
        const started = performance.now();
        const count = this.bodies.keys.length;
        const { positions } = message;
        writeBodyPositions(this.graph, this.bodies, positions.subarray(0, count), positions.subarray(count));
        this.controls = {
          ...this.controls,
          active: answeredActive(this.controls, this.sent, message.applied, message.active),
        };
        this.stats.ms += performance.now() - started;
        this.stats.frames++;
        this.stats.subSteps += message.subSteps - this.reported;
        this.stats.subStepMs = message.subStepMs;
        this.reported = message.subSteps;
        // Handed back at the next frame: the worker sends no faster than the page draws.
        this.drawn.push(positions);
        if (this.frame === null) this.frame = this.frames.request(this.giveBack);
        break;
      }
    }
  };

  private readonly giveBack = (): void => {
    this.frame = null;
    for (const positions of this.drawn) {
      this.post({ type: 'return', generation: this.generation, positions }, [positions.buffer]);
    }
    this.drawn = [];
  };

  private readonly onError = (event: Event): void => {
    event.preventDefault();
    this.fail();
  };

  private fail(): void {
    if (this.failed) return;
    this.failed = true;
    this.destroy();
    this.onFailure(this.controls);
  }
}

function transferables(state: SimulationState): Transferable[] {
  return [
    state.x.buffer,
    state.y.buffer,
    state.vx.buffer,
    state.vy.buffer,
    state.springA.buffer,
    state.springB.buffer,
    state.springKind.buffer,
    state.degree.buffer,
  ];
}

/**
 * The graph view's physics: GraphSimulation's controls by node key, run in a worker when one
 * starts and on the interface thread otherwise.
 */
export class PhysicsEngine {
  readonly stats: PhysicsStats = { frames: 0, ms: 0, subSteps: 0, subStepMs: 0 };
  private backend: Backend;
  private readonly indexByKey = new Map<string, number>();
  private paused: boolean;
  private destroyed = false;

  constructor(private readonly options: PhysicsEngineOptions) {
    const { graph, physics, frames } = options;
    this.paused = options.paused;
    graph.forEachNode((key) => this.indexByKey.set(key, this.indexByKey.size));
    this.backend =
      this.startWorker() ?? new MainThreadBackend(graph, physics, null, this.paused, frames, this.stats);
    options.onEngine?.(this.backend.kind);
  }

  get kind(): PhysicsEngineKind {
    return this.backend.kind;
  }

  /** Whether the simulation moves (or would, were the motion not paused). */
  get active(): boolean {
    return this.backend.active;
  }

  get settings(): GraphPhysics {
    return this.backend.settings;
  }

  configure(physics: GraphPhysics): void {
    this.backend.send({ type: 'configure', physics });
    this.backend.run();
  }

  grab(key: string): void {
    this.backend.send({ type: 'grab', index: this.indexByKey.get(key) ?? -1 });
  }

  move(x: number, y: number): void {
    this.backend.send({ type: 'move', x, y });
    this.backend.run();
  }

  release(): void {
    this.backend.send({ type: 'release' });
  }

  /** Holds the motion (reduced motion) or lets it run again. */
  setPaused(paused: boolean): void {
    this.paused = paused;
    this.backend.setPaused(paused);
  }

  /** A new resting simulation from the graph's current positions, keeping the values and the grab. */
  rebuild(): void {
    this.backend.rebuild();
  }

  destroy(): void {
    this.destroyed = true;
    this.backend.destroy();
  }

  /** The worker backend, or null when no worker can start (no Worker, refused, or failing at once). */
  private startWorker(): WorkerBackend | null {
    const { createWorker, graph, physics, frames } = this.options;
    if (!createWorker) return null;
    let worker: PhysicsWorkerPort;
    try {
      worker = createWorker();
    } catch {
      return null;
    }
    try {
      return new WorkerBackend(
        graph,
        worker,
        physics,
        this.paused,
        frames,
        this.stats,
        this.options.timers ?? windowTimers,
        (controls) => this.takeOver(controls),
      );
    } catch {
      worker.terminate();
      return null;
    }
  }

  private takeOver(controls: PhysicsControls): void {
    if (this.destroyed) return;
    const { graph, physics, frames } = this.options;
    this.backend = new MainThreadBackend(graph, physics, controls, this.paused, frames, this.stats);
    this.backend.run();
    this.options.onEngine?.(this.backend.kind);
  }
}
