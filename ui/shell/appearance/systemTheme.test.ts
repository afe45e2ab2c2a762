import { describe, expect, it, vi } from 'vitest';
import {
  darkSchemeQuery,
  subscribeToSystemTheme,
  systemPrefersDark,
  type MediaQueryHost,
} from './systemTheme';

// A media query whose answer the test flips, as the operating system would.
function fakeHost(initiallyDark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches: initiallyDark,
    addEventListener: (_type: string, listener: () => void) => void listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => void listeners.delete(listener),
  };
  const host = {
    matchMedia: (text: string) => {
      expect(text).toBe(darkSchemeQuery);
      return query;
    },
  } as MediaQueryHost;
  const flip = (dark: boolean) => {
    query.matches = dark;
    listeners.forEach((listener) => listener());
  };
  return { host, flip, listeners };
}

describe('subscribeToSystemTheme', () => {
  it('reports each change of the preference until unsubscribed', () => {
    const { host, flip, listeners } = fakeHost(false);
    const onChange = vi.fn(() => systemPrefersDark(host));
    const stop = subscribeToSystemTheme(onChange, host);
    expect(systemPrefersDark(host)).toBe(false);
    flip(true);
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange.mock.results[0]?.value).toBe(true);
    stop();
    expect(listeners.size).toBe(0);
    flip(false);
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it('treats a host without media queries as light and never reports', () => {
    const onChange = vi.fn();
    const stop = subscribeToSystemTheme(onChange, {});
    expect(systemPrefersDark({})).toBe(false);
    stop();
    expect(onChange).not.toHaveBeenCalled();
  });
});
