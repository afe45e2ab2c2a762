// The tool loop of one builder request: ask the model, apply its tool calls to a working copy of
// the workspace, show the person what would change, commit only what they approve, and hand every
// outcome back to the model, at most ten times.
import { previewChanges } from '../model/operations';
import type { JsonValue, WorkspaceSnapshot } from '../model/operations';
import { nowTimestamp } from '../model/records';
import type { ChatMessage, ToolCall } from '../model/records';
import { pushHistory } from '../model/store/appStore';
import { applyCall } from './applyCall';
import type { BuilderChatClient } from './chatClient';

export const MODEL_REQUESTS_MAX = 10;
export const TOOL_LIMIT_REACHED = 'Builder reached its tool limit. Please start a shorter request.';
export const INVALID_TOOL_CALL = 'Invalid tool call';
export const SAVE_FAILED = 'Save failed';
export const CHANGE_DECLINED = 'User declined this change. Nothing was applied.';

/** Given the preview lines and whether the batch deletes thoughts: true to apply, false to cancel. */
export type ConfirmChanges = (rows: string[], destructive: boolean) => Promise<boolean>;

/** The workspace as the loop sees it: the application store, or a stand-in in tests. */
export interface BuilderWorkspace {
  /** The current thoughts and workspace, not copied: records are never changed in place. */
  snapshot(): WorkspaceSnapshot;
  /** Counts successful loads and commits. */
  revision(): number;
  /** Saves `next` unless anything was committed or loaded since `expectedRevision`. */
  commit(next: WorkspaceSnapshot, expectedRevision: number): Promise<void>;
}

export interface ToolRoundsOptions {
  workspace: BuilderWorkspace;
  /** The time written into the `updatedAt` of each call's changes; the current time by default. */
  now?: () => string;
}

/** One tool call's outcome, as the loop keeps it until the batch is decided. */
export interface ToolResultRecord {
  id: string;
  result: JsonValue;
  /** The call changed the workspace. */
  changed: boolean;
  /** The call, or an earlier one of the same batch, changed the workspace. */
  dependent: boolean;
}

function messageOf(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message !== '' ? failure.message : fallback;
}

interface BatchOutcome {
  records: ToolResultRecord[];
  working: WorkspaceSnapshot;
  layoutChanged: boolean;
}

/** Applies the calls in order; a failing call becomes an error result and the batch goes on. */
function applyBatch(before: WorkspaceSnapshot, calls: readonly ToolCall[], now: () => string): BatchOutcome {
  const records: ToolResultRecord[] = [];
  let working = before;
  let layoutChanged = false;
  let anyChanged = false;
  for (const call of calls) {
    try {
      const outcome = applyCall(working, call, now());
      working = outcome.next;
      layoutChanged ||= outcome.layoutChanged;
      anyChanged ||= outcome.changed;
      records.push({ id: call.id, result: outcome.result, changed: outcome.changed, dependent: anyChanged });
    } catch (failure) {
      records.push({
        id: call.id,
        result: { error: messageOf(failure, INVALID_TOOL_CALL) },
        changed: false,
        dependent: false,
      });
    }
  }
  return { records, working, layoutChanged };
}

/** Whether a thought of `before` is missing afterwards: such a batch is flagged as destructive. */
function deletesThoughts(before: WorkspaceSnapshot, after: WorkspaceSnapshot): boolean {
  if (before.thoughts.length === 0) return false;
  const remaining = new Set(after.thoughts.map((thought) => thought.id));
  return before.thoughts.some((thought) => !remaining.has(thought.id));
}

/** Replaces the result of every dependent record. */
function overrideDependent(records: ToolResultRecord[], result: JsonValue): void {
  for (const record of records) if (record.dependent) record.result = result;
}

/**
 * Runs the loop on `messages`, which it extends in place; `update` receives a copy after every
 * change. Resolves when the model answers without tool calls; fails with the chat client's failure
 * or, after ten answers with tool calls, with the tool-limit message.
 */
export async function runToolRounds(
  messages: ChatMessage[],
  client: BuilderChatClient,
  confirm: ConfirmChanges,
  update: (messages: ChatMessage[]) => void,
  options: ToolRoundsOptions,
): Promise<void> {
  const { workspace } = options;
  const now = options.now ?? nowTimestamp;
  for (let request = 1; request <= MODEL_REQUESTS_MAX; request += 1) {
    const answer = await client.sendConversation(messages);
    messages.push(answer);
    update([...messages]);
    const calls = answer.tool_calls ?? [];
    if (calls.length === 0) return;

    // The snapshot and the revision are taken together, with no pause in between, so that any
    // commit or load after this point makes the approved batch stale.
    const before = workspace.snapshot();
    const revision = workspace.revision();
    const { records, working, layoutChanged } = applyBatch(before, calls, now);

    if (records.some((record) => record.changed)) {
      const approved = await confirm(previewChanges(before, working), deletesThoughts(before, working));
      if (approved) {
        // One history entry per batch, however many layout calls it made.
        const next: WorkspaceSnapshot = layoutChanged
          ? {
              thoughts: working.thoughts,
              workspace: {
                ...working.workspace,
                history: pushHistory(before.workspace.history, before.workspace.layout),
              },
            }
          : working;
        try {
          await workspace.commit(next, revision);
        } catch (failure) {
          overrideDependent(records, { error: messageOf(failure, SAVE_FAILED) });
        }
      } else {
        overrideDependent(records, { cancelled: true, message: CHANGE_DECLINED });
      }
    }

    for (const record of records) {
      messages.push({ role: 'tool', tool_call_id: record.id, content: JSON.stringify(record.result) });
    }
    update([...messages]);
  }
  throw new Error(TOOL_LIMIT_REACHED);
}
