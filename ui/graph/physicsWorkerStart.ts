// Starts the graph physics worker. The build finds the worker's script by this exact expression and
// emits it as a file of its own beside the page's script, which the page's policy allows ('self').
import type { PhysicsWorkerPort } from './physicsEngine';

/** A new physics worker; throws where the page may not start one. */
export function startPhysicsWorker(): PhysicsWorkerPort {
  return new Worker(new URL('./physicsWorker.ts', import.meta.url), {
    type: 'module',
    name: 'graph-physics',
  });
}

export const canStartWorkers = typeof Worker === 'function';
