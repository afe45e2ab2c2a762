import { afterEach, describe, expect, it } from 'vitest';
import { appStore, saveLayout } from './store';

describe('saveLayout', () => {
  const initial = appStore.getState();
  afterEach(() => appStore.setState(initial, true));

  it.each([
    ['breaks a width limit', {}, (width: number) => width + 500, /sidebar/],
    ['comes while a save runs', { busy: true }, (width: number) => width + 10, /A save is still in progress/],
  ])('refuses a change that %s, saves nothing and shows why', async (_, state, widen, shown) => {
    appStore.setState(state);
    const before = appStore.getState();
    const saved = await saveLayout((layout) => {
      layout.sidebar.width = widen(layout.sidebar.width);
    });
    expect(saved).toBe(false);
    const after = appStore.getState();
    expect(after.workspace).toBe(before.workspace);
    expect(after.revision).toBe(before.revision);
    expect(after.error).toMatch(shown);
  });
});
