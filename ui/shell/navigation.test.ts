import { describe, expect, it } from 'vitest';
import { defaultLayout, type Layout } from '../model/records';
import { effectiveTabOrder, moveTab, showsBuilderEntry, swapTab, visibleTabs } from './navigation';

function layout(change: Partial<Layout>): Layout {
  return { ...structuredClone(defaultLayout), ...change };
}

describe('effectiveTabOrder', () => {
  it.each([
    ['the default layout', layout({}), ['thoughts', 'graph', 'journal', 'calendar', 'tasks']],
    [
      'navigation graph, builder, thoughts',
      layout({ navigation: ['graph', 'builder', 'thoughts'] }),
      ['graph', 'thoughts', 'journal', 'calendar', 'tasks'],
    ],
    [
      'a saved tab order',
      layout({ tabOrder: ['tasks', 'thoughts', 'calendar', 'graph', 'journal'] }),
      ['tasks', 'thoughts', 'calendar', 'graph', 'journal'],
    ],
  ] as const)('gives the bar for %s', (_, source, expected) => {
    expect(effectiveTabOrder(source)).toEqual(expected);
  });

  it('hands out a copy, so a caller cannot change the saved order by accident', () => {
    const source = layout({ tabOrder: ['thoughts', 'graph', 'journal', 'calendar', 'tasks'] });
    effectiveTabOrder(source).reverse();
    expect(source.tabOrder?.[0]).toBe('thoughts');
  });
});

describe('moveTab', () => {
  const order = ['thoughts', 'graph', 'journal', 'calendar', 'tasks'];
  it.each([
    ['thoughts', 'journal', ['graph', 'journal', 'thoughts', 'calendar', 'tasks']],
    ['tasks', 'graph', ['thoughts', 'tasks', 'graph', 'journal', 'calendar']],
    ['journal', 'journal', order],
    ['builder', 'graph', order],
  ])('moves %s onto %s', (dragged, target, expected) => {
    const result = moveTab(order, dragged, target);
    expect(result).toEqual(expected);
    expect(result).not.toBe(order);
  });
});

describe('swapTab', () => {
  const order = ['a', 'b', 'c'];
  it.each([
    [0, 1, ['b', 'a', 'c']],
    [2, -1, ['a', 'c', 'b']],
    [0, -1, null],
    [2, 1, null],
  ] as const)('swaps index %i in direction %i', (index, direction, expected) => {
    expect(swapTab(order, index, direction)).toEqual(expected);
  });
});

describe('visibleTabs', () => {
  it('hides only graph, keeps its place in the order, and hides the builder entry apart', () => {
    const hidden = layout({ hiddenNavigation: ['graph', 'builder'] });
    expect(visibleTabs(hidden)).toEqual(['thoughts', 'journal', 'calendar', 'tasks']);
    expect(showsBuilderEntry(hidden)).toBe(false);
    expect(showsBuilderEntry(layout({}))).toBe(true);
  });
});
