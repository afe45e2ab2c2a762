// Which block texts the Markdown renderer can show in bounded time. For most text its work grows
// with the length, but a few shapes make it grow much faster (or recurse until the stack runs
// out): deep nesting of quotes and lists, thousands of emphasis or bracket delimiters in one
// paragraph, tables with hundreds of columns or thousands of cells. One linear pass looks for those shapes; a block
// beyond these limits is shown as plain text instead.

export const MARKDOWN_LIMITS = {
  /** Characters of one block. */
  length: 100_000,
  /** Quotes and list levels one line may sit in (two columns of indentation count as a level). */
  nesting: 32,
  /**
   * Emphasis, strikethrough, code, bracket and angle delimiters: matching them within a paragraph
   * or list item can take time in the square of their number, so the squares are summed over the
   * block. The budget is one paragraph of a thousand.
   */
  delimiterWork: 1_000_000,
  /** Cell separators in one line. */
  columns: 64,
  /** Cell separators in the whole block: each table cell costs far more than its characters. */
  cells: 4_000,
} as const;

const SPACE = 0x20;
const TAB = 0x09;

/** Code characters of the delimiters whose matching can cost more than linear time. */
const DELIMITERS: ReadonlySet<number> = new Set([...'*_~`[]<'].map((ch) => ch.charCodeAt(0)));
const PIPE = '|'.charCodeAt(0);

interface LinePrefix {
  /** Quote markers, list markers and indentation levels before the line's own text. */
  depth: number;
  /** Where the line's own text starts. */
  start: number;
  /** Whether the line starts a new paragraph of its own (a list item, quote or heading). */
  opensBlock: boolean;
}

function isDigit(code: number): boolean {
  return code >= 0x30 && code <= 0x39;
}

/** The length of a list marker ("-", "+", "*", "1." or "1)" and a blank) at `i`, or 0. */
function listMarkerLength(line: string, i: number): number {
  const code = line.charCodeAt(i);
  let end = i;
  if (code === 0x2d || code === 0x2b || code === 0x2a) {
    end = i + 1;
  } else if (isDigit(code)) {
    while (end < line.length && end - i < 9 && isDigit(line.charCodeAt(end))) end += 1;
    const after = line.charCodeAt(end);
    if (after !== 0x2e && after !== 0x29) return 0;
    end += 1;
  } else {
    return 0;
  }
  const blank = line.charCodeAt(end);
  return end === line.length || blank === SPACE || blank === TAB ? end - i : 0;
}

function linePrefix(line: string): LinePrefix {
  let depth = 0;
  let columns = 0;
  let opensBlock = false;
  let i = 0;
  while (i < line.length) {
    const code = line.charCodeAt(i);
    if (code === SPACE || code === TAB) {
      columns += code === TAB ? 4 : 1;
      i += 1;
      continue;
    }
    const marker = code === 0x3e ? 1 : listMarkerLength(line, i);
    if (marker === 0) {
      opensBlock = opensBlock || code === 0x23;
      break;
    }
    depth += 1;
    opensBlock = true;
    i += marker;
    // One blank after a marker belongs to it, not to the indentation.
    const blank = line.charCodeAt(i);
    if (blank === SPACE || blank === TAB) i += 1;
  }
  return { depth: depth + Math.floor(columns / 2), start: i, opensBlock };
}

/** The fence a line opens or closes: its character and length, or null when it is no fence. */
function fenceOf(line: string): { char: string; length: number } | null {
  let i = 0;
  while (i < 3 && line.charCodeAt(i) === SPACE) i += 1;
  const char = line[i];
  if (char !== '`' && char !== '~') return null;
  let end = i;
  while (line[end] === char) end += 1;
  return end - i >= 3 ? { char, length: end - i } : null;
}

/** Whether the renderer can show the text as Markdown within its budget. */
export function isFormattable(text: string): boolean {
  if (text.length > MARKDOWN_LIMITS.length) return false;
  let fence: { char: string; length: number } | null = null;
  // Delimiters of the paragraph so far, and the work of the paragraphs before it.
  let delimiters = 0;
  let work = 0;
  let cells = 0;
  const endParagraph = () => {
    work += delimiters * delimiters;
    delimiters = 0;
  };
  let lineStart = 0;
  while (lineStart <= text.length) {
    let lineEnd = text.indexOf('\n', lineStart);
    if (lineEnd < 0) lineEnd = text.length;
    const line = text.slice(lineStart, lineEnd);
    lineStart = lineEnd + 1;

    // Code is shown as written: its lines cost nothing beyond their length.
    const lineFence = fenceOf(line);
    if (fence) {
      if (lineFence && lineFence.char === fence.char && lineFence.length >= fence.length) fence = null;
      continue;
    }
    if (lineFence) {
      fence = lineFence;
      endParagraph();
      continue;
    }
    if (line.trim() === '') {
      endParagraph();
      continue;
    }
    const prefix = linePrefix(line);
    if (prefix.depth > MARKDOWN_LIMITS.nesting) return false;
    if (prefix.opensBlock) endParagraph();
    let pipes = 0;
    for (let i = prefix.start; i < line.length; i += 1) {
      const code = line.charCodeAt(i);
      if (DELIMITERS.has(code)) delimiters += 1;
      else if (code === PIPE) pipes += 1;
    }
    cells += pipes;
    if (work + delimiters * delimiters > MARKDOWN_LIMITS.delimiterWork) return false;
    if (pipes > MARKDOWN_LIMITS.columns || cells > MARKDOWN_LIMITS.cells) return false;
  }
  return true;
}
