import { UndirectedGraph } from 'graphology';
import { describe, expect, it } from 'vitest';
import { defaultGraphPhysics } from '../model/records';
import {
  PhysicsEngine,
  WORKER_START_TIMEOUT_MS,
  type PhysicsEngineKind,
  type PhysicsEngineOptions,
  type PhysicsWorkerPort,
} from './physicsEngine';
import type { FromPhysicsWorker, ToPhysicsWorker } from './physicsProtocol';
import { PhysicsWorkerCore, type WorkerClock } from './physicsWorkerCore';
import type { PositionedNodeAttributes } from './simulation';
import { manualTime } from './testSupport';

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- one store for message and error listeners
type Listener = (event: any) => void;

/**
 * A worker in the same thread: messages cross by structured cloning with their transfers, as
 * between threads (a transferred buffer is left empty behind), and arrive when `deliver` is called.
 */
class LocalWorker implements PhysicsWorkerPort {
  readonly core: PhysicsWorkerCore;
  terminated = false;
  /** Refuse to answer: a worker whose script never loads. */
  silent = false;
  private readonly inbox: ToPhysicsWorker[] = [];
  private readonly outbox: FromPhysicsWorker[] = [];
  private readonly listeners = new Map<string, Listener[]>();

  constructor(clock: WorkerClock) {
    this.core = new PhysicsWorkerCore((message, transfer) => {
      if (!this.terminated) this.outbox.push(structuredClone(message, { transfer }));
    }, clock);
    this.outbox.push({ type: 'ready' });
  }

  postMessage(message: ToPhysicsWorker, transfer: Transferable[] = []): void {
    if (!this.terminated) this.inbox.push(structuredClone(message, { transfer: transfer as Transferable[] }));
  }

  addEventListener(type: string, listener: Listener): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }

  terminate(): void {
    this.terminated = true;
  }

  emit(type: 'error' | 'messageerror'): void {
    const event = new Event(type, { cancelable: true });
    for (const listener of this.listeners.get(type) ?? []) listener(event);
  }

  /** Hands over what each side posted, until both are quiet. */
  deliver(): void {
    while (!this.terminated && !this.silent && (this.inbox.length || this.outbox.length)) {
      for (const message of this.inbox.splice(0)) this.core.receive(message);
      for (const data of this.outbox.splice(0)) {
        for (const listener of this.listeners.get('message') ?? []) listener({ data } as MessageEvent);
      }
    }
  }
}

function chain() {
  const graph = new UndirectedGraph<PositionedNodeAttributes>();
  graph.addNode('a', { x: 0, y: 0 });
  graph.addNode('b', { x: 3, y: 1 });
  graph.addNode('c', { x: 6, y: -1 });
  graph.addEdge('a', 'b', { kind: 'link' });
  graph.addEdge('b', 'c', { kind: 'link' });
  return graph;
}

function setUp(options: Partial<PhysicsEngineOptions> & { worker?: 'none' | 'throws' } = {}) {
  const time = manualTime();
  const graph = chain();
  const engines: PhysicsEngineKind[] = [];
  let worker: LocalWorker | null = null;
  const engine = new PhysicsEngine({
    graph,
    physics: defaultGraphPhysics,
    paused: false,
    frames: time.frames,
    timers: time.timers,
    createWorker:
      options.worker === 'none'
        ? null
        : () => {
            if (options.worker === 'throws') throw new Error('Refused by the policy');
            worker = new LocalWorker(time.clock);
            return worker;
          },
    onEngine: (kind) => engines.push(kind),
    ...options,
  });
  /** Lets `ms` pass, delivering messages every millisecond or so. */
  const pass = (ms: number) => {
    for (let t = 0; t < ms; t += 1) {
      worker?.deliver();
      time.run(1);
    }
    worker?.deliver();
  };
  return {
    engine,
    graph,
    engines,
    pass,
    worker: () => worker!,
    at: (key: string) => graph.getNodeAttributes(key),
  };
}

