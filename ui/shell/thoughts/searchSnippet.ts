// The excerpt shown under a search result: where the search text occurs in the first block that
// holds it, or the thought's tags when no block does. Blocks are read as the person sees them,
// without Markdown's markup, and the occurrence is marked.
import type { Block, Thought } from '../../model/records';

const LEAD = 28;
const LENGTH = 110;

interface PlainBlock {
  content: string;
  plain: string;
  lower: string;
  rawLower: string;
}

// Blocks are immutable values, so each one's plain and lower-cased texts are worth keeping
// between keystrokes; the content is kept beside them so a block changed in place anyway is read
// afresh.
const plainByBlock = new WeakMap<Block, PlainBlock>();

/**
 * Markdown as it reads on screen, on one line: no fences, heading, quote or list markers, task
 * boxes, emphasis or code marks; links and pictures by their text, wiki links by their title.
 * Single underscores stay, since they are as often part of a word as markup.
 */
export function plainText(markdown: string): string {
  return markdown
    .replace(/^\s*(?:```|~~~).*$/gm, '')
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/\[\[([^\]\n]+)\]\]/g, '$1')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/^(?:\s*(?:>|#{1,6}(?=\s)|[-*+](?=\s)|\d{1,9}[.)](?=\s)|\[[ xX]\](?=\s)))+/gm, '')
    .replace(/\*\*|__|~~|[*`]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

function readBlock(block: Block): PlainBlock {
  const cached = plainByBlock.get(block);
  if (cached && cached.content === block.content) return cached;
  const plain = plainText(block.content);
  const read = {
    content: block.content,
    plain,
    lower: plain.toLocaleLowerCase(),
    rawLower: block.content.toLocaleLowerCase(),
  };
  plainByBlock.set(block, read);
  return read;
}

export interface SnippetParts {
  readonly before: string;
  /** The occurrence of the search text, empty when the excerpt does not show it. */
  readonly match: string;
  readonly after: string;
}

/**
 * The source is the plain text of the first block whose plain text contains the search text
 * (both lower-cased); else of the first block whose Markdown does (the text sits in markup, such
 * as a link's address); else the tags joined by ", ". The excerpt is 110 characters starting 28
 * before the first occurrence in the lower-cased source, or at the start when that is negative or
 * there is none.
 */
export function searchSnippetParts(thought: Thought, search: string): SnippetParts {
  const needle = search.toLocaleLowerCase();
  const blocks = thought.blocks.map(readBlock);
  const found =
    blocks.find((block) => block.lower.includes(needle)) ?? blocks.find((b) => b.rawLower.includes(needle));
  let source = found?.plain;
  let lower = found?.lower ?? '';
  if (source === undefined) {
    source = thought.tags.join(', ');
    lower = source.toLocaleLowerCase();
  }
  const at = needle === '' ? -1 : lower.indexOf(needle);
  const start = Math.max(0, at - LEAD);
  // Locale lower-casing can change a text's length (İ becomes two units); then the positions
  // only hold in the lower-cased text, which is what is shown.
  const shown = (lower.length === source.length ? source : lower).slice(start, start + LENGTH);
  if (at < 0) return { before: shown, match: '', after: '' };
  const from = at - start;
  const to = Math.min(from + needle.length, shown.length);
  return { before: shown.slice(0, from), match: shown.slice(from, to), after: shown.slice(to) };
}

/** The excerpt as one text. */
export function searchSnippet(thought: Thought, search: string): string {
  const { before, match, after } = searchSnippetParts(thought, search);
  return before + match + after;
}
