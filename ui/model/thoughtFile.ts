// The thought file format: one Markdown file per thought, a YAML frontmatter with
// the thought's fields, then its blocks between HTML comment markers that carry each block's
// own fields as one line of JSON.
import { readFrontmatter, writeFrontmatter } from './frontmatter';
import { checkThought, DUPLICATE_BLOCK_IDS, newId, validateThought } from './records';
import type { Block, Thought } from './records';

export const BLOCK_START = '<!-- kavilo:block ';
export const ESCAPED_BLOCK_START = '<!-- kavilo:escaped-block ';
export const BLOCK_END = '<!-- kavilo:end -->';
const END_LINE = `\n${BLOCK_END}`;
const META_CLOSE = '} -->';

export const MISSING_FRONTMATTER = 'Missing Markdown frontmatter';
export const INVALID_FRONTMATTER = 'Invalid frontmatter';
export const DAMAGED_BLOCK_MARKERS = 'Damaged block markers';
export const TEXT_OUTSIDE_BLOCKS = 'Text outside block markers; move it inside a block';

// --- Writing --------------------------------------------------------------------------

function blockMetadata(block: Block): string {
  // Built key by key so the order is id, attachments (when present), createdAt, updatedAt.
  const meta: Record<string, unknown> = { id: block.id };
  if (block.attachments !== undefined) {
    meta.attachments = block.attachments.map(({ id, name, data }) => ({ id, name, data }));
  }
  meta.createdAt = block.createdAt;
  meta.updatedAt = block.updatedAt;
  return JSON.stringify(meta);
}

function blockText(block: Block): string {
  return `${BLOCK_START}${blockMetadata(block)} -->\n${block.content.replaceAll(BLOCK_START, ESCAPED_BLOCK_START)}${END_LINE}`;
}

/** The file text of a thought already validated as a Thought. */
export function serializeValidThought(thought: Thought): string {
  const { blocks, ...fm } = thought;
  return `---\n${writeFrontmatter(fm)}---\n\n${blocks.map(blockText).join('\n\n')}\n`;
}

/**
 * The file text of a thought. The thought is validated first, so the file holds the
 * trimmed title, the defaults of absent keys and no undeclared keys; a thought that fails
 * validation throws its RecordValidationError and nothing is written. The text depends only
 * on the thought.
 */
export function serializeThought(thought: unknown): string {
  return serializeValidThought(validateThought(thought));
}

// --- Reading --------------------------------------------------------------------------

// Why a file could not be read, as a sentence of its own for the warning: the format's failure
// texts stand for themselves; the readers' own messages (a YAML or JSON error with its line and
// column, a validation failure with its field) come under one of these and are shown as detail.
export const FRONTMATTER_NOT_YAML = 'The frontmatter is not valid YAML';
export const BLOCK_METADATA_NOT_JSON = 'A block marker holds damaged data';
export const BREAKS_A_RULE = 'A value in the file does not fit a thought';

/** The one failure of reading a thought file; `message` is the text to show. */
export class ThoughtParseError extends Error {
  /** The failure as one of a few fixed sentences: a format text, or what kind of reader failed. */
  readonly reason: string;

  constructor(message: string, options?: { cause?: unknown; reason?: string }) {
    super(message, options);
    this.name = 'ThoughtParseError';
    this.reason = options?.reason ?? message;
  }
}

export type ParseThoughtResult =
  { ok: true; thought: Thought } | { ok: false; message: string; error: ThoughtParseError };

