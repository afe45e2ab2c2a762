import { describe, expect, it, vi } from 'vitest';
import type { Thought } from '../../model/records';
import { followWikiLink, hasThoughtTitled, type WikiLinkServices } from './followWikiLink';

function thought(id: string, title: string): Thought {
  const at = '2025-03-01T09:00:00.000Z';
  return { id, title, createdAt: at, updatedAt: at, parentId: null, tags: [], links: [], blocks: [] };
}

function services(thoughts: Thought[], answer?: string) {
  return {
    thoughts: () => thoughts,
    open: vi.fn(),
    prompt: vi.fn(() => Promise.resolve(answer)),
    createThought: vi.fn(() => Promise.resolve()),
  } satisfies WikiLinkServices;
}

describe('followWikiLink', () => {
  const list = [thought('a', 'Other'), thought('b', 'TRIP'), thought('c', 'trip')];

  it('opens the first thought whose title is the same under the title rule', async () => {
    const s = services(list);
    await followWikiLink(' Trip ', s);
    expect(s.open).toHaveBeenCalledWith('b');
    expect(s.prompt).not.toHaveBeenCalled();
  });

  it('offers to create a missing thought and creates it on yes', async () => {
    const s = services(list, 'yes');
    await followWikiLink('Packing list', s);
    expect(s.prompt).toHaveBeenCalledWith(
      'Create “Packing list”?',
      undefined,
      false,
      'This linked Thought does not exist yet.',
    );
    expect(s.createThought).toHaveBeenCalledWith('Packing list');
  });

  it('creates nothing when the offer is cancelled', async () => {
    const s = services(list, undefined);
    await followWikiLink('Packing list', s);
    expect(s.createThought).not.toHaveBeenCalled();
  });

  it.each([['x'.repeat(201)], ['   ']])('refuses the target %j', async (target) => {
    const s = services(list, 'yes');
    await expect(followWikiLink(target, s)).rejects.toThrow('Linked titles must contain 1–200 characters.');
    expect(s.prompt).not.toHaveBeenCalled();
  });

  it('tells existing titles from missing ones', () => {
    expect(hasThoughtTitled(list, '  tRiP')).toBe(true);
    expect(hasThoughtTitled(list, 'Trips')).toBe(false);
  });
});
