// The excerpt shown under a search result: where the search text occurs in the first block that
// holds it, or the thought's tags when no block does.
import type { Thought } from '../../model/records';

const LEAD = 28;
const LENGTH = 110;

/**
 * The source is the content of the first block containing the search text (both lower-cased),
 * else the tags joined by ", ". The excerpt is 110 characters starting 28 before the first
 * occurrence in the lower-cased source, or at the start when that is negative or there is none.
 */
export function searchSnippet(thought: Thought, search: string): string {
  const needle = search.toLocaleLowerCase();
  let source: string | undefined;
  for (const block of thought.blocks) {
    if (block.content.toLocaleLowerCase().includes(needle)) {
      source = block.content;
      break;
    }
  }
  source ??= thought.tags.join(', ');
  const lower = source.toLocaleLowerCase();
  const at = lower.indexOf(needle);
  const start = Math.max(0, at - LEAD);
  // Locale lower-casing can change a text's length (İ becomes two units); then the positions
  // only hold in the lower-cased text, which is what is shown.
  const shown = lower.length === source.length ? source : lower;
  return shown.slice(start, start + LENGTH);
}
