import { describe, expect, it } from 'vitest';
import { applyToolCall, previewChanges } from './index';
import { block, call, id, NOW, snapshot, T0, thought } from './testSupport';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

const alpha = thought(1, 'Alpha', {
  tags: ['work'],
  links: [id(2)],
  blocks: [
    block(11, 'see [[Beta]] and [[alpha]]', [{ id: id(12), name: 'photo.png', data: PNG }]),
    block(13, 'plain'),
  ],
});
const beta = thought(2, 'Beta', {
  parentId: id(1),
  links: [id(1)],
  blocks: [block(21, 'back to [[Alpha]]')],
});
const untitled = thought(3, 'Untitled Thought');
const start = snapshot([alpha, beta, untitled]);

describe('reading thoughts', () => {
  it('list_thoughts gives every thought without blocks, with blockCount last', () => {
    const { result, changed } = applyToolCall(start, call('list_thoughts'));
    expect(changed).toBe(false);
    const [first] = result as Record<string, unknown>[];
    expect(Object.keys(first!)).toEqual([
      'id',
      'title',
      'createdAt',
      'updatedAt',
      'parentId',
      'tags',
      'links',
      'blockCount',
    ]);
    expect((result as { blockCount: number }[]).map((entry) => entry.blockCount)).toEqual([2, 1, 0]);
  });

  it('get_thought reduces attachments to id and name and leaves other blocks without them', () => {
    const { result } = applyToolCall(start, call('get_thought', { id: id(1) }));
    expect(result).toEqual({
      ...alpha,
      blocks: [{ ...alpha.blocks[0], attachments: [{ id: id(12), name: 'photo.png' }] }, alpha.blocks[1]],
    });
    expect(JSON.stringify(result)).not.toContain('base64');
    expect('attachments' in (result as { blocks: object[] }).blocks[1]!).toBe(false);
  });

  it.each([
    ['  ALPHA ', ['Alpha', 'Beta']],
    ['work', ['Alpha']],
    ['', ['Alpha', 'Beta', 'Untitled Thought']],
    ['nothing like it', []],
  ])('search_thoughts %j finds %j, without attachment data', (query, titles) => {
    const { result } = applyToolCall(start, call('search_thoughts', { query }));
    expect((result as { title: string }[]).map((t) => t.title)).toEqual(titles);
    expect(JSON.stringify(result)).not.toContain('base64');
  });

  it.each<[string, Record<string, unknown>, string]>([
    ['get_thought', { id: id(9) }, 'Thought no longer exists'],
    ['get_thought', { id: 'not-an-id' }, 'Invalid arguments for get_thought'],
    ['search_thoughts', { query: 'x'.repeat(1001) }, 'Invalid arguments for search_thoughts'],
    ['list_thoughts', { limit: 5 }, 'Invalid arguments for list_thoughts'],
  ])('%s %j fails with %j', (name, args, message) => {
    expect(() => applyToolCall(start, call(name, args))).toThrow(message);
  });
});

describe('creating, renaming and deleting thoughts', () => {
  it.each<[string, Record<string, unknown>, 'en' | 'ru', string]>([
    ['a trimmed title', { title: '  Gamma  ' }, 'en', 'Gamma'],
    ['the default title', {}, 'en', 'Untitled Thought'],
    ['the default title in Russian', {}, 'ru', 'Без названия'],
    ['the default title again when typed', { title: 'Untitled Thought' }, 'en', 'Untitled Thought'],
  ])('create_thought with %s', (_name, args, language, title) => {
    const before = snapshot([alpha, untitled], language);
    const { next, result, changed } = applyToolCall(before, call('create_thought', args), { now: NOW });
    const created = next.thoughts[2]!;
    expect(created).toMatchObject({ title, createdAt: NOW, updatedAt: NOW, tags: [], links: [], blocks: [] });
    expect(result).toEqual({ id: created.id, title });
    expect(changed).toBe(true);
    expect(previewChanges(before, next)).toEqual([`Create Thought: ${title}`]);
  });

  it.each<[string, Record<string, unknown>, string]>([
    ['create_thought', { title: ' alpha ' }, 'A Thought with that title already exists'],
    ['create_thought', { title: '   ' }, 'Invalid arguments for create_thought'],
    ['create_thought', { title: 'x'.repeat(201) }, 'Invalid arguments for create_thought'],
    // 101 emoji are 202 UTF-16 units: over the limit although only 101 code points.
    ['create_thought', { title: '🌱'.repeat(101) }, 'Invalid arguments for create_thought'],
    ['rename_thought', { id: id(2), title: 'ALPHA' }, 'A Thought with that title already exists'],
    ['rename_thought', { id: id(1), title: 'untitled thought' }, 'A Thought with that title already exists'],
    ['rename_thought', { id: id(9), title: 'Gamma' }, 'Thought no longer exists'],
    ['delete_thought', { id: id(9) }, 'Thought no longer exists'],
  ])('%s %j fails with %j', (name, args, message) => {
    expect(() => applyToolCall(start, call(name, args))).toThrow(message);
  });

  it('rename_thought rewrites wiki links everywhere and stamps only what changed', () => {
    const { next, changed } = applyToolCall(start, call('rename_thought', { id: id(1), title: ' Gamma ' }), {
      now: NOW,
    });
    const [renamed, other, third] = next.thoughts;
    expect(renamed).toMatchObject({ title: 'Gamma', updatedAt: NOW });
    expect(renamed!.blocks.map((b) => [b.content, b.updatedAt])).toEqual([
      ['see [[Beta]] and [[Gamma]]', NOW],
      ['plain', T0],
    ]);
    expect(other).toMatchObject({
      updatedAt: T0,
      blocks: [{ content: 'back to [[Gamma]]', updatedAt: NOW }],
    });
    expect(third).toEqual(untitled);
    expect(changed).toBe(true);
    expect(previewChanges(start, next)).toEqual(['Rename Thought: Alpha → Gamma']);
  });

  it('rename_thought to the default title is allowed beside others that carry it', () => {
    const { next } = applyToolCall(start, call('rename_thought', { id: id(1), title: 'Untitled Thought' }));
    expect(next.thoughts.filter((t) => t.title === 'Untitled Thought')).toHaveLength(2);
  });

  it('delete_thought removes it and its id from other links, but not parent ids or wiki-link texts', () => {
    const { next } = applyToolCall(start, call('delete_thought', { id: id(1) }));
    expect(next.thoughts.map((t) => t.title)).toEqual(['Beta', 'Untitled Thought']);
    expect(next.thoughts[0]).toMatchObject({
      links: [],
      parentId: id(1),
      blocks: [{ content: 'back to [[Alpha]]' }],
    });
    expect(previewChanges(start, next)).toEqual([
      'Delete Thought: Alpha (2 blocks)',
      'Links · Beta: Alpha → ',
    ]);
  });
});
