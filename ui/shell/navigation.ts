// Which views the interface has, how the tab bar orders them and which of them may be hidden.
// Pure: the Sidebar, the BottomBar and the tab-order editor all read these rules.

import type { Layout, TabView } from '../model/records';

export const appViews = ['thoughts', 'graph', 'journal', 'calendar', 'tasks', 'builder'] as const;
export type AppView = (typeof appViews)[number];

/** English labels; views translate them with `t`. */
export const viewLabels: Readonly<Record<AppView, string>> = {
  thoughts: 'Thoughts',
  graph: 'Graph',
  journal: 'Journal',
  calendar: 'Calendar',
  tasks: 'Tasks',
  builder: 'AI Builder',
};

export function isAppView(value: unknown): value is AppView {
  return typeof value === 'string' && (appViews as readonly string[]).includes(value);
}

/** The drag data type that marks a tab of our own bar, so foreign drops are refused. */
export const tabDragType = 'text/kavilo-tab';

type OrderSource = Pick<Layout, 'tabOrder' | 'navigation'>;

/**
 * The order of the tab bar: the saved `tabOrder`, or else the navigable views without the
 * builder (which always stands apart, last) followed by the planner views.
 */
export function effectiveTabOrder(layout: OrderSource): TabView[] {
  if (layout.tabOrder) return [...layout.tabOrder];
  const fromNavigation = layout.navigation.filter((view): view is 'thoughts' | 'graph' => view !== 'builder');
  return [...fromNavigation, 'journal', 'calendar', 'tasks'];
}

/**
 * Moves `dragged` to the place `target` held before the removal: moving down lands just after
 * the target, moving up just before it. Anything that is not a move gives an unchanged copy.
 */
export function moveTab<T>(order: readonly T[], dragged: T, target: T): T[] {
  const from = order.indexOf(dragged);
  if (from < 0 || dragged === target) return [...order];
  const to = order.indexOf(target);
  if (to < 0) return [...order];
  const next = order.filter((_, index) => index !== from);
  next.splice(to, 0, dragged);
  return next;
}

/**
 * The order after swapping the tab at `index` with its neighbour above (-1) or below (+1), or
 * null when that would move it past either end.
 */
export function swapTab<T>(order: readonly T[], index: number, direction: -1 | 1): T[] | null {
  const other = index + direction;
  if (index < 0 || index >= order.length || other < 0 || other >= order.length) return null;
  const next = [...order];
  [next[index], next[other]] = [next[other] as T, next[index] as T];
  return next;
}

type VisibilitySource = OrderSource & Pick<Layout, 'hiddenNavigation'>;

/** The tabs the bar shows: only `graph` can be hidden; the planner views and thoughts never. */
export function visibleTabs(layout: VisibilitySource): TabView[] {
  const hidden = layout.hiddenNavigation.includes('graph');
  return effectiveTabOrder(layout).filter((view) => !(hidden && view === 'graph'));
}

export function showsBuilderEntry(layout: Pick<Layout, 'hiddenNavigation'>): boolean {
  return !layout.hiddenNavigation.includes('builder');
}
