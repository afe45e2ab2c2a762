import { describe, expect, it } from 'vitest';
import { createToastCenter } from './toasts';

describe('createToastCenter', () => {
  function center() {
    const timers: { run: () => void; ms: number }[] = [];
    const toasts = createToastCenter((run, ms) => timers.push({ run, ms }));
    return { toasts, timers };
  }

  it('shows a notice until its time is up or it is dismissed, and tells its listeners', () => {
    const { toasts, timers } = center();
    let changes = 0;
    toasts.subscribe(() => changes++);
    const first = toasts.show('Backup saved', 5_000);
    const second = toasts.show('Another');
    expect(toasts.current().map((toast) => toast.text)).toEqual(['Backup saved', 'Another']);
    expect(timers.map((timer) => timer.ms)).toEqual([5_000, 8_000]);

    toasts.dismiss(second);
    timers[0]!.run();
    expect(toasts.current()).toEqual([]);
    // The second timer finds its toast gone already and changes nothing.
    timers[1]!.run();
    expect(changes).toBe(4);
    expect(first).not.toBe(second);
  });

  it('keeps only the three newest notices', () => {
    const { toasts } = center();
    for (const text of ['a', 'b', 'c', 'd']) toasts.show(text);
    expect(toasts.current().map((toast) => toast.text)).toEqual(['b', 'c', 'd']);
  });
});
