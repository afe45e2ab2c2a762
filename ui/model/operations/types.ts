// The shape of a workspace operation and the argument rules its families share. An operation is
// data: a name, a strict argument schema (from which the builder derives the tool's JSON Schema)
// and a pure `apply` that builds the next snapshot and a JSON result from the current one.
import { z } from 'zod';
import { identifierSchema, NAVIGABLE_VIEWS, TAG_MAX, TITLE_MAX, utf16Length } from '../records';
import type { Thought, WorkspaceSettings } from '../records';
import { THOUGHT_NO_LONGER_EXISTS } from '../links';

/** The persisted half of the application state: what every operation reads and changes. */
export interface WorkspaceSnapshot {
  thoughts: Thought[];
  workspace: WorkspaceSettings;
}

/** A JSON value, as the result of an operation is reported to the model. */
export type JsonValue = string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };

export interface OperationContext {
  /** The current time as a record timestamp; every `updatedAt` an operation writes is this. */
  now: string;
}

export interface OperationOutcome {
  next: WorkspaceSnapshot;
  result: JsonValue;
}

/** Arguments admit no members beyond those declared. */
export type ArgumentSchema = z.ZodObject<z.ZodRawShape, z.core.$strict>;

export interface WorkspaceOperation {
  readonly name: string;
  readonly args: ArgumentSchema;
  /**
   * Applies the operation to `snapshot` with arguments already validated by `args`. Never modifies
   * `snapshot`; the next snapshot may share unchanged values with it. Fails with a message.
   */
  apply(snapshot: WorkspaceSnapshot, args: unknown, context: OperationContext): OperationOutcome;
}

/** Declares an operation whose `apply` sees its arguments with the type its schema gives them. */
export function defineOperation<S extends ArgumentSchema>(operation: {
  name: string;
  args: S;
  apply(snapshot: WorkspaceSnapshot, args: z.output<S>, context: OperationContext): OperationOutcome;
}): WorkspaceOperation {
  return {
    name: operation.name,
    args: operation.args,
    // Only the executor calls this, and only with what `args` produced.
    apply: (snapshot, args, context) => operation.apply(snapshot, args as z.output<S>, context),
  };
}

/** The result of an operation that has nothing to report beyond success. */
export const ok = (): JsonValue => ({ ok: true });

export const identifierArg = identifierSchema;
/** A title: trimmed first, then 1 to 200 characters; the trimmed text is what is used. */
// Lengths count UTF-16 units, as the records do, so a title the call accepts is never refused at save.
export const titleArg = z
  .string()
  .trim()
  .check(utf16Length(1, TITLE_MAX))
  .meta({ minLength: 1, maxLength: TITLE_MAX });
/** A tag: trimmed first, then 1 to 80 characters. */
export const tagArg = z
  .string()
  .trim()
  .check(utf16Length(1, TAG_MAX))
  .meta({ minLength: 1, maxLength: TAG_MAX });
export const viewArg = z.enum(NAVIGABLE_VIEWS);

/** The thought with this id, or a failure saying it no longer exists. */
export function findThought(snapshot: WorkspaceSnapshot, id: string): Thought {
  const thought = snapshot.thoughts.find((candidate) => candidate.id === id);
  if (!thought) throw new Error(THOUGHT_NO_LONGER_EXISTS);
  return thought;
}

/** The snapshot with the thought of `id` replaced by `change(thought)`. */
export function replaceThought(
  snapshot: WorkspaceSnapshot,
  id: string,
  change: (thought: Thought) => Thought,
): WorkspaceSnapshot {
  return {
    ...snapshot,
    thoughts: snapshot.thoughts.map((thought) => (thought.id === id ? change(thought) : thought)),
  };
}
