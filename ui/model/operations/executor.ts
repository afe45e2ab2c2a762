// Parsing and applying one operation call. A call has the shape of a model's tool call, so the
// builder's tool calls and the views' own operations (through the store) take the same path and
// fail with the same messages.
import { z } from 'zod';
import { nowTimestamp, validateLayout } from '../records';
import type { ToolCall } from '../records';
import { layoutOperations } from './layoutOperations';
import { relationOperations } from './relationOperations';
import { thoughtOperations } from './thoughtOperations';
import type { JsonValue, WorkspaceOperation, WorkspaceSnapshot } from './types';

export const UNKNOWN_TOOL = 'Unknown Builder tool';

/** Every workspace operation, in the order the builder offers them as tools. */
export const workspaceOperations: readonly WorkspaceOperation[] = [
  ...layoutOperations,
  ...thoughtOperations,
  ...relationOperations,
];

// A map, not an object, so that names such as `constructor` or `__proto__` are simply unknown.
const operationsByName: ReadonlyMap<string, WorkspaceOperation> = new Map(
  workspaceOperations.map((operation) => [operation.name, operation]),
);

/** The operation of that name, or undefined. */
export function findOperation(name: string): WorkspaceOperation | undefined {
  return operationsByName.get(name);
}

/** The JSON Schema (2020-12) of an operation's arguments, as a tool's `parameters`. */
export function operationParametersSchema(operation: WorkspaceOperation): Record<string, unknown> {
  return z.toJSONSchema(operation.args) as Record<string, unknown>;
}

/** A failure for arguments that break an operation's rules; the rule violations ride along as the cause. */
export class InvalidArgumentsError extends Error {
  constructor(name: string, cause: z.ZodError) {
    super(`Invalid arguments for ${name}`, { cause });
    this.name = 'InvalidArgumentsError';
  }
}

export interface ParsedToolCall {
  operation: WorkspaceOperation;
  name: string;
  /** The validated arguments, trimmed texts in place of the given ones. */
  args: Record<string, unknown>;
}

/**
 * The operation a call names and its validated arguments. Fails with "Unknown Builder tool", with
 * the JSON parser's own message for arguments that are not JSON text, or with "Invalid arguments
 * for {name}".
 */
export function parseToolCall(call: ToolCall): ParsedToolCall {
  const name = call.function.name;
  const operation = findOperation(name);
  if (!operation) throw new Error(UNKNOWN_TOOL);
  const raw: unknown = JSON.parse(call.function.arguments);
  const parsed = operation.args.safeParse(raw);
  if (!parsed.success) throw new InvalidArgumentsError(name, parsed.error);
  return { operation, name, args: parsed.data };
}

export interface ToolCallOutcome {
  /** The next snapshot: a new value, never sharing anything with the input. */
  next: WorkspaceSnapshot;
  /** What the operation reports, for the model or the caller. */
  result: JsonValue;
  /** Whether anything at all differs between the input and `next`. */
  changed: boolean;
  /** Whether the Layout differs. */
  layoutChanged: boolean;
}

export interface ApplyOptions {
  /** The time written into every `updatedAt` the call changes; the current time by default. */
  now?: string;
}

/**
 * Applies one call to a deep copy of `snapshot`. The input is never modified, and a failing call
 * leaves nothing behind. The copy's Layout is validated before it is returned.
 */
export function applyToolCall(
  snapshot: WorkspaceSnapshot,
  call: ToolCall,
  options: ApplyOptions = {},
): ToolCallOutcome {
  const { operation, args } = parseToolCall(call);
  const copy: WorkspaceSnapshot = structuredClone({
    thoughts: snapshot.thoughts,
    workspace: snapshot.workspace,
  });
  const { next, result } = operation.apply(copy, args, { now: options.now ?? nowTimestamp() });
  validateLayout(next.workspace.layout);
  return {
    next,
    result,
    changed: JSON.stringify(snapshotJson(snapshot)) !== JSON.stringify(snapshotJson(next)),
    layoutChanged: JSON.stringify(snapshot.workspace.layout) !== JSON.stringify(next.workspace.layout),
  };
}

function snapshotJson({ thoughts, workspace }: WorkspaceSnapshot): WorkspaceSnapshot {
  return { thoughts, workspace };
}
