// Block: one content block of a thought.
import { z } from 'zod';
import { attachmentSchema } from './attachment';
import { dropUndefined, identifierSchema, timestampSchema, validateRecord } from './common';

export const BLOCK_ATTACHMENTS_MAX = 8;

export const blockSchema = z
  .object({
    id: identifierSchema,
    content: z.string(),
    attachments: z.array(attachmentSchema).max(BLOCK_ATTACHMENTS_MAX).optional(),
    createdAt: timestampSchema,
    updatedAt: timestampSchema,
  })
  .overwrite((block) => dropUndefined(block, ['attachments']));

export type Block = z.output<typeof blockSchema>;

/** Validates a Block: the new record, or a RecordValidationError with every violation. */
export function validateBlock(value: unknown): Block {
  return validateRecord(blockSchema, value);
}
