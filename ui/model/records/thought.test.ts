import { describe, expect, it } from 'vitest';
import { RecordValidationError } from './common';
import { DUPLICATE_BLOCK_IDS, checkThought, newThought, validateThought } from './thought';
import { validateBlock } from './block';

const ID = '3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90';
const BLOCK_ID = '9e2c4b1a-7d3f-4e6a-8b5c-1f0e2d3c4b5a';
const STAMP = '2025-03-01T09:30:00.000Z';
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

function block(extra: Record<string, unknown> = {}) {
  return { id: BLOCK_ID, content: 'text', createdAt: STAMP, updatedAt: STAMP, ...extra };
}

function thought(extra: Record<string, unknown> = {}) {
  return { id: ID, title: 'Reading list', createdAt: STAMP, updatedAt: STAMP, blocks: [block()], ...extra };
}

function attachment(i: number, data = PNG) {
  return { id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, name: `a${i}.png`, data };
}

function passes(run: () => unknown): boolean {
  try {
    run();
    return true;
  } catch (error) {
    if (error instanceof RecordValidationError) return false;
    throw error;
  }
}

function messages(value: unknown): string[] {
  const result = checkThought(value);
  return result.ok ? [] : result.error.violations.map((v) => `${v.path}|${v.message}`);
}

describe('validateThought', () => {
  it('applies defaults to absent keys and puts the keys in order', () => {
    const input = { blocks: [block()], updatedAt: STAMP, title: 'T', createdAt: STAMP, id: ID };
    const result = validateThought(input);
    expect(result).toEqual({ ...input, parentId: null, tags: [], links: [] });
    expect(Object.keys(result)).toEqual([
      'id',
      'title',
      'createdAt',
      'updatedAt',
      'parentId',
      'tags',
      'links',
      'blocks',
    ]);
    expect(Object.keys(result.blocks[0]!)).toEqual(['id', 'content', 'createdAt', 'updatedAt']);
  });

  it('treats keys whose value is undefined as absent', () => {
    const result = validateThought(thought({ parentId: undefined, tags: undefined }));
    expect(result.parentId).toBeNull();
    expect(result.tags).toEqual([]);
    const withAttachments = validateThought(thought({ blocks: [block({ attachments: undefined })] }));
    expect(Object.keys(withAttachments.blocks[0]!)).not.toContain('attachments');
  });

  it('drops undeclared keys of the thought, its blocks and attachments', () => {
    const result = validateThought(
      thought({ extra: 1, blocks: [block({ x: 2, attachments: [{ ...attachment(1), y: 3 }] })] }),
    );
    expect(result).not.toHaveProperty('extra');
    expect(result.blocks[0]).not.toHaveProperty('x');
    expect(Object.keys(result.blocks[0]!)).toEqual([
      'id',
      'content',
      'attachments',
      'createdAt',
      'updatedAt',
    ]);
    expect(Object.keys(result.blocks[0]!.attachments![0]!)).toEqual(['id', 'name', 'data']);
  });

  it('returns a new record and leaves its input alone', () => {
    const tags = ['a'];
    const input = thought({ title: '  T  ', tags });
    const copy = structuredClone(input);
    const result = validateThought(input);
    expect(input).toEqual(copy);
    expect(result).not.toBe(input);
    expect(result.tags).not.toBe(tags);
    expect(result.blocks).not.toBe(input.blocks);
  });

  it('keeps a present null parent and refuses a present null tag list', () => {
    expect(validateThought(thought({ parentId: null })).parentId).toBeNull();
    expect(validateThought(thought({ parentId: BLOCK_ID })).parentId).toBe(BLOCK_ID);
    expect(messages(thought({ tags: null }))).toEqual([expect.stringMatching(/^tags\|/)]);
  });

  it('fails without blocks', () => {
    expect(messages({ id: ID, title: 'T', createdAt: STAMP, updatedAt: STAMP })).toEqual([
      expect.stringMatching(/^blocks\|/),
    ]);
  });

  it.each([
    ['exactly 200 characters', 'x'.repeat(200), 'x'.repeat(200)],
    ['200 characters with spaces around', `  ${'x'.repeat(200)}\t\n `, 'x'.repeat(200)],
    ['one character', 'x', 'x'],
    ['200 UTF-16 units of astral characters', '😀'.repeat(100), '😀'.repeat(100)],
  ])('accepts a title of %s and returns it trimmed', (_, title, expected) => {
    expect(validateThought(thought({ title })).title).toBe(expected);
  });

  it.each([
    ['201 characters', 'x'.repeat(201)],
    ['only spaces', '    '],
    ['empty', ''],
    ['201 UTF-16 units', `${'😀'.repeat(100)}x`],
    ['a number', 123],
  ])('refuses a title of %s', (_, title) => {
    expect(messages(thought({ title }))).toEqual([expect.stringMatching(/^title\|/)]);
  });

  it.each([
    [['a'.repeat(80)], true],
    [['a'.repeat(81)], false],
    [[''], false],
    [[' '], true], // tags are not trimmed
    [['a', 'a'], true], // repeats are allowed
    [[1], false],
  ])('tags %j → %s', (tags, valid) => {
    expect(checkThought(thought({ tags })).ok).toBe(valid);
  });

  it('validates links and parentId as identifiers, allowing repeats and self-links', () => {
    expect(checkThought(thought({ links: [ID, ID, BLOCK_ID] })).ok).toBe(true);
    expect(messages(thought({ links: ['nope'] }))).toEqual([expect.stringMatching(/^links\.0\|/)]);
    expect(messages(thought({ parentId: 'nope' }))).toEqual([expect.stringMatching(/^parentId\|/)]);
  });

  it('rejects duplicate block ids with its own text', () => {
    const result = checkThought(thought({ blocks: [block(), block({ content: 'other' })] }));
    expect(result.ok).toBe(false);
    if (result.ok) return;
    expect(result.error.violations).toEqual([{ path: 'blocks', message: DUPLICATE_BLOCK_IDS }]);
    expect(result.error.message).toBe('blocks: Duplicate block IDs');
  });

  it('compares block ids exactly (case-sensitive)', () => {
    const upper = block({ id: BLOCK_ID.toUpperCase() });
    expect(checkThought(thought({ blocks: [block(), upper] })).ok).toBe(true);
  });

  it('reports every violation at once', () => {
    const result = checkThought({
      id: 'x',
      title: ' ',
      createdAt: 'now',
      updatedAt: STAMP,
      tags: [''],
      blocks: [],
    });
    expect(result.ok).toBe(false);
    if (result.ok) return;
    expect(result.error).toBeInstanceOf(RecordValidationError);
    expect(result.error.violations.map((v) => v.path)).toEqual(['id', 'title', 'createdAt', 'tags.0']);
  });

  it.each([
    ['a timestamp without seconds', { createdAt: '2025-03-01T09:30Z' }],
    ['an offset instead of Z', { updatedAt: '2025-03-01T09:30:00.000+02:00' }],
    ['29 February 2023', { createdAt: '2023-02-29T09:30:00.000Z' }],
  ])('refuses %s', (_, extra) => {
    expect(checkThought(thought(extra)).ok).toBe(false);
  });

  it('accepts 29 February 2024', () => {
    expect(checkThought(thought({ createdAt: '2024-02-29T09:30:00.000Z' })).ok).toBe(true);
  });

  it('lets two thoughts share a title', () => {
    expect(validateThought(thought()).title).toBe(validateThought(thought({ id: BLOCK_ID })).title);
  });
});

