import { describe, expect, it } from 'vitest';
import { FrameLoop, SubStepBudget, subStepsRun, type FrameScheduler } from './frameLoop';
import { STEP_SECONDS } from './simulationState';

/** Frames run only when the test says so, at the times it gives. */
function manualFrames(start = 1000) {
  let now = start;
  let next = 1;
  const pending = new Map<number, (time: number) => void>();
  const scheduler: FrameScheduler = {
    request(callback) {
      pending.set(next, callback);
      return next++;
    },
    cancel(handle) {
      pending.delete(handle);
    },
    now: () => now,
  };
  return {
    scheduler,
    pending,
    frameAt(time: number) {
      now = time;
      const callbacks = [...pending.values()];
      pending.clear();
      for (const callback of callbacks) callback(time);
    },
  };
}

describe('FrameLoop', () => {
  it('passes the seconds since the previous frame, capped at 0.05, until the tick says stop', () => {
    const frames = manualFrames();
    const seen: number[] = [];
    const loop = new FrameLoop((seconds) => {
      seen.push(seconds);
      return seen.length < 3;
    }, frames.scheduler);
    loop.start();
    frames.frameAt(1016);
    frames.frameAt(1516);
    frames.frameAt(1532);
    frames.frameAt(1548);
    expect(seen.map((s) => +s.toFixed(3))).toEqual([0.016, 0.05, 0.016]);
    expect(loop.running).toBe(false);
  });

  it('ignores a start while a frame is pending, and stop cancels it', () => {
    const frames = manualFrames();
    const loop = new FrameLoop(() => true, frames.scheduler);
    loop.start();
    loop.start();
    expect(frames.pending.size).toBe(1);
    loop.stop();
    expect(frames.pending.size).toBe(0);
    expect(loop.running).toBe(false);
  });
});

describe('SubStepBudget', () => {
  it.each([
    // measured ms per call, sub-steps in it, sub-steps allowed next
    [0.5, 6, 6],
    [6, 3, 3],
    [9, 1, 1],
    [30, 2, 1],
  ])('after a call of %s ms for %s sub-steps allows %s', (duration, steps, allowed) => {
    const budget = new SubStepBudget(7);
    budget.record(duration, steps);
    expect(budget.allowed()).toBe(allowed);
  });

  it('allows every sub-step before it has measured anything', () => {
    expect(new SubStepBudget().allowed()).toBe(6);
  });
});

describe('subStepsRun', () => {
  const h = STEP_SECONDS;
  it.each([
    // accumulator before, elapsed, accumulator after, sub-steps run
    [0, 1 / 60, 0, 2],
    [0.004, 1 / 60, 0.004, 2],
    [0, 1, 0, 6],
    [0, 1, 0.05 - h, 1],
    [0.05, 0.05, 0.05 + h - 2 * h, 2],
    [0, 0.001, 0.001, 0],
  ])('from %s with %s elapsed to %s: %s', (before, elapsed, after, steps) => {
    expect(subStepsRun(before, elapsed, after, h)).toBe(steps);
  });
});
