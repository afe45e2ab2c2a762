// The title an untitled, empty thought takes from its first block, so a quick note names itself.
import type { Thought } from '../../model/records';

const DEFAULT_TITLES: ReadonlySet<string> = new Set(['Untitled Thought', 'Без названия']);
const MARKUP = /[#*`[\]]/g;
const WORDS = 6;
const TITLE_LENGTH = 70;

/** Cuts to `max` UTF-16 units without leaving half of a surrogate pair at the end. */
function cutTo(text: string, max: number): string {
  if (text.length <= max) return text;
  const cut = text.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

/**
 * The title of a thought after `text` (already trimmed) is sent as a block. Only a thought with
 * no blocks and exactly a default title is renamed: the text without the characters # * ` [ ],
 * split at runs of white space, its first six pieces joined by single blanks, cut to 70
 * characters. A removed character at the start leaves an empty first piece, so "## Weekly review"
 * gives " Weekly review"; the file writer trims it. When nothing but blanks is left the title is
 * `untitled` (the translated default title).
 */
export function titleAfterFirstBlock(thought: Thought, text: string, untitled: string): string {
  if (thought.blocks.length > 0 || !DEFAULT_TITLES.has(thought.title)) return thought.title;
  const words = text.replace(MARKUP, '').split(/\s+/).slice(0, WORDS).join(' ');
  const title = cutTo(words, TITLE_LENGTH);
  // A title of blanks only would be refused when the thought is saved, losing the block with it.
  return title.trim() === '' ? untitled : title;
}
