import { describe, expect, it } from 'vitest';
import { createTodayClock, TODAY_REFRESH_MS, type ClockServices } from './todayClock';

/** A clock whose time, timer and focus the test moves by hand. */
function manualClock(start: Date) {
  let now = start.getTime();
  const ticks = new Set<() => void>();
  const focus = new Set<() => void>();
  let interval = 0;
  const services: ClockServices = {
    now: () => new Date(now),
    every(tick, ms) {
      interval = ms;
      ticks.add(tick);
      return () => ticks.delete(tick);
    },
    onFocus(gained) {
      focus.add(gained);
      return () => focus.delete(gained);
    },
  };
  return {
    services,
    running: () => ticks.size + focus.size,
    interval: () => interval,
    /** Moves the time on, firing the timer once per elapsed interval. */
    advance(ms: number) {
      const end = now + ms;
      while (now + TODAY_REFRESH_MS <= end) {
        now += TODAY_REFRESH_MS;
        ticks.forEach((tick) => tick());
      }
      now = end;
    },
    focus: () => focus.forEach((gained) => gained()),
  };
}

describe('createTodayClock', () => {
  it('moves to the new day within 15 seconds after midnight', () => {
    const clock = manualClock(new Date(2025, 5, 30, 23, 59, 50));
    const today = createTodayClock(clock.services);
    const seen: string[] = [];
    today.subscribe(() => seen.push(today.todayKey()));
    expect(clock.interval()).toBe(15_000);
    expect(today.todayKey()).toBe('2025-06-30');
    clock.advance(10_000);
    expect(today.todayKey()).toBe('2025-06-30');
    clock.advance(15_000);
    expect(today.todayKey()).toBe('2025-07-01');
    expect(seen).toEqual(['2025-07-01']);
  });

  it('moves at once when the window regains the focus, and says nothing while the day stays', () => {
    const clock = manualClock(new Date(2025, 0, 1, 23, 59, 59));
    const today = createTodayClock(clock.services);
    const seen: string[] = [];
    today.subscribe(() => seen.push(today.todayKey()));
    clock.focus();
    expect(seen).toEqual([]);
    // Asleep overnight: no tick arrived, the focus alone brings the new day.
    clock.advance(1_000);
    clock.focus();
    expect(today.todayKey()).toBe('2025-01-02');
    expect(seen).toEqual(['2025-01-02']);
  });

  it('runs its timers only while someone listens, and reads the day afresh for a new listener', () => {
    const clock = manualClock(new Date(2025, 0, 1, 12));
    const today = createTodayClock(clock.services);
    const first = today.subscribe(() => undefined);
    const second = today.subscribe(() => undefined);
    first();
    expect(clock.running()).toBe(2);
    second();
    expect(clock.running()).toBe(0);
    clock.advance(24 * 60 * 60 * 1000);
    expect(today.todayKey()).toBe('2025-01-01');
    today.subscribe(() => undefined);
    expect(today.todayKey()).toBe('2025-01-02');
  });
});
