// The title an untitled, empty thought takes from its first block, so a quick note names itself.
import type { Thought } from '../../model/records';

const DEFAULT_TITLES: ReadonlySet<string> = new Set(['Untitled Thought', 'Без названия']);
const MARKUP = /[#*`[\]]/g;
// What opens a Markdown line without being words: a quote, a list bullet or number.
const LINE_MARKERS = /^(?:\s*>)*\s*(?:[-+]\s|\d{1,9}[.)]\s)?/;
const WORDS = 6;
const TITLE_LENGTH = 70;

/** Cuts to `max` UTF-16 units without leaving half of a surrogate pair at the end. */
function cutTo(text: string, max: number): string {
  if (text.length <= max) return text;
  const cut = text.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

/** The words of one line without Markdown's markers: "## Weekly review" gives "Weekly", "review". */
function wordsOf(line: string): string[] {
  return line
    .replace(LINE_MARKERS, '')
    .replace(MARKUP, '')
    .split(/\s+/)
    .filter((word) => word !== '');
}

/**
 * The title of a thought after `text` (already trimmed) is sent as a block. Only a thought with
 * no blocks and exactly a default title is renamed: the first line that holds any words, without
 * Markdown's markers (# * ` [ ], a leading quote, bullet or number), its first six words joined by
 * single blanks, cut to 70 characters. A heading names the thought by itself ("## Weekly review"
 * followed by notes gives "Weekly review"), and the title never starts with a blank. When no
 * line holds a word the title is `untitled` (the translated default title).
 */
export function titleAfterFirstBlock(thought: Thought, text: string, untitled: string): string {
  if (thought.blocks.length > 0 || !DEFAULT_TITLES.has(thought.title)) return thought.title;
  for (const line of text.split('\n')) {
    const words = wordsOf(line);
    if (words.length > 0) return cutTo(words.slice(0, WORDS).join(' '), TITLE_LENGTH);
  }
  // A title of blanks only would be refused when the thought is saved, losing the block with it.
  return untitled;
}
