// Test support for the graph's physics: one manual clock for the page and the worker.
import type { FrameScheduler } from './frameLoop';
import type { WorkerClock } from './physicsWorkerCore';

/** One clock for the page and the worker: frames, timers and the worker's turns fire as it moves. */
export function manualTime() {
  let now = 0;
  let next = 1;
  const due = new Map<number, { at: number; callback: (time: number) => void }>();
  const add = (callback: (time: number) => void, ms: number) => {
    due.set(next, { at: now + ms, callback });
    return next++;
  };
  const cancel = (handle: unknown) => void due.delete(handle as number);
  const frames: FrameScheduler = { request: (callback) => add(callback, 16), cancel, now: () => now };
  const clock: WorkerClock = { now: () => now, later: (callback, ms) => add(() => callback(), ms), cancel };
  const timers = { set: (callback: () => void, ms: number) => add(() => callback(), ms), clear: cancel };
  return {
    frames,
    clock,
    timers,
    /** Timers and frames waiting to fire. */
    pending: () => due.size,
    /** Advances by `ms`, firing each timer and frame at its time. */
    run(ms: number) {
      const end = now + ms;
      for (;;) {
        const [handle, timer] = [...due.entries()].sort((a, b) => a[1].at - b[1].at)[0] ?? [];
        if (handle === undefined || !timer || timer.at > end) break;
        due.delete(handle);
        now = Math.max(now, timer.at);
        timer.callback(now);
      }
      now = end;
    },
  };
}