// String.prototype.trim's whitespace (and JavaScript's \s): the body's ends are trimmed and
// the space between an end marker and the next block is skipped by this same rule.
function isWhitespace(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

function isBlank(text: string, from: number, to: number): boolean {
  for (let i = from; i < to; i++) if (!isWhitespace(text.charCodeAt(i))) return false;
  return true;
}

/** Step 2: the frontmatter text and where the rest begins, or undefined. */
export function splitFrontmatter(text: string): { frontmatter: string; rest: number } | undefined {
  if (!text.startsWith('---\n')) return undefined;
  // The first line break after the opening delimiter that is followed by `---` and then a
  // line break or the end of the text.
  let at = 3;
  for (;;) {
    at = text.indexOf('\n---', at + 1);
    if (at === -1) return undefined;
    const after = at + 4;
    if (after === text.length) return { frontmatter: text.slice(4, at), rest: after };
    if (text.charCodeAt(after) === 0x0a) return { frontmatter: text.slice(4, at), rest: after + 1 };
  }
}

interface FoundBlock {
  start: number;
  end: number;
  meta: string;
  content: string;
}

/**
 * Step 5: the blocks of the body, left to right. Whether an end marker may close a block
 * depends only on what follows it (whitespace, then a block start or the end of the body).
 * Each search for one starts where the previous block ended, so the scan stays linear.
 */
function findBlocks(body: string): FoundBlock[] {
  const blocks: FoundBlock[] = [];
  const firstValidEnd = (from: number): number => {
    for (let at = body.indexOf(END_LINE, from); at !== -1; at = body.indexOf(END_LINE, at + 1)) {
      let next = at + END_LINE.length;
      while (next < body.length && isWhitespace(body.charCodeAt(next))) next++;
      if (next === body.length || body.startsWith(BLOCK_START, next)) return at;
    }
    return -1;
  };

  let at = body.indexOf(BLOCK_START);
  while (at !== -1) {
    const metaStart = at + BLOCK_START.length;
    const lineEnd = body.indexOf('\n', metaStart);
    // The metadata runs from `{` to the `}` that ` -->` and the line break follow.
    if (
      lineEnd !== -1 &&
      body.charCodeAt(metaStart) === 0x7b /* { */ &&
      lineEnd - META_CLOSE.length > metaStart &&
      body.startsWith(META_CLOSE, lineEnd - META_CLOSE.length)
    ) {
      const contentStart = lineEnd + 1;
      const end = firstValidEnd(contentStart);
      if (end === -1) break; // no end marker left: no later start can begin a block either
      blocks.push({
        start: at,
        end: end + END_LINE.length,
        meta: body.slice(metaStart, lineEnd - META_CLOSE.length + 1),
        content: body.slice(contentStart, end),
      });
      at = body.indexOf(BLOCK_START, end + END_LINE.length);
    } else {
      at = body.indexOf(BLOCK_START, at + 1);
    }
  }
  return blocks;
}

export function isMapping(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object';
}

function parseBlockMetadata(meta: string): Record<string, unknown> {
  // Always an object: the text begins with `{` and ends with `}`.
  try {
    return JSON.parse(meta) as Record<string, unknown>;
  } catch (error) {
    throw new ThoughtParseError(messageOf(error), { cause: error, reason: BLOCK_METADATA_NOT_JSON });
  }
}

/** Step 3's reading: the YAML reader's value, or its failure as a ThoughtParseError. */
export function readFrontmatterValue(frontmatter: string): unknown {
  try {
    return readFrontmatter(frontmatter);
  } catch (error) {
    throw new ThoughtParseError(messageOf(error), { cause: error, reason: FRONTMATTER_NOT_YAML });
  }
}

/**
 * Steps 5 to 7: the blocks of a trimmed body, not yet validated. A body without any block marker
 * becomes the one block that `plainBlock` makes of it.
 */
export function readBodyBlocks(
  body: string,
  plainBlock: (content: string) => Record<string, unknown>,
): Record<string, unknown>[] {
  // Step 5.
  const found = findBlocks(body);
  const blocks = found.map(({ meta, content }) => {
    // A fresh object: its fields, with `content` (also one written inside) the captured text.
    const block = parseBlockMetadata(meta);
    block.content = content.includes(ESCAPED_BLOCK_START)
      ? content.replaceAll(ESCAPED_BLOCK_START, BLOCK_START)
      : content;
    return block;
  });
  if (found.length === 0 && body !== '') {
    // Step 6.
    if (body.includes('<!-- kavilo:block')) throw new ThoughtParseError(DAMAGED_BLOCK_MARKERS);
    blocks.push(plainBlock(body));
  } else if (found.length > 0) {
    // Step 7.
    let from = 0;
    for (const block of found) {
      if (!isBlank(body, from, block.start)) throw new ThoughtParseError(TEXT_OUTSIDE_BLOCKS);
      from = block.end;
    }
    if (!isBlank(body, from, body.length)) throw new ThoughtParseError(TEXT_OUTSIDE_BLOCKS);
  }
  return blocks;
}

/** Step 8's validation: the thought, or the failure as a ThoughtParseError. */
export function checkReadThought(thought: Record<string, unknown>): Thought {
  const result = checkThought(thought);
  if (result.ok) return result.value;
  const { message } = result.error;
  const reason = message === DUPLICATE_BLOCK_IDS ? DUPLICATE_BLOCK_IDS : BREAKS_A_RULE;
  throw new ThoughtParseError(message, { cause: result.error, reason });
}

function readThought(input: string): Thought {
  // Step 1.
  const text = input.includes('\r\n') ? input.replaceAll('\r\n', '\n') : input;
  // Step 2.
  const split = splitFrontmatter(text);
  if (split === undefined) throw new ThoughtParseError(MISSING_FRONTMATTER);
  // Step 3.
  const fm = readFrontmatterValue(split.frontmatter);
  if (!isMapping(fm)) throw new ThoughtParseError(INVALID_FRONTMATTER);
  // Steps 4 to 7.
  const blocks = readBodyBlocks(text.slice(split.rest).trim(), (content) => ({
    id: fm.id ?? newId(),
    content,
    createdAt: fm.createdAt ?? '',
    updatedAt: fm.updatedAt ?? '',
  }));
  // Step 8. The frontmatter record is a fresh object of the reader's: it takes the blocks itself.
  const thought: Record<string, unknown> = Array.isArray(fm) ? { ...fm } : fm;
  thought.blocks = blocks;
  return checkReadThought(thought);
}

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message !== '') return error.message;
  return typeof error === 'string' && error !== '' ? error : 'Could not read the thought file';
}

/**
 * Reads a thought file's text. Returns the whole validated thought or throws one
 * ThoughtParseError whose message is the failure text: one of the texts above, the YAML
 * reader's or the JSON reader's message, or the validation failure (its RecordValidationError
 * is the `cause`). Nothing else is thrown, whatever the text.
 */
export function parseThought(text: string): Thought {
  if (typeof text !== 'string') throw new ThoughtParseError(MISSING_FRONTMATTER);
  try {
    return readThought(text);
  } catch (error) {
    if (error instanceof ThoughtParseError) throw error;
    throw new ThoughtParseError(messageOf(error), { cause: error });
  }
}

/** `parseThought` as a result value, for callers that turn failures into warnings. */
export function tryParseThought(text: string): ParseThoughtResult {
  try {
    return { ok: true, thought: parseThought(text) };
  } catch (error) {
    const failure = error instanceof ThoughtParseError ? error : new ThoughtParseError(messageOf(error));
    return { ok: false, message: failure.message, error: failure };
  }
}
