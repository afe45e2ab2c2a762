// The graph physics worker: steps the simulation off the interface thread (see physicsWorkerCore).
import type { ToPhysicsWorker } from './physicsProtocol';
import { PhysicsWorkerCore } from './physicsWorkerCore';

// The page's type library knows windows, not workers: the few members used here.
interface WorkerScope {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<ToPhysicsWorker>) => void): void;
}

const scope = self as unknown as WorkerScope;
const core = new PhysicsWorkerCore((message, transfer) => scope.postMessage(message, transfer), {
  now: () => performance.now(),
  later: (callback, ms) => setTimeout(callback, ms),
  cancel: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
});
scope.addEventListener('message', (event) => core.receive(event.data));
scope.postMessage({ type: 'ready' });
