// ChatMessage: one message of the builder conversation (Parts 4.1, 7.1).
import { z } from 'zod';
import { checkRecord, dropUndefined, validateRecord } from './common';
import type { ValidationResult } from './common';

export const toolCallSchema = z.object({
  id: z.string(),
  type: z.literal('function'),
  function: z.object({ name: z.string(), arguments: z.string() }),
});

export const chatMessageSchema = z
  .object({
    role: z.enum(['system', 'user', 'assistant', 'tool']),
    // Text or null, and the key must be present.
    content: z.string().nullable(),
    tool_call_id: z.string().optional(),
    reasoning_details: z.array(z.json()).optional(),
    reasoning_content: z.string().optional(),
    reasoning: z.string().optional(),
    tool_calls: z.array(toolCallSchema).optional(),
  })
  .overwrite((message) =>
    dropUndefined(message, [
      'tool_call_id',
      'reasoning_details',
      'reasoning_content',
      'reasoning',
      'tool_calls',
    ]),
  );

export const chatMessagesSchema = z.array(chatMessageSchema);

export type ToolCall = z.output<typeof toolCallSchema>;
export type ChatMessage = z.output<typeof chatMessageSchema>;

/** Validates a list of ChatMessages: the new list, or a RecordValidationError with every violation. */
export function validateChatMessages(value: unknown): ChatMessage[] {
  return validateRecord(chatMessagesSchema, value);
}

/** Validates a list of ChatMessages without throwing. */
export function checkChatMessages(value: unknown): ValidationResult<ChatMessage[]> {
  return checkRecord(chatMessagesSchema, value);
}
