// The shapes the memory service answers with. Every answer is checked against one of them before
// anything reads it: a service that answers anything else has failed, whatever its status said.
import { z } from 'zod';

/** The identity every paired service must report; another one is not our collection. */
export const CORE_APP_ID = 'kavilo.thoughts';

const revision = z.number().int();

export const memoryRecordSchema = z.object({
  id: z.uuid(),
  title: z.string(),
  revision,
  source: z
    .object({
      record_id: z.string(),
      observed_at: z.string(),
      app_id: z.string(),
    })
    .nullable(),
  updated_at: z.string(),
  created_at: z.string(),
});
export type MemoryRecord = z.output<typeof memoryRecordSchema>;

export const readResultSchema = memoryRecordSchema.extend({ text: z.string() });
export type ReadResult = z.output<typeof readResultSchema>;

export const listPageSchema = z.object({
  items: z.array(memoryRecordSchema),
  next_offset: z.number().int().nonnegative().nullable(),
});
export type ListPage = z.output<typeof listPageSchema>;

export const searchResultSchema = z.object({
  items: z.array(z.object({ memory_id: z.string(), excerpt: z.string(), revision: z.number() })),
  truncated: z.boolean(),
});
export type SearchResult = z.output<typeof searchResultSchema>;

// An empty token would leave the client believing it is not connected after a successful pairing.
export const tokenGrantSchema = z.object({ token: z.string().min(1), expires_at: z.string() });

export const identitySchema = z.object({ app_id: z.literal(CORE_APP_ID) });
export type Identity = z.output<typeof identitySchema>;

export const writeResultSchema = z.object({
  id: z.string(),
  revision: z.number(),
  deleted: z.boolean(),
});
export type WriteResult = z.output<typeof writeResultSchema>;
