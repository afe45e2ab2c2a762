// An index over one list of thoughts that answers `linkedThoughtIds` and backlinks without
// rescanning the list for every wiki link. Its answers are exactly those of the plain functions in
// links.ts; it exists because backlinks of every thought are otherwise quadratic in the list size.
// Build a new index whenever the list changes: it does not follow later changes.
import { blockLinkForms, titleForm } from './links';
import type { Thought } from './records';

export interface LinkIndex {
  /** The same ids as `linkedThoughtIds(thought, thoughts)` for the indexed list. */
  linkedIds(thought: Thought): readonly string[];
  /** The same thoughts as `backlinks(thought, thoughts)` for the indexed list. */
  backlinks(thought: Thought): readonly Thought[];
}

const NO_IDS: readonly string[] = Object.freeze([]);
const NO_THOUGHTS: readonly Thought[] = Object.freeze([]);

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
    // Most thoughts link to a handful of others, where a plain list beats a set.
    const result: string[] = [];
    let seen: Set<string> | null = null;
    const add = (id: string) => {
      if (id === thought.id) return;
      if (seen) {
        if (seen.has(id)) return;
        seen.add(id);
      } else {
        if (result.includes(id)) return;
        if (result.length === 16) seen = new Set(result).add(id);
      }
      result.push(id);
    };
    for (const id of thought.links) if (present.has(id)) add(id);
    for (const block of thought.blocks) {
      for (const form of blockLinkForms(block)) for (const id of idsByTitle.get(form) ?? NO_IDS) add(id);
    }
    const ids = result.length === 0 ? NO_IDS : result;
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
