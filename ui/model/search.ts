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

/**
 * `searchThoughts` for a query typed one key at a time: when the list is the same and the new
 * query's comparison form contains the last one's, only the last results can match, so only they
 * are searched again. Its answers are always those of `searchThoughts`.
 */
export class IncrementalSearch {
  private last: { thoughts: readonly Thought[]; needle: string; results: Thought[] } | null = null;

  search(thoughts: readonly Thought[], query: string): Thought[] {
    const needle = normalizeTitle(query);
    const last = this.last;
    const within =
      last && last.thoughts === thoughts && last.needle !== '' && needle.includes(last.needle)
        ? last.results
        : thoughts;
    const results =
      needle === '' ? [...thoughts] : within.filter((thought) => searchText(thought).includes(needle));
    this.last = { thoughts, needle, results };
    return results;
  }
}

/**
 * Prepares the search text of every thought a slice at a time between tasks, so the first key
 * typed into the search does not lower-case the whole workspace. Returns a function that stops.
 */
export function prepareSearchTexts(thoughts: readonly Thought[], slice = 400): () => void {
  let next = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    const end = Math.min(thoughts.length, next + slice);
    for (; next < end; next += 1) searchText(thoughts[next]!);
    if (next < thoughts.length) timer = setTimeout(step, 0);
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}
