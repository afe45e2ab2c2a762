// Operations that read or change the Layout: panel sizes and visibility, navigation order, the
// view shown after loading, and appearance.
import { z } from 'zod';
import { componentPlacement } from '../records';
import type { Layout } from '../records';
import { defineOperation, ok, viewArg } from './types';
import type { WorkspaceOperation, WorkspaceSnapshot } from './types';

/** The snapshot with its Layout replaced by `change(layout)`; the rest of the settings shared. */
function withLayout(snapshot: WorkspaceSnapshot, change: (layout: Layout) => Layout): WorkspaceSnapshot {
  return { ...snapshot, workspace: { ...snapshot.workspace, layout: change(snapshot.workspace.layout) } };
}

/** The navigation entry each hideable panel name stands for. */
const navigationPanels = {
  graphNavigation: 'graph',
  aiBuilderNavigation: 'builder',
} as const satisfies Record<string, Layout['hiddenNavigation'][number]>;

const getWorkspaceState = defineOperation({
  name: 'get_workspace_state',
  args: z.strictObject({}),
  apply: (snapshot) => ({
    next: snapshot,
    result: { layout: structuredClone(snapshot.workspace.layout), components: { ...componentPlacement } },
  }),
});

const setSidebarWidth = defineOperation({
  name: 'set_sidebar_width',
  args: z.strictObject({ width: z.int().min(200).max(420) }),
  apply: (snapshot, { width }) => ({
    next: withLayout(snapshot, (layout) => ({ ...layout, sidebar: { ...layout.sidebar, width } })),
    result: ok(),
  }),
});

const setSidebarCollapsed = defineOperation({
  name: 'set_sidebar_collapsed',
  args: z.strictObject({ collapsed: z.boolean() }),
  apply: (snapshot, { collapsed }) => ({
    next: withLayout(snapshot, (layout) => ({ ...layout, sidebar: { ...layout.sidebar, collapsed } })),
    result: ok(),
  }),
});

const setPanelVisibility = defineOperation({
  name: 'set_panel_visibility',
  args: z.strictObject({
    panel: z.enum(['sidebar', 'rightPanel', 'graphNavigation', 'aiBuilderNavigation']),
    visible: z.boolean(),
  }),
  apply: (snapshot, { panel, visible }) => ({
    next: withLayout(snapshot, (layout) => {
      if (panel === 'sidebar') return { ...layout, sidebar: { ...layout.sidebar, visible } };
      if (panel === 'rightPanel') return { ...layout, rightPanel: { ...layout.rightPanel, visible } };
      // Removing first and appending when hidden keeps one entry however often it is hidden.
      const view = navigationPanels[panel];
      const hiddenNavigation = layout.hiddenNavigation.filter((entry) => entry !== view);
      if (!visible) hiddenNavigation.push(view);
      return { ...layout, hiddenNavigation };
    }),
    result: ok(),
  }),
});

const setRightPanelWidth = defineOperation({
  name: 'set_right_panel_width',
  args: z.strictObject({ width: z.int().min(220).max(440) }),
  apply: (snapshot, { width }) => ({
    next: withLayout(snapshot, (layout) => ({ ...layout, rightPanel: { ...layout.rightPanel, width } })),
    result: ok(),
  }),
});

const reorderNavigation = defineOperation({
  name: 'reorder_navigation',
  args: z.strictObject({
    items: z
      .array(viewArg)
      .length(3)
      .refine((items) => new Set(items).size === items.length, { message: 'Views must all differ' }),
  }),
  apply: (snapshot, { items }) => ({
    next: withLayout(snapshot, (layout) => ({ ...layout, navigation: [...items] })),
    result: ok(),
  }),
});

const setDefaultView = defineOperation({
  name: 'set_default_view',
  args: z.strictObject({ view: viewArg }),
  apply: (snapshot, { view }) => ({
    next: withLayout(snapshot, (layout) => ({ ...layout, mainView: view })),
    result: ok(),
  }),
});

const setDensity = defineOperation({
  name: 'set_density',
  args: z.strictObject({ mode: z.enum(['comfortable', 'compact']) }),
  apply: (snapshot, { mode }) => ({
    next: withLayout(snapshot, (layout) => ({
      ...layout,
      appearance: { ...layout.appearance, density: mode },
    })),
    result: ok(),
  }),
});

const setFontScale = defineOperation({
  name: 'set_font_scale',
  args: z.strictObject({ scale: z.number().min(0.85).max(1.3) }),
  apply: (snapshot, { scale }) => ({
    next: withLayout(snapshot, (layout) => ({
      ...layout,
      appearance: { ...layout.appearance, fontScale: scale },
    })),
    result: ok(),
  }),
});

const setTheme = defineOperation({
  name: 'set_theme',
  args: z.strictObject({ theme: z.enum(['light', 'dark', 'system']) }),
  apply: (snapshot, { theme }) => ({
    next: withLayout(snapshot, (layout) => ({ ...layout, appearance: { ...layout.appearance, theme } })),
    result: ok(),
  }),
});

/** The layout operations in the order the builder offers them. */
export const layoutOperations: readonly WorkspaceOperation[] = [
  getWorkspaceState,
  setSidebarWidth,
  setSidebarCollapsed,
  setPanelVisibility,
  setRightPanelWidth,
  reorderNavigation,
  setDefaultView,
  setDensity,
  setFontScale,
  setTheme,
];