describe('PhysicsEngine', () => {
  it('runs in the worker and writes its positions into the graph', () => {
    const { engine, engines, pass, at } = setUp();
    expect(engines).toEqual(['worker']);
    engine.grab('a');
    engine.move(-10, 8);
    expect(engine.active).toBe(true);
    pass(300);
    expect(at('a').x).toBeLessThan(-5);
    expect(at('a').y).toBeGreaterThan(4);
    expect(engine.stats.frames).toBeGreaterThan(5);
    expect(engine.stats.subSteps).toBeGreaterThan(20);
    engine.release();
    // Comes to rest on its own and says so.
    pass(10_000);
    expect(engine.active).toBe(false);
  });

  it('counts as moving from the moment a change is sent, before the worker answers', () => {
    const { engine, pass } = setUp();
    pass(50);
    engine.configure({ ...defaultGraphPhysics });
    expect(engine.active).toBe(false);
    engine.configure({ ...defaultGraphPhysics, attraction: 20 });
    expect(engine.active).toBe(true);
  });

  it.each([
    ['no worker can be made', 'none'],
    ['making one is refused', 'throws'],
  ] as const)('runs on the interface thread when %s', (_name, worker) => {
    const { engine, engines, pass, at } = setUp({ worker });
    expect(engines).toEqual(['main']);
    expect(engine.kind).toBe('main');
    engine.grab('c');
    engine.move(20, 0);
    pass(300);
    expect(at('c').x).toBeGreaterThan(10);
  });

  it.each([
    ['fails to load', (worker: LocalWorker) => worker.emit('error')],
    ['cannot read a message', (worker: LocalWorker) => worker.emit('messageerror')],
  ])('takes over mid-drag when the worker %s, from the drawn positions', (_name, fail) => {
    const { engine, engines, pass, at, worker } = setUp();
    engine.configure({ ...defaultGraphPhysics, centering: 0 });
    engine.grab('a');
    engine.move(-10, 0);
    pass(100);
    const drawn = at('a').x;
    expect(drawn).toBeLessThan(0);
    fail(worker());
    expect(worker().terminated).toBe(true);
    expect(engines).toEqual(['worker', 'main']);
    expect(engine.settings.centering).toBe(0);
    expect(engine.active).toBe(true);
    pass(300);
    // Still dragged towards the same target, from where it was drawn.
    expect(at('a').x).toBeLessThan(drawn);
    expect(at('a').x).toBeCloseTo(-10, 0);
  });

  it('takes over when the worker never answers', () => {
    const { engine, engines, pass, worker } = setUp();
    worker().silent = true;
    engine.grab('b');
    engine.move(0, 30);
    pass(WORKER_START_TIMEOUT_MS - 100);
    expect(engines).toEqual(['worker']);
    pass(200);
    expect(engines).toEqual(['worker', 'main']);
    expect(engine.active).toBe(true);
  });

  it('starts again from positions set directly, and ignores what the old simulation still sends', () => {
    const { engine, graph, pass, at } = setUp();
    engine.grab('a');
    engine.move(-10, 0);
    pass(60);
    engine.release();
    engine.setPaused(true);
    graph.mergeNodeAttributes('b', { x: 40, y: 40 });
    engine.rebuild();
    pass(2000);
    expect(at('b')).toMatchObject({ x: 40, y: 40 });
    expect(engine.active).toBe(false);
  });

  it('holds the motion while paused', () => {
    const { engine, pass, at } = setUp({ paused: true });
    engine.configure({ ...defaultGraphPhysics, repulsion: 0 });
    pass(300);
    expect(at('a')).toMatchObject({ x: 0, y: 0 });
    engine.setPaused(false);
    pass(300);
    expect(at('a').x).not.toBe(0);
  });

  it('stops the worker when destroyed', () => {
    const { engine, worker } = setUp();
    engine.destroy();
    expect(worker().terminated).toBe(true);
  });
});
