import { describe, expect, it } from 'vitest';
import { componentPlacement, defaultLayout } from '../records';
import { applyToolCall, previewChanges } from './index';
import { call, NOW, snapshot } from './testSupport';

const start = snapshot([]);

describe('layout operations', () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>, string[]]>([
    ['set_sidebar_width', { width: 200 }, { sidebar: { width: 200 } }, ['Sidebar width: 280 → 200']],
    ['set_sidebar_width', { width: 420 }, { sidebar: { width: 420 } }, ['Sidebar width: 280 → 420']],
    [
      'set_sidebar_collapsed',
      { collapsed: true },
      { sidebar: { collapsed: true } },
      ['Sidebar collapsed: false → true'],
    ],
    [
      'set_panel_visibility',
      { panel: 'sidebar', visible: false },
      { sidebar: { visible: false } },
      ['Sidebar visible: true → false'],
    ],
    [
      'set_panel_visibility',
      { panel: 'rightPanel', visible: false },
      { rightPanel: { visible: false } },
      ['Right panel visible: true → false'],
    ],
    [
      'set_panel_visibility',
      { panel: 'graphNavigation', visible: false },
      { hiddenNavigation: ['graph'] },
      ['Hidden navigation: none → graph'],
    ],
    [
      'set_panel_visibility',
      { panel: 'aiBuilderNavigation', visible: false },
      { hiddenNavigation: ['builder'] },
      ['Hidden navigation: none → builder'],
    ],
    [
      'set_right_panel_width',
      { width: 440 },
      { rightPanel: { width: 440 } },
      ['Right panel width: 270 → 440'],
    ],
    [
      'reorder_navigation',
      { items: ['builder', 'thoughts', 'graph'] },
      { navigation: ['builder', 'thoughts', 'graph'] },
      ['Navigation: thoughts / graph / builder → builder / thoughts / graph'],
    ],
    ['set_default_view', { view: 'graph' }, { mainView: 'graph' }, ['Default view: thoughts → graph']],
    [
      'set_density',
      { mode: 'compact' },
      { appearance: { density: 'compact' } },
      ['Density: comfortable → compact'],
    ],
    ['set_font_scale', { scale: 0.85 }, { appearance: { fontScale: 0.85 } }, ['Font scale: 1 → 0.85']],
    ['set_theme', { theme: 'dark' }, { appearance: { theme: 'dark' } }, ['Theme: system → dark']],
  ])('%s %j', (name, args, layout, lines) => {
    const outcome = applyToolCall(start, call(name, args), { now: NOW });
    expect(outcome.result).toEqual({ ok: true });
    expect(outcome.next.workspace.layout).toMatchObject(layout);
    expect(outcome).toMatchObject({ changed: true, layoutChanged: true });
    expect(previewChanges(start, outcome.next)).toEqual(lines);
  });

  it.each<[string, Record<string, unknown>]>([
    ['set_sidebar_width', { width: 199 }],
    ['set_sidebar_width', { width: 421 }],
    ['set_sidebar_width', { width: 250.5 }],
    ['set_sidebar_width', { width: '250' }],
    ['set_sidebar_collapsed', { collapsed: 'yes' }],
    ['set_panel_visibility', { panel: 'toolbar', visible: true }],
    ['set_right_panel_width', { width: 219 }],
    ['reorder_navigation', { items: ['thoughts', 'thoughts', 'graph'] }],
    ['reorder_navigation', { items: ['thoughts', 'graph'] }],
    ['reorder_navigation', { items: ['thoughts', 'graph', 'journal'] }],
    ['set_default_view', { view: 'journal' }],
    ['set_density', { mode: 'cozy' }],
    ['set_font_scale', { scale: 1.31 }],
    ['set_theme', { theme: 'sepia' }],
    ['set_theme', { theme: 'dark', reason: 'the user asked' }],
    ['get_workspace_state', { verbose: true }],
  ])('%s refuses %j', (name, args) => {
    expect(() => applyToolCall(start, call(name, args))).toThrow(`Invalid arguments for ${name}`);
  });

  it('hides a navigation entry once however often it is hidden, and shows it again', () => {
    const hide = call('set_panel_visibility', { panel: 'graphNavigation', visible: false });
    const once = applyToolCall(start, hide).next;
    const twice = applyToolCall(once, hide).next;
    expect(twice.workspace.layout.hiddenNavigation).toEqual(['graph']);
    const shown = applyToolCall(
      twice,
      call('set_panel_visibility', { panel: 'graphNavigation', visible: true }),
    );
    expect(shown.next.workspace.layout.hiddenNavigation).toEqual([]);
    expect(previewChanges(twice, shown.next)).toEqual(['Hidden navigation: graph → none']);
  });

  it('setting a value it already has changes nothing', () => {
    const outcome = applyToolCall(start, call('set_sidebar_width', { width: 280 }));
    expect(outcome).toMatchObject({ changed: false, layoutChanged: false });
    expect(previewChanges(start, outcome.next)).toEqual([]);
  });

  it('get_workspace_state reports the layout and where each component lives, changing nothing', () => {
    const outcome = applyToolCall(start, call('get_workspace_state'));
    expect(outcome.result).toEqual({ layout: defaultLayout, components: componentPlacement });
    expect(outcome).toMatchObject({ changed: false, layoutChanged: false });
  });
});
