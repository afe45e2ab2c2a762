// An operation works on a deep copy of the whole workspace, so every record it returns is new,
// even those it did not touch. Giving untouched records back their old identity keeps views from
// redrawing them and lets a save reuse what it already rendered for them.
import type { Thought, WorkspaceSettings } from '../records';

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  // Key order is part of the value here: it decides the text a record is written as.
  if (keysA.length !== keysB.length || keysA.some((key, index) => key !== keysB[index])) return false;
  const recordA = a as Record<string, unknown>;
  const recordB = b as Record<string, unknown>;
  return keysA.every((key) => sameValue(recordA[key], recordB[key]));
}

/** `after`, with every record equal to its counterpart in `before` replaced by that counterpart. */
export function shareUnchanged<S extends { thoughts: Thought[]; workspace: WorkspaceSettings }>(
  before: S,
  after: S,
): S {
  const previous = new Map(before.thoughts.map((thought) => [thought.id, thought]));
  const thoughts = after.thoughts.map((thought) => {
    const old = previous.get(thought.id);
    return old !== undefined && sameValue(old, thought) ? old : thought;
  });
  const workspace = sameValue(before.workspace, after.workspace) ? before.workspace : after.workspace;
  return { ...after, thoughts, workspace };
}
