// Search over thoughts: a thought matches when the comparison form of its title, tags and block
// contents, joined with line breaks in that order, contains the comparison form of the query.
import { normalizeTitle } from './links';
import type { Thought } from './records';

interface SearchText {
  title: string;
  tags: readonly string[];
  contents: readonly string[];
  text: string;
}

// Lower-casing a whole workspace for every keystroke is the expensive part of a search, so each
// thought's search text is kept. The fields it was built from are kept beside it and compared by
// value (cheap when they are the same strings), so a thought changed in place is never stale.
const searchTextByThought = new WeakMap<Thought, SearchText>();

function isCurrent(cached: SearchText, thought: Thought): boolean {
  if (cached.title !== thought.title) return false;
  const { tags, blocks } = thought;
  if (cached.tags.length !== tags.length || cached.contents.length !== blocks.length) return false;
  for (let i = 0; i < tags.length; i += 1) if (cached.tags[i] !== tags[i]) return false;
  for (let i = 0; i < blocks.length; i += 1) if (cached.contents[i] !== blocks[i]!.content) return false;
  return true;
}

/** The comparison form of a thought's title, tags and block contents joined with line breaks. */
export function searchText(thought: Thought): string {
  const cached = searchTextByThought.get(thought);
  if (cached && isCurrent(cached, thought)) return cached.text;
  const contents = thought.blocks.map((block) => block.content);
  const text = normalizeTitle([thought.title, ...thought.tags, ...contents].join('\n'));
  searchTextByThought.set(thought, { title: thought.title, tags: [...thought.tags], contents, text });
  return text;
}

/**
 * The thoughts that match the query, in list order. An empty or blank query matches every
 * thought. A query holding a line break may match across the end of one field and the start of
 * the next, because the fields are joined.
 */
export function searchThoughts(thoughts: readonly Thought[], query: string): Thought[] {
  const needle = normalizeTitle(query);
  if (needle === '') return [...thoughts];
  return thoughts.filter((thought) => searchText(thought).includes(needle));
}