describe('validateBlock', () => {
  it.each([
    ['8 attachments', Array.from({ length: 8 }, (_, i) => attachment(i)), true],
    ['9 attachments', Array.from({ length: 9 }, (_, i) => attachment(i)), false],
    ['no attachments', [], true],
  ])('with %s → %s', (_, attachments, valid) => {
    expect(passes(() => validateBlock(block({ attachments })))).toBe(valid);
  });

  it.each([
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['data:image/jpeg;base64,/9j/4AAQ', true],
    ['data:image/webp;base64,UklGR==', true],
    ['data:image/gif;base64,R0lGOD', true],
    ['data:audio/webm;codecs=opus;base64,GkXfo59ChoEBQveBAULygQRC', true],
    ['data:audio/ogg;base64,T2dnUw==', true],
    ['data:audio/mp4;codecs=mp4a.40.2;base64,AAAA', true],
    ['data:audio/mpeg;base64,SUQz', true],
    ['data:audio/wav;base64,UklGR', true],
    ['data:audio/x-wav;base64,UklGR', true],
    ['data:image/svg+xml;base64,PHN2Zz4=', false],
    ['data:image/bmp;base64,Qk0=', false],
    ['data:video/mp4;base64,AAAA', false],
    ['data:image/png;base64,', false], // at least one base64 character
    ['data:image/png;base64,AAA===', false], // at most two padding characters
    ['data:image/png;base64,AA AA', false],
    ['data:image/png;base64,AAAA\n', false],
    ['data:image/png,AAAA', false],
    ['data:audio/webm;codecs=op us;base64,AAAA', false],
    ['data:audio/webm;codecs=;base64,AAAA', false],
    ['DATA:image/png;base64,AAAA', false],
  ])('attachment data %s → %s', (data, valid) => {
    expect(passes(() => validateBlock(block({ attachments: [attachment(1, data)] })))).toBe(valid);
  });

  it('bounds the data URL at 11,200,000 characters', () => {
    const head = 'data:image/png;base64,';
    const fits = head + 'A'.repeat(11_200_000 - head.length);
    expect(passes(() => validateBlock(block({ attachments: [attachment(1, fits)] })))).toBe(true);
    expect(passes(() => validateBlock(block({ attachments: [attachment(1, `${fits}A`)] })))).toBe(false);
  });

  it.each([
    ['', false],
    ['a', true],
    ['a'.repeat(240), true],
    ['a'.repeat(241), false],
  ])('attachment name of %j → %s', (name, valid) => {
    expect(passes(() => validateBlock(block({ attachments: [{ ...attachment(1), name }] })))).toBe(valid);
  });

  it('accepts empty content and refuses absent content', () => {
    expect(validateBlock(block({ content: '' })).content).toBe('');
    expect(() => validateBlock({ id: BLOCK_ID, createdAt: STAMP, updatedAt: STAMP })).toThrow(
      RecordValidationError,
    );
  });
});

describe('newThought', () => {
  it('builds a fresh thought with the default title', () => {
    const a = newThought();
    const b = newThought();
    expect(a.title).toBe('Untitled Thought');
    expect(a.id).not.toBe(b.id);
    expect(a.tags).not.toBe(b.tags);
    expect(a.createdAt).toBe(a.updatedAt);
    expect(a).toEqual({
      id: a.id,
      title: 'Untitled Thought',
      createdAt: a.createdAt,
      updatedAt: a.createdAt,
      parentId: null,
      tags: [],
      links: [],
      blocks: [],
    });
    expect(validateThought(a)).toEqual(a);
  });

  it('stores the title unchanged until it is validated', () => {
    const t = newThought('  Без названия ');
    expect(t.title).toBe('  Без названия ');
    expect(validateThought(t).title).toBe('Без названия');
  });
});
