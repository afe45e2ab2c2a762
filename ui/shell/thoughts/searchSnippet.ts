// The excerpt shown under a search result: where the search text occurs in the first block that
// holds it, or the thought's tags when no block does.
import type { Block, Thought } from '../../model/records';

const LEAD = 28;
const LENGTH = 110;

// Blocks are immutable values, so each one's lower-cased text is worth keeping between
// keystrokes; the content is kept beside it so a block changed in place anyway is read afresh.
const lowerByBlock = new WeakMap<Block, { content: string; lower: string }>();

function lowerContent(block: Block): string {
  const cached = lowerByBlock.get(block);
  if (cached && cached.content === block.content) return cached.lower;
  const lower = block.content.toLocaleLowerCase();
  lowerByBlock.set(block, { content: block.content, lower });
  return lower;
}

/**
 * The source is the content of the first block containing the search text (both lower-cased),
 * else the tags joined by ", ". The excerpt is 110 characters starting 28 before the first
 * occurrence in the lower-cased source, or at the start when that is negative or there is none.
 */
export function searchSnippet(thought: Thought, search: string): string {
  const needle = search.toLocaleLowerCase();
  let source: string | undefined;
  let lower = '';
  for (const block of thought.blocks) {
    const text = lowerContent(block);
    if (text.includes(needle)) {
      source = block.content;
      lower = text;
      break;
    }
  }
  if (source === undefined) {
    source = thought.tags.join(', ');
    lower = source.toLocaleLowerCase();
  }
  const at = lower.indexOf(needle);
  const start = Math.max(0, at - LEAD);
  // Locale lower-casing can change a text's length (İ becomes two units); then the positions
  // only hold in the lower-cased text, which is what is shown.
  const shown = lower.length === source.length ? source : lower;
  return shown.slice(start, start + LENGTH);
}
