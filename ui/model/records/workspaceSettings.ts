// WorkspaceSettings: everything of the workspace that is not a thought, journal day or task list.
import { z } from 'zod';
import { chatMessageSchema } from './chatMessage';
import { checkRecord, validateRecord } from './common';
import type { ValidationResult } from './common';
import { defaultLayout, layoutSchema } from './layout';

export const HISTORY_MAX = 20;

export const workspaceSettingsSchema = z.object({
  version: z.literal(1),
  language: z.enum(['en', 'ru']).default('en'),
  layout: layoutSchema,
  // Earlier layouts kept for undo, oldest first.
  history: z.array(layoutSchema).max(HISTORY_MAX),
  builderMessages: z.array(chatMessageSchema).default(() => []),
});

export type WorkspaceSettings = z.output<typeof workspaceSettingsSchema>;
export type Language = WorkspaceSettings['language'];

/** Validates WorkspaceSettings: the new record, or a RecordValidationError with every violation. */
export function validateWorkspaceSettings(value: unknown): WorkspaceSettings {
  return validateRecord(workspaceSettingsSchema, value);
}

/** Validates WorkspaceSettings without throwing. */
export function checkWorkspaceSettings(value: unknown): ValidationResult<WorkspaceSettings> {
  return checkRecord(workspaceSettingsSchema, value);
}

/** Fresh settings: version 1, English, a deep copy of the default Layout, no history, no messages. */
export function defaultWorkspaceSettings(): WorkspaceSettings {
  return {
    version: 1,
    language: 'en',
    layout: structuredClone(defaultLayout),
    history: [],
    builderMessages: [],
  };
}
