import { describe, expect, it } from 'vitest';
import { applyToolCall, previewChanges } from './index';
import type { WorkspaceSnapshot } from './index';
import { block, call, id, snapshot, thought } from './testSupport';

function applyAll(start: WorkspaceSnapshot, calls: [string, Record<string, unknown>][]): WorkspaceSnapshot {
  return calls.reduce((current, [name, args]) => applyToolCall(current, call(name, args)).next, start);
}

describe('previewChanges', () => {
  it('lists layout lines first, then each earlier thought in order, then new thoughts', () => {
    const start = snapshot([
      thought(1, 'Alpha', { blocks: [block(11, 'a'), block(12, 'b'), block(13, 'c')] }),
      thought(2, 'Beta', { tags: ['x'] }),
      thought(3, 'Gamma'),
    ]);
    const after = applyAll(start, [
      ['create_thought', { title: 'Delta' }],
      ['set_font_scale', { scale: 1.3 }],
      ['set_sidebar_width', { width: 300 }],
      ['set_panel_visibility', { panel: 'aiBuilderNavigation', visible: false }],
      ['set_panel_visibility', { panel: 'graphNavigation', visible: false }],
      ['rename_thought', { id: id(3), title: 'Gamma 2' }],
      ['link_thoughts', { sourceId: id(3), targetId: id(2) }],
      ['add_tag', { thoughtId: id(3), tag: 'new' }],
      ['remove_tag', { thoughtId: id(2), tag: 'x' }],
      ['delete_thought', { id: id(1) }],
    ]);
    expect(previewChanges(start, after)).toEqual([
      'Sidebar width: 280 → 300',
      'Hidden navigation: none → builder, graph',
      'Font scale: 1 → 1.3',
      'Delete Thought: Alpha (3 blocks)',
      'Tags · Beta: x → ',
      'Rename Thought: Gamma → Gamma 2',
      'Tags · Gamma 2:  → new',
      'Links · Gamma 2:  → Beta',
      'Create Thought: Delta',
    ]);
  });

  it('writes link targets with the titles of their own snapshot, or the raw id', () => {
    const start = snapshot([thought(1, 'Source', { links: [id(2), id(9)] }), thought(2, 'Old name')]);
    const after = applyAll(start, [
      ['rename_thought', { id: id(2), title: 'New name' }],
      ['create_thought', { title: 'Target' }],
    ]);
    const created = after.thoughts[2]!.id;
    const linked = applyAll(after, [['link_thoughts', { sourceId: id(1), targetId: created }]]);
    expect(previewChanges(start, linked)).toEqual([
      `Links · Source: Old name,${id(9)} → New name,${id(9)},Target`,
      'Rename Thought: Old name → New name',
      'Create Thought: Target',
    ]);
  });

  it.each([
    [0, 'Delete Thought: Empty (0 blocks)'],
    [1, 'Delete Thought: Empty (1 block)'],
  ])('counts %i blocks of a deleted thought in the plural they need', (count, line) => {
    const blocks = Array.from({ length: count }, (_, n) => block(20 + n, 'x'));
    const start = snapshot([thought(1, 'Empty', { blocks })]);
    expect(previewChanges(start, applyAll(start, [['delete_thought', { id: id(1) }]]))).toEqual([line]);
  });

  it('says nothing when only content or timestamps differ', () => {
    const start = snapshot([thought(1, 'Alpha', { tags: ['t'] })]);
    const after = applyAll(start, [['add_tag', { thoughtId: id(1), tag: 't' }]]);
    expect(previewChanges(start, after)).toEqual([]);
  });
});
