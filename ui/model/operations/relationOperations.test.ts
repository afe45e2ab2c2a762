import { describe, expect, it } from 'vitest';
import type { Thought } from '../records';
import { applyToolCall, previewChanges } from './index';
import { call, id, NOW, snapshot, thought } from './testSupport';

const MISSING = id(77);
const start = snapshot([
  thought(1, 'Alpha', { tags: ['work', 'Idea'], links: [id(2), MISSING] }),
  thought(2, 'Beta'),
  thought(3, 'Gamma'),
]);

describe('link and tag operations', () => {
  it.each<[string, Record<string, unknown>, Partial<Thought>, string[]]>([
    [
      'link_thoughts',
      { sourceId: id(1), targetId: id(3) },
      { links: [id(2), MISSING, id(3)] },
      [`Links · Alpha: Beta,${MISSING} → Beta,${MISSING},Gamma`],
    ],
    [
      'link_thoughts',
      { sourceId: id(1), targetId: id(2) },
      { links: [MISSING, id(2)] },
      [`Links · Alpha: Beta,${MISSING} → ${MISSING},Beta`],
    ],
    [
      'unlink_thoughts',
      { sourceId: id(1), targetId: id(2) },
      { links: [MISSING] },
      [`Links · Alpha: Beta,${MISSING} → ${MISSING}`],
    ],
    ['unlink_thoughts', { sourceId: id(1), targetId: id(3) }, { links: [id(2), MISSING] }, []],
    [
      'add_tag',
      { thoughtId: id(1), tag: ' Work ' },
      { tags: ['Idea', 'Work'] },
      ['Tags · Alpha: work,Idea → Idea,Work'],
    ],
    [
      'add_tag',
      { thoughtId: id(1), tag: 'idea' },
      { tags: ['work', 'idea'] },
      ['Tags · Alpha: work,Idea → work,idea'],
    ],
    [
      'add_tag',
      { thoughtId: id(1), tag: 'work' },
      { tags: ['Idea', 'work'] },
      ['Tags · Alpha: work,Idea → Idea,work'],
    ],
    [
      'add_tag',
      { thoughtId: id(1), tag: 'new' },
      { tags: ['work', 'Idea', 'new'] },
      ['Tags · Alpha: work,Idea → work,Idea,new'],
    ],
    ['remove_tag', { thoughtId: id(1), tag: 'WORK' }, { tags: ['Idea'] }, ['Tags · Alpha: work,Idea → Idea']],
    ['remove_tag', { thoughtId: id(1), tag: 'absent' }, { tags: ['work', 'Idea'] }, []],
  ])('%s %j', (name, args, fields, lines) => {
    const { next, result, changed, layoutChanged } = applyToolCall(start, call(name, args), { now: NOW });
    expect(result).toEqual({ ok: true });
    // Even a change that leaves links or tags as they were rewrites updatedAt, so it counts.
    expect(next.thoughts[0]).toMatchObject({ ...fields, updatedAt: NOW });
    expect(next.thoughts.slice(1)).toEqual(start.thoughts.slice(1));
    expect({ changed, layoutChanged }).toEqual({ changed: true, layoutChanged: false });
    expect(previewChanges(start, next)).toEqual(lines);
  });

  it.each<[string, Record<string, unknown>, string]>([
    ['link_thoughts', { sourceId: id(1), targetId: id(1) }, 'Cannot link a Thought to itself'],
    ['unlink_thoughts', { sourceId: id(2), targetId: id(2) }, 'Cannot link a Thought to itself'],
    ['link_thoughts', { sourceId: id(1), targetId: MISSING }, 'Thought no longer exists'],
    ['unlink_thoughts', { sourceId: MISSING, targetId: id(1) }, 'Thought no longer exists'],
    ['link_thoughts', { sourceId: MISSING, targetId: MISSING }, 'Thought no longer exists'],
    ['link_thoughts', { sourceId: id(1) }, 'Invalid arguments for link_thoughts'],
    ['add_tag', { thoughtId: MISSING, tag: 'x' }, 'Thought no longer exists'],
    ['add_tag', { thoughtId: id(1), tag: '  ' }, 'Invalid arguments for add_tag'],
    ['add_tag', { thoughtId: id(1), tag: 'x'.repeat(81) }, 'Invalid arguments for add_tag'],
    ['add_tag', { thoughtId: id(1), tag: '🌱'.repeat(41) }, 'Invalid arguments for add_tag'],
    ['remove_tag', { thoughtId: id(1), tag: 'x', reason: 'tidy' }, 'Invalid arguments for remove_tag'],
  ])('%s %j fails with %j', (name, args, message) => {
    expect(() => applyToolCall(start, call(name, args))).toThrow(message);
  });

  it('an 80-character tag after trimming is accepted', () => {
    const tag = 'x'.repeat(80);
    const { next } = applyToolCall(start, call('add_tag', { thoughtId: id(2), tag: `  ${tag}  ` }));
    expect(next.thoughts[1]?.tags).toEqual([tag]);
  });
});
