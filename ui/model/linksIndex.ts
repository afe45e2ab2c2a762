// An index over one list of thoughts that answers `linkedThoughtIds` and backlinks without
// rescanning the list for every wiki link. Its answers are exactly those of the plain functions in
// links.ts; it exists because backlinks of every thought are otherwise quadratic in the list size.
// Build a new index whenever the list changes: it does not follow later changes.
import { thoughtLinkForms, titleForm } from './links';
import type { Thought } from './records';

export interface LinkIndex {
  /** The same ids as `linkedThoughtIds(thought, thoughts)` for the indexed list. */
  linkedIds(thought: Thought): readonly string[];
  /** The same thoughts as `backlinks(thought, thoughts)` for the indexed list. */
  backlinks(thought: Thought): readonly Thought[];
}

const NO_IDS: readonly string[] = Object.freeze([]);
const NO_THOUGHTS: readonly Thought[] = Object.freeze([]);

/** The ids once each, in order of first appearance, without `own`. */
function distinctWithout(ids: string[], own: string): readonly string[] {
  if (ids.length === 0) return NO_IDS;
  // Most thoughts link to a handful of others, where scanning a short list beats building a set.
  if (ids.length > 24) {
    const set = new Set(ids);
    set.delete(own);
    return [...set];
  }
  const result: string[] = [];
  for (const id of ids) if (id !== own && !result.includes(id)) result.push(id);
  return result;
}

export function createLinkIndex(thoughts: readonly Thought[]): LinkIndex {
  const present = new Set<string>();
  const idsByTitle = new Map<string, string[]>();
  for (const thought of thoughts) {
    present.add(thought.id);
    const form = titleForm(thought);
    const ids = idsByTitle.get(form);
    if (ids) ids.push(thought.id);
    else idsByTitle.set(form, [thought.id]);
  }

  const linkedByThought = new Map<Thought, readonly string[]>();
  let backlinksById: Map<string, Thought[]> | null = null;

  function linkedIds(thought: Thought): readonly string[] {
    const cached = linkedByThought.get(thought);
    if (cached) return cached;
    const candidates: string[] = [];
    for (const id of thought.links) if (present.has(id)) candidates.push(id);
    for (const form of thoughtLinkForms(thought)) {
      const ids = idsByTitle.get(form);
      if (ids) for (const id of ids) candidates.push(id);
    }
    const ids = distinctWithout(candidates, thought.id);
    linkedByThought.set(thought, ids);
    return ids;
  }

  function backlinks(thought: Thought): readonly Thought[] {
    if (!backlinksById) {
      // Walking the list in order keeps every backlink list in list order.
      backlinksById = new Map();
      for (const source of thoughts) {
        for (const id of linkedIds(source)) {
          const sources = backlinksById.get(id);
          if (sources) sources.push(source);
          else backlinksById.set(id, [source]);
        }
      }
    }
    const sources = backlinksById.get(thought.id);
    if (!sources) return NO_THOUGHTS;
    return sources.includes(thought) ? sources.filter((source) => source !== thought) : sources;
  }

  return { linkedIds, backlinks };
}
