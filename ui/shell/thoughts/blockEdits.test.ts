import { describe, expect, it } from 'vitest';
import type { Attachment, Thought } from '../../model/records';
import {
  appendRecognizedText,
  canSaveEdit,
  withBlockContent,
  withNewBlock,
  withoutBlock,
  withRecognizedText,
} from './blockEdits';

const t0 = '2025-03-01T09:00:00.000Z';
const now = '2025-03-02T10:00:00.000Z';
const photo: Attachment = {
  id: '0f8fad5b-d9cb-469f-a165-70867728950e',
  name: 'a.png',
  data: 'data:image/png;base64,AAAA',
};

function thought(title: string, contents: string[] = []): Thought {
  return {
    id: 'c56a4180-65aa-42ec-a945-5fd21dec0538',
    title,
    createdAt: t0,
    updatedAt: t0,
    parentId: null,
    tags: [],
    links: [],
    blocks: contents.map((content, i) => ({ id: `b${i}`, content, createdAt: t0, updatedAt: t0 })),
  };
}

describe('withNewBlock', () => {
  const options = { id: 'new', now, untitled: 'Untitled Thought' };

  it('names an untitled empty thought from its first block, and never from a second', () => {
    const first = withNewBlock(
      thought('Untitled Thought'),
      '  Plan for *Monday* [[Trip]] and more words here ',
      [],
      options,
    );
    expect(first.title).toBe('Plan for Monday Trip and more');
    expect(first.blocks[0]).toEqual({
      id: 'new',
      content: 'Plan for *Monday* [[Trip]] and more words here',
      createdAt: now,
      updatedAt: now,
    });
    expect('attachments' in first.blocks[0]!).toBe(false);
    const renamed = { ...first, title: 'Untitled Thought' };
    expect(withNewBlock(renamed, 'Second block', [], { ...options, id: 'second' }).title).toBe(
      'Untitled Thought',
    );
  });

  it('creates a block of attachments only, titled with the translated default', () => {
    const sent = withNewBlock(thought('Без названия'), '   ', [photo], {
      ...options,
      untitled: 'Без названия',
    });
    expect(sent.title).toBe('Без названия');
    expect(sent.blocks[0]).toMatchObject({ content: '', attachments: [photo] });
  });
});

describe('block edits', () => {
  it('replaces the content exactly as typed and stamps only that block', () => {
    const before = thought('T', ['one', 'two']);
    const after = withBlockContent(before, 'b1', '  edited \n', now);
    expect(after.blocks.map((b) => [b.content, b.updatedAt])).toEqual([
      ['one', t0],
      ['  edited \n', now],
    ]);
    expect(before.blocks[1]!.content).toBe('two');
  });

  it('removes one block', () => {
    expect(withoutBlock(thought('T', ['one', 'two']), 'b0').blocks.map((b) => b.content)).toEqual(['two']);
  });

  it.each([
    ['text', [], 'x', true],
    ['blank text', [], ' \n ', false],
    ['blank text with an attachment', [photo], '', true],
  ])('allows saving %s: %s', (_what, attachments, text, allowed) => {
    const block = { ...thought('T', ['a']).blocks[0]!, attachments };
    expect(canSaveEdit(block, text)).toBe(allowed);
  });
});

describe('recognised text', () => {
  it.each([
    ['Existing', 'Heard', 'Existing\n\nHeard'],
    ['', 'Heard', 'Heard'],
  ])('appends to %j', (content, text, expected) => {
    expect(appendRecognizedText(content, text)).toBe(expected);
  });

  it('re-reads the thought from the list, so a later edit is kept', () => {
    const shown = thought('T', ['old']);
    const stored = withBlockContent(shown, 'b0', 'edited meanwhile', t0);
    const next = withRecognizedText([stored], shown.id, 'b0', 'Heard', now);
    expect(next.blocks[0]).toMatchObject({ content: 'edited meanwhile\n\nHeard', updatedAt: now });
  });

  it('fails when the thought is gone', () => {
    expect(() => withRecognizedText([], 'gone', 'b0', 'Heard', now)).toThrow('Thought no longer exists');
  });
});
