// A fast path for Thought validation. Validation runs for every thought on every read and
// save, and the zod schema, though it stays the rule, costs several microseconds per thought.
// This check takes the common case only: a plain object that satisfies every rule, built into
// the same new record the schema would return. Anything else, valid or not, is declined and
// goes to the schema, which also words the failures. A differential test holds the two together.
import type { Attachment } from './attachment';
import { ATTACHMENT_DATA_MAX, attachmentDataPattern } from './attachment';
import type { Block } from './block';
import { BLOCK_ATTACHMENTS_MAX } from './block';
import { identifierSchema, timestampSchema } from './common';
// Used only inside functions, so the import cycle with thought.ts is harmless.
import { TAG_MAX, TITLE_MAX } from './thought';
import type { Thought } from './thought';

function patternOf(schema: { def: { pattern?: RegExp } }): RegExp {
  const pattern = schema.def.pattern;
  if (pattern === undefined) throw new Error('The schema has no pattern to share');
  return pattern;
}

// The schemas' own patterns, so both paths apply the very same rule.
const IDENTIFIER = patternOf(identifierSchema);
const TIMESTAMP = patternOf(timestampSchema);

type Loose = Record<string, unknown>;

function isPlainObject(value: unknown): value is Loose {
  if (typeof value !== 'object' || value === null) return false;
  const prototype = Object.getPrototypeOf(value) as unknown;
  return prototype === Object.prototype || prototype === null;
}

const isIdentifier = (value: unknown): value is string => typeof value === 'string' && IDENTIFIER.test(value);
const isTimestamp = (value: unknown): value is string => typeof value === 'string' && TIMESTAMP.test(value);

function attachmentOf(value: unknown): Attachment | undefined {
  if (!isPlainObject(value)) return undefined;
  const { id, name, data } = value;
  if (!isIdentifier(id) || typeof name !== 'string' || name.length < 1 || name.length > 240) return undefined;
  if (typeof data !== 'string' || data.length > ATTACHMENT_DATA_MAX || !attachmentDataPattern.test(data)) {
    return undefined;
  }
  return { id, name, data };
}

function blockOf(value: unknown): Block | undefined {
  if (!isPlainObject(value)) return undefined;
  const { id, content, attachments, createdAt, updatedAt } = value;
  if (
    !isIdentifier(id) ||
    typeof content !== 'string' ||
    !isTimestamp(createdAt) ||
    !isTimestamp(updatedAt)
  ) {
    return undefined;
  }
  if (attachments === undefined) return { id, content, createdAt, updatedAt };
  if (!Array.isArray(attachments) || attachments.length > BLOCK_ATTACHMENTS_MAX) return undefined;
  const checked: Attachment[] = [];
  for (let i = 0; i < attachments.length; i++) {
    const attachment = attachmentOf(attachments[i]);
    if (attachment === undefined) return undefined;
    checked.push(attachment);
  }
  return { id, content, attachments: checked, createdAt, updatedAt };
}

function textsOf(value: unknown, check: (text: string) => boolean): string[] | undefined {
  if (value === undefined) return [];
  if (!Array.isArray(value)) return undefined;
  const texts: string[] = [];
  for (let i = 0; i < value.length; i++) {
    const text: unknown = value[i];
    if (typeof text !== 'string' || !check(text)) return undefined;
    texts.push(text);
  }
  return texts;
}

const isTag = (tag: string) => tag.length >= 1 && tag.length <= TAG_MAX;
const isLink = (link: string) => IDENTIFIER.test(link);

/** The validated Thought when `value` is a plain, valid thought; undefined for anything else. */
export function fastValidThought(value: unknown): Thought | undefined {
  if (!isPlainObject(value)) return undefined;
  const { id, title, createdAt, updatedAt, parentId, tags, links, blocks } = value;
  if (!isIdentifier(id) || typeof title !== 'string' || !isTimestamp(createdAt) || !isTimestamp(updatedAt)) {
    return undefined;
  }
  const trimmed = title.trim();
  if (trimmed.length < 1 || trimmed.length > TITLE_MAX) return undefined;
  if (parentId !== undefined && parentId !== null && !isIdentifier(parentId)) return undefined;
  const checkedTags = textsOf(tags, isTag);
  const checkedLinks = checkedTags && textsOf(links, isLink);
  if (checkedLinks === undefined || !Array.isArray(blocks)) return undefined;
  const checkedBlocks: Block[] = [];
  const ids = new Set<string>();
  for (let i = 0; i < blocks.length; i++) {
    const block = blockOf(blocks[i]);
    if (block === undefined || ids.has(block.id)) return undefined;
    ids.add(block.id);
    checkedBlocks.push(block);
  }
  return {
    id,
    title: trimmed,
    createdAt,
    updatedAt,
    parentId: parentId ?? null,
    tags: checkedTags!,
    links: checkedLinks,
    blocks: checkedBlocks,
  };
}
