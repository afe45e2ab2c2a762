import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { thought as thoughtArbitrary, trickyText } from '../thoughtFile.fixtures';
import { checkThought, thoughtSchema, validateThought } from './thought';
import { fastValidThought } from './thoughtFastCheck';

const ID = '3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90';
const T1 = '2025-03-01T09:30:00.000Z';

/** Damage one field somewhere in a thought: a wrong type, a limit just crossed, a key removed... */
const damage = fc.tuple(
  fc.constantFrom(
    'id',
    'title',
    'createdAt',
    'updatedAt',
    'parentId',
    'tags',
    'links',
    'blocks',
    'block.id',
    'block.content',
    'block.attachments',
    'block.createdAt',
    'attachment.id',
    'attachment.name',
    'attachment.data',
    'tag',
    'link',
  ),
  fc.oneof(
    fc.constantFrom<unknown>(
      undefined,
      null,
      '',
      ' ',
      0,
      1,
      Number.NaN,
      true,
      [],
      {},
      [undefined],
      [null],
      'x'.repeat(81),
      'x'.repeat(200),
      ` ${'x'.repeat(200)} `,
      'x'.repeat(201),
      'x'.repeat(241),
      ID,
      ID.toUpperCase(),
      'FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF',
      T1,
      '2024-02-29T00:00:00Z',
      '2023-02-29T00:00:00Z',
      '2025-03-01T09:30Z',
      '2025-03-01T09:30:00+00:00',
      'data:image/svg+xml;base64,AAAA',
      'data:image/png;base64,AAAA',
      new Date(0),
      new Map(),
      Object.create(null) as unknown,
      Array.from({ length: 9 }, () => ({ id: ID, name: 'a', data: 'data:image/png;base64,AA' })),
    ),
    trickyText,
  ),
);

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function applyDamage(
  input: Record<string, unknown>,
  [where, value]: [string, unknown],
): Record<string, unknown> {
  const t = structuredClone(input) as Record<string, unknown> & {
    blocks: Record<string, unknown>[];
    tags?: unknown[];
    links?: unknown[];
  };
  const put = (target: Record<string, unknown> | undefined, key: string) => {
    if (target === undefined) return;
    if (value === undefined && key.length % 2 === 0) delete target[key];
    else target[key] = value;
  };
  const block = Array.isArray(t.blocks) && isRecord(t.blocks[0]) ? t.blocks[0] : undefined;
  const attachments = Array.isArray(block?.attachments) ? (block.attachments as unknown[]) : [];
  const attachment = isRecord(attachments[0]) ? attachments[0] : undefined;
  switch (where) {
    case 'tag':
      if (Array.isArray(t.tags) && t.tags.length > 0) t.tags[0] = value;
      break;
    case 'link':
      if (Array.isArray(t.links) && t.links.length > 0) t.links[0] = value;
      break;
    default: {
      const [scope, key] = where.split('.') as [string, string | undefined];
      if (key === undefined) put(t, scope);
      else if (scope === 'block') put(block, key);
      else put(attachment, key);
    }
  }
  if (where === 'blocks' && Array.isArray(value) && value.length === 0 && Array.isArray(input.blocks)) {
    // Also try duplicate block ids now and then.
    t.blocks = [...(input.blocks as unknown[]), ...(input.blocks as unknown[])] as Record<string, unknown>[];
  }
  return t;
}

function same(fast: unknown, slow: unknown) {
  expect(fast).toStrictEqual(slow);
  // Key order and absent keys too.
  expect(JSON.stringify(fast)).toBe(JSON.stringify(slow));
}

describe('fastValidThought', () => {
  it('gives exactly the schema’s record for valid thoughts, and answers for most of them', () => {
    let answered = 0;
    fc.assert(
      fc.property(thoughtArbitrary, (t) => {
        const slow = thoughtSchema.safeParse(t);
        expect(slow.success).toBe(true);
        const fast = fastValidThought(t);
        if (fast === undefined) return;
        answered++;
        same(fast, slow.data);
      }),
      { numRuns: 2000 },
    );
    expect(answered).toBeGreaterThan(1900);
  }, 60_000);

  it('answers only for what the schema accepts, with the same record (differential)', () => {
    let refused = 0;
    fc.assert(
      fc.property(thoughtArbitrary, fc.array(damage, { minLength: 1, maxLength: 3 }), (t, damages) => {
        const value = damages.reduce(applyDamage, t as Record<string, unknown>);
        const slow = thoughtSchema.safeParse(value);
        const fast = fastValidThought(value);
        if (!slow.success) refused++;
        if (fast === undefined) return;
        expect(slow.success).toBe(true);
        same(fast, slow.data);
      }),
      { numRuns: 5000 },
    );
    expect(refused).toBeGreaterThan(1000);
  }, 60_000);

  it.each([
    ['a class instance', Object.assign(new (class Thoughtish {})(), { id: ID })],
    ['an array', []],
    ['null', null],
  ])('declines %s', (_, value) => {
    expect(fastValidThought(value)).toBeUndefined();
  });

  it('makes validateThought and checkThought return new records in both paths', () => {
    const t = { id: ID, title: ' T ', createdAt: T1, updatedAt: T1, blocks: [], extra: 1 };
    const fast = validateThought(t);
    expect(fast).toEqual({
      id: ID,
      title: 'T',
      createdAt: T1,
      updatedAt: T1,
      parentId: null,
      tags: [],
      links: [],
      blocks: [],
    });
    expect(fast).not.toBe(t);
    const check = checkThought(t);
    expect(check.ok && check.value).toEqual(fast);
  });
});
