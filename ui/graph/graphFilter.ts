// Which thoughts the graph view shows: its search text and tag filter over the store's thoughts,
// and the tags its selector offers.
import type { Thought } from '../model/records';

export interface GraphFilter {
  /** Matched, lower-cased, against the title and every block; not trimmed. Empty matches all. */
  search: string;
  /** Only thoughts carrying exactly this tag; empty for all tags. */
  tag: string;
}

export const noGraphFilter: Readonly<GraphFilter> = Object.freeze({ search: '', tag: '' });

/** The text a search runs over: the title and every block's content, joined by single spaces. */
export function searchableText(thought: Thought): string {
  return [thought.title, ...thought.blocks.map((block) => block.content)].join(' ').toLowerCase();
}

/** The thoughts that pass the filter, in store order. Tags are filtered on, never searched. */
export function filterGraphThoughts(thoughts: readonly Thought[], filter: GraphFilter): readonly Thought[] {
  const { search, tag } = filter;
  if (search === '' && tag === '') return thoughts;
  const needle = search.toLowerCase();
  return thoughts.filter(
    (thought) =>
      (tag === '' || thought.tags.includes(tag)) &&
      (needle === '' || searchableText(thought).includes(needle)),
  );
}

/** Every distinct tag of the thoughts, in order of first appearance. */
export function distinctTags(thoughts: readonly Thought[]): string[] {
  const seen = new Set<string>();
  for (const thought of thoughts) for (const tag of thought.tags) seen.add(tag);
  return [...seen];
}

/**
 * The tags to offer: every tag in the workspace, and the chosen one even when no thought carries it
 * any more, so the selector still shows what is filtering the graph and can be set back.
 */
export function tagChoices(thoughts: readonly Thought[], chosen: string): string[] {
  const tags = distinctTags(thoughts);
  return chosen === '' || tags.includes(chosen) ? tags : [...tags, chosen];
}

export type GraphEmptyState = { title: string; hint: string };

/** The empty state's texts (English, for the translator): nothing matched, or nothing written yet. */
export function graphEmptyState(workspaceHasThoughts: boolean): GraphEmptyState {
  return workspaceHasThoughts
    ? { title: 'No matching thoughts', hint: 'Try another search or tag.' }
    : {
        title: 'Ideas grow through connection.',
        hint: 'Create thoughts and connect them with [[wiki links]].',
      };
}
