// Applying the model's tool calls to a working snapshot without copying the workspace for each one.
//
// The operations executor hands back a fresh deep copy per call and compares whole snapshots
// through their JSON texts; for 10,000 thoughts that is tens of megabytes copied and printed per
// call. Records are immutable values (nothing in the page changes one in place, and every
// operation builds new records for what it changes), so the working state may share every
// untouched record with the store's snapshot: it behaves exactly like a copy, because neither side
// is ever written to. The same parsing, operations and layout check as the executor's apply here,
// and `changed` compares only the records that are not shared.
import { parseToolCall } from '../model/operations';
import type { JsonValue, ToolCallOutcome, WorkspaceSnapshot } from '../model/operations';
import { validateLayout } from '../model/records';
import type { Thought, ToolCall, WorkspaceSettings } from '../model/records';

const sameJson = (a: unknown, b: unknown): boolean => a === b || JSON.stringify(a) === JSON.stringify(b);

function thoughtsDiffer(before: readonly Thought[], after: readonly Thought[]): boolean {
  if (before === after) return false;
  if (before.length !== after.length) return true;
  for (let index = 0; index < before.length; index += 1) {
    if (!sameJson(before[index], after[index])) return true;
  }
  return false;
}

function workspacesDiffer(before: WorkspaceSettings, after: WorkspaceSettings): boolean {
  if (before === after) return false;
  const keys = Object.keys(before);
  const afterKeys = Object.keys(after);
  // Key order decides the text, so it is part of the comparison, as it is for the whole snapshot.
  if (keys.length !== afterKeys.length || keys.some((key, index) => key !== afterKeys[index])) return true;
  return keys.some(
    (key) => !sameJson(before[key as keyof WorkspaceSettings], after[key as keyof WorkspaceSettings]),
  );
}

/** Whether the JSON texts of the two snapshots differ, comparing only records that are not shared. */
export function snapshotsDiffer(before: WorkspaceSnapshot, after: WorkspaceSnapshot): boolean {
  return (
    thoughtsDiffer(before.thoughts, after.thoughts) || workspacesDiffer(before.workspace, after.workspace)
  );
}

/**
 * Applies one call to `snapshot`, which is never modified; the next snapshot shares unchanged
 * records with it. Fails with the executor's messages: "Unknown Builder tool", the JSON parser's
 * message, "Invalid arguments for {name}", the operation's own, or the Layout check's.
 */
export function applyCall(snapshot: WorkspaceSnapshot, call: ToolCall, now: string): ToolCallOutcome {
  const { operation, args } = parseToolCall(call);
  const { next, result } = operation.apply(snapshot, args, { now });
  validateLayout(next.workspace.layout);
  return {
    next: { thoughts: next.thoughts, workspace: next.workspace },
    result: result as JsonValue,
    changed: snapshotsDiffer(snapshot, next),
    layoutChanged: !sameJson(snapshot.workspace.layout, next.workspace.layout),
  };
}
