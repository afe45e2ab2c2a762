// The current date key, kept fresh so views follow midnight: re-read every 15 seconds and whenever
// the window gains the focus (a machine waking from sleep has missed any number of timer ticks).
// The timers run only while something listens.
import { dateKey, type DateKey } from './dates';

export const TODAY_REFRESH_MS = 15_000;

export interface ClockServices {
  now(): Date;
  /** Calls `tick` every `ms` milliseconds until the returned function is called. */
  every(tick: () => void, ms: number): () => void;
  /** Calls `gained` whenever the window gains the focus, until the returned function is called. */
  onFocus(gained: () => void): () => void;
}

export interface TodayClock {
  /** The date key last read; stable between reads of the same day. */
  todayKey(): DateKey;
  /** Listens for a new day; the first listener starts the timers, the last one stops them. */
  subscribe(listener: () => void): () => void;
}

export const browserClock: ClockServices = {
  now: () => new Date(),
  every(tick, ms) {
    const timer = setInterval(tick, ms);
    return () => clearInterval(timer);
  },
  onFocus(gained) {
    if (typeof window === 'undefined') return () => undefined;
    window.addEventListener('focus', gained);
    return () => window.removeEventListener('focus', gained);
  },
};

export function createTodayClock(services: ClockServices = browserClock): TodayClock {
  let today = dateKey(services.now());
  const listeners = new Set<() => void>();
  let stop: (() => void) | undefined;

  const refresh = () => {
    const next = dateKey(services.now());
    if (next === today) return;
    today = next;
    for (const listener of [...listeners]) listener();
  };

  return {
    todayKey: () => today,
    subscribe(listener) {
      listeners.add(listener);
      if (!stop) {
        const stopTimer = services.every(refresh, TODAY_REFRESH_MS);
        const stopFocus = services.onFocus(refresh);
        stop = () => {
          stopTimer();
          stopFocus();
        };
      }
      // A view opened after a quiet night must not show yesterday.
      refresh();
      return () => {
        listeners.delete(listener);
        if (listeners.size === 0 && stop) {
          stop();
          stop = undefined;
        }
      };
    },
  };
}
