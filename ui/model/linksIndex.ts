// An index over one list of thoughts that answers `linkedThoughtIds` and backlinks without
// rescanning the list for every wiki link. Its answers are exactly those of the plain functions in
// links.ts; it exists because backlinks of every thought are otherwise quadratic in the list size.
// Build a new index whenever the list changes: it does not follow later changes. Its answers are
// worked out when first asked for, so a new index costs nothing until a view asks.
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
  // Built on the first question about outgoing links: a view that only asks for one thought's
  // backlinks never pays for it.
  let present: Set<string> | null = null;
  let idsByTitle: Map<string, string[]> | null = null;
  function lookups() {
    if (!present || !idsByTitle) {
      present = new Set();
      idsByTitle = new Map();
      for (const thought of thoughts) {
        present.add(thought.id);
        const form = titleForm(thought);
        const ids = idsByTitle.get(form);
        if (ids) ids.push(thought.id);
        else idsByTitle.set(form, [thought.id]);
      }
    }
    return { present, idsByTitle };
  }

  const linkedByThought = new Map<Thought, readonly string[]>();
  const backlinksByThought = new Map<Thought, readonly Thought[]>();

  function linkedIds(thought: Thought): readonly string[] {
    const cached = linkedByThought.get(thought);
    if (cached) return cached;
    const { present, idsByTitle } = lookups();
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

  // One thought's backlinks in one pass over the list, so a new list (every save makes one) costs
  // one pass for the thought on screen instead of resolving the links of every thought.
  function backlinks(thought: Thought): readonly Thought[] {
    const cached = backlinksByThought.get(thought);
    if (cached) return cached;
    const id = thought.id;
    // A source links here by an explicit link when a thought of this id is in the list, or by a
    // wiki link to the title of any thought of this id in the list (ids are not guaranteed unique).
    let isPresent = false;
    const forms: string[] = [];
    for (const other of thoughts) {
      if (other.id !== id) continue;
      isPresent = true;
      const form = titleForm(other);
      if (!forms.includes(form)) forms.push(form);
    }
    const sources: Thought[] = [];
    if (isPresent) {
      for (const source of thoughts) {
        if (source === thought || source.id === id) continue;
        if (source.links.includes(id) || linksToAny(thoughtLinkForms(source), forms)) sources.push(source);
      }
    }
    const result = sources.length === 0 ? NO_THOUGHTS : sources;
    backlinksByThought.set(thought, result);
    return result;
  }

  return { linkedIds, backlinks };
}

function linksToAny(linkForms: readonly string[], forms: readonly string[]): boolean {
  if (linkForms.length === 0) return false;
  for (const form of forms) if (linkForms.includes(form)) return true;
  return false;
}
