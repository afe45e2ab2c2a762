// Thought: a note with its blocks.
import { z } from 'zod';
import { blockSchema } from './block';
import {
  checkRecord,
  identifierSchema,
  newId,
  nowTimestamp,
  textSchema,
  timestampSchema,
  utf16Length,
  validateRecord,
} from './common';
import type { ValidationResult } from './common';
import { fastValidThought } from './thoughtFastCheck';

export const TITLE_MAX = 200;
export const TAG_MAX = 80;
export const DUPLICATE_BLOCK_IDS = 'Duplicate block IDs';
export const DEFAULT_THOUGHT_TITLE = 'Untitled Thought';

function blockIdsAreDistinct(blocks: readonly { id?: unknown }[]): boolean {
  const seen = new Set<unknown>();
  for (const block of blocks) {
    const id = block?.id;
    if (seen.has(id)) return false;
    seen.add(id);
  }
  return true;
}

export const thoughtSchema = z.object({
  id: identifierSchema,
  // Trimmed before it is measured: a title of only spaces fails, a padded 200-character one passes.
  title: z.string().trim().check(utf16Length(1, TITLE_MAX)).meta({ minLength: 1, maxLength: TITLE_MAX }),
  createdAt: timestampSchema,
  updatedAt: timestampSchema,
  parentId: identifierSchema.nullable().default(null),
  tags: z.array(textSchema(1, TAG_MAX)).default(() => []),
  links: z.array(identifierSchema).default(() => []),
  blocks: z.array(blockSchema).refine(blockIdsAreDistinct, { message: DUPLICATE_BLOCK_IDS }),
});

export type Thought = z.output<typeof thoughtSchema>;
export type ThoughtInput = z.input<typeof thoughtSchema>;

/** Validates a Thought: the new record, or a RecordValidationError with every violation. */
export function validateThought(value: unknown): Thought {
  return fastValidThought(value) ?? validateRecord(thoughtSchema, value);
}

/** Validates a Thought without throwing. */
export function checkThought(value: unknown): ValidationResult<Thought> {
  const fast = fastValidThought(value);
  return fast === undefined ? checkRecord(thoughtSchema, value) : { ok: true, value: fast };
}

/**
 * A new thought: fresh id, the title as given (trimmed only when next validated), both
 * timestamps the same current time, no parent, no tags, links or blocks.
 */
export function newThought(title: string = DEFAULT_THOUGHT_TITLE): Thought {
  const now = nowTimestamp();
  return {
    id: newId(),
    title,
    createdAt: now,
    updatedAt: now,
    parentId: null,
    tags: [],
    links: [],
    blocks: [],
  };
}
