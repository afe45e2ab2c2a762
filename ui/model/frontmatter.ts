// The YAML frontmatter of a thought file (Part 4.2): the seven keys of a validated thought
// without its blocks, written and read as YAML 1.2 with the core schema.
//
// The `yaml` package is the reference writer and reader. Because it costs tens of
// microseconds per frontmatter, both directions have a fast path for the form that writer
// produces for ordinary values (one line per key, plain or simply quoted scalars). A fast path
// handles only inputs it is sure of and declines everything else to the `yaml` package; the
// differential tests check that both paths agree wherever the fast path answers.
import YAML, { Scalar } from 'yaml';
import type { Thought } from './records';

export type ThoughtFrontmatter = Omit<Thought, 'blocks'>;

/** The frontmatter keys in the order they are written. */
export const FRONTMATTER_KEYS = [
  'id',
  'title',
  'createdAt',
  'updatedAt',
  'parentId',
  'tags',
  'links',
] as const;

const READ_OPTIONS = {
  version: '1.2',
  schema: 'core',
  uniqueKeys: true,
  // Errors are thrown; warnings (for example an unknown tag, read as text) are not printed.
  logLevel: 'error',
} as const;

// Width rules of the `yaml` writer's defaults: lines of 80 columns, a value on a key's line is
// indented by two spaces when folded, a sequence item by four. A scalar no longer than
// 81 - indent characters is never folded, whatever the key in front of it.
const LINE_WIDTH = 80;
const VALUE_LIMIT = LINE_WIDTH + 1 - 2;
const ITEM_LIMIT = LINE_WIDTH + 1 - 4;

// --- Scalars that the fast paths understand ---------------------------------------------

// Texts the `yaml` writer refuses to write plain (its own test, verbatim).
const PLAIN_REFUSED = /^[\n\t ,[\]{}#&*!|>'"%@`]|^[?-]$|^[?-][ \t]|[\n:][ \t]|[ \t]\n|[\n\t ]#|[\n\t :]$/;
// Texts the core schema reads as something other than text: null (also empty), booleans,
// integers (decimal, octal, hexadecimal), floats, infinities and NaN.
const CORE_NON_TEXT =
  /^(?:~|[Nn]ull|NULL|[Tt]rue|TRUE|[Ff]alse|FALSE|[-+]?\.(?:inf|Inf|INF)|\.nan|\.NaN|\.NAN|0o[0-7]+|0x[0-9a-fA-F]+|[-+]?[0-9]+|[-+]?(?:\.[0-9]+|[0-9]+(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?)?$/;
// Characters the fast paths leave to the `yaml` package: every whitespace other than the
// space (tabs, line breaks, no-break spaces, byte order marks, line separators), control
// characters, quotation marks and backslashes (escapes) and lone surrogates.
/* eslint-disable no-control-regex -- control characters are exactly what it looks for */
const UNUSUAL =
  /[^\S ]|[\x00-\x1f\x7f-\x9f"\\]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
/* eslint-enable no-control-regex */
const DOCUMENT_MARKER = /^(?:---|\.\.\.)/;

/**
 * Whether `value` is written plain on one line and read back as itself. Quotation marks and
 * backslashes are valid in plain scalars, but the fast paths leave them to the `yaml` package
 * so that one character test serves every form.
 */
function isSimplePlain(value: string): boolean {
  return (
    !UNUSUAL.test(value) &&
    !PLAIN_REFUSED.test(value) &&
    !CORE_NON_TEXT.test(value) &&
    !DOCUMENT_MARKER.test(value)
  );
}

/** The fast writer's form of a text, or undefined when it leaves the text to the `yaml` package. */
function writeScalarFast(value: string, limit: number): string | undefined {
  if (UNUSUAL.test(value)) return undefined;
  if (!PLAIN_REFUSED.test(value) && !CORE_NON_TEXT.test(value)) {
    if (DOCUMENT_MARKER.test(value) || value.length > limit) return undefined;
    return value;
  }
  // The `yaml` writer quotes it. Without quotation marks, backslashes or line breaks, it
  // chooses double quotes and needs no escape.
  return value.length + 2 <= limit ? `"${value}"` : undefined;
}

/** The text a fast-path scalar stands for, or undefined when the fast reader is not sure. */
function readScalarFast(source: string): string | undefined {
  const first = source.charCodeAt(0);
  if (first === 0x22 /* " */ || first === 0x27 /* ' */) {
    if (source.length < 2 || source.charCodeAt(source.length - 1) !== first) return undefined;
    const inner = source.slice(1, -1);
    if (first === 0x22) return UNUSUAL.test(inner) ? undefined : inner;
    // Single quotes: every apostrophe inside is doubled; quotation marks are ordinary here.
    if (UNUSUAL.test(inner.replaceAll('"', ''))) return undefined;
    if (inner.replaceAll("''", '').includes("'")) return undefined;
    return inner.replaceAll("''", "'");
  }
  return isSimplePlain(source) ? source : undefined;
}

// --- Writing --------------------------------------------------------------------------

function writeListFast(key: string, items: readonly string[]): string | undefined {
  if (items.length === 0) return `${key}: []\n`;
  let text = `${key}:\n`;
  for (const item of items) {
    const written = writeScalarFast(item, ITEM_LIMIT);
    if (written === undefined) return undefined;
    text += `  - ${written}\n`;
  }
  return text;
}

/** The fast writer: the `yaml` writer's text for ordinary values, or undefined. */
export function writeFrontmatterFast(fm: ThoughtFrontmatter): string | undefined {
  const id = writeScalarFast(fm.id, VALUE_LIMIT);
  const title = writeScalarFast(fm.title, VALUE_LIMIT);
  const createdAt = writeScalarFast(fm.createdAt, VALUE_LIMIT);
  const updatedAt = writeScalarFast(fm.updatedAt, VALUE_LIMIT);
  const parentId = fm.parentId === null ? 'null' : writeScalarFast(fm.parentId, VALUE_LIMIT);
  if (
    id === undefined ||
    title === undefined ||
    createdAt === undefined ||
    updatedAt === undefined ||
    parentId === undefined
  ) {
    return undefined;
  }
  const tags = writeListFast('tags', fm.tags);
  const links = tags === undefined ? undefined : writeListFast('links', fm.links);
  if (tags === undefined || links === undefined) return undefined;
  return `id: ${id}\ntitle: ${title}\ncreatedAt: ${createdAt}\nupdatedAt: ${updatedAt}\nparentId: ${parentId}\n${tags}${links}`;
}

function frontmatterRecord(fm: ThoughtFrontmatter): ThoughtFrontmatter {
  return {
    id: fm.id,
    title: fm.title,
    createdAt: fm.createdAt,
    updatedAt: fm.updatedAt,
    parentId: fm.parentId,
    tags: [...fm.tags],
    links: [...fm.links],
  };
}

/** The texts of the frontmatter, each with its path in the document. */
function textsOf(fm: ThoughtFrontmatter): [path: (string | number)[], text: string][] {
  const texts: [(string | number)[], string][] = [
    [['id'], fm.id],
    [['title'], fm.title],
    [['createdAt'], fm.createdAt],
    [['updatedAt'], fm.updatedAt],
  ];
  if (fm.parentId !== null) texts.push([['parentId'], fm.parentId]);
  fm.tags.forEach((tag, i) => texts.push([['tags', i], tag]));
  fm.links.forEach((link, i) => texts.push([['links', i], link]));
  return texts;
}

/**
 * The paths of the texts that `text` does not give back; undefined when it does not read as
 * this frontmatter at all (a reader error, other keys, lists of other lengths).
 */
function misread(text: string, fm: ThoughtFrontmatter): (string | number)[][] | undefined {
  let read: unknown;
  try {
    read = YAML.parse(text, READ_OPTIONS);
  } catch {
    return undefined;
  }
  if (read === null || typeof read !== 'object' || Array.isArray(read)) return undefined;
  const r = read as Record<string, unknown>;
  const lists = ['tags', 'links'] as const;
  if (
    Object.keys(r).join() !== FRONTMATTER_KEYS.join() ||
    r.parentId !== fm.parentId ||
    lists.some((key) => !Array.isArray(r[key]) || (r[key] as unknown[]).length !== fm[key].length)
  ) {
    return undefined;
  }
  const value = (path: (string | number)[]) =>
    path.length === 1 ? r[path[0]!] : (r[path[0]!] as unknown[])[path[1] as number];
  return textsOf(fm)
    .filter(([path, expected]) => value(path) !== expected)
    .map(([path]) => path);
}

/**
 * The `yaml` package's text for the frontmatter with its default options (line width 80,
 * minimum content width 20, double quotes unless single quotes avoid escapes, block scalars
 * for multi-line texts). The text is read back to prove it. A few texts do not survive that
 * writer (a literal block of only blanks and line breaks; a multi-line double-quoted text with
 * a lone blank between line breaks): those texts (or, when the whole text does not read, every
 * multi-line text) are written again double-quoted with every line break escaped; failing
 * that, every text is; failing that, every text is written as a JSON string on one line.
 */
export function writeFrontmatterWithYaml(fm: ThoughtFrontmatter): string {
  const record = frontmatterRecord(fm);
  const doc = new YAML.Document(record, { version: '1.2' });
  const reference = doc.toString();
  const wrong = misread(reference, record);
  if (wrong?.length === 0) return reference;
  const texts = textsOf(record);
  const quote = (paths: (string | number)[][]) => {
    for (const path of paths) (doc.getIn(path, true) as Scalar).type = Scalar.QUOTE_DOUBLE;
  };
  const escapedLineBreaks = { doubleQuotedMinMultiLineLength: Number.POSITIVE_INFINITY };
  quote(wrong ?? texts.filter(([, text]) => text.includes('\n')).map(([path]) => path));
  const escaped = doc.toString(escapedLineBreaks);
  if (misread(escaped, record)?.length === 0) return escaped;
  quote(texts.map(([path]) => path));
  const allQuoted = doc.toString(escapedLineBreaks);
  if (misread(allQuoted, record)?.length === 0) return allQuoted;
  const json = doc.toString({ doubleQuotedAsJSON: true, lineWidth: 0 });
  if (misread(json, record)?.length === 0) return json;
  throw new Error('Could not write the thought frontmatter');
}

/**
 * The frontmatter lines of a validated thought, each ending with a line break: the fast
 * writer when it can, else the `yaml` package. The text depends only on the values.
 */
export function writeFrontmatter(fm: ThoughtFrontmatter): string {
  return writeFrontmatterFast(fm) ?? writeFrontmatterWithYaml(fm);
}

// --- Reading --------------------------------------------------------------------------

/** Returned by the fast reader when it leaves the text to the `yaml` package. */
export const DECLINED: unique symbol = Symbol('declined');

function readValueLine(line: string | undefined, key: string): string | undefined {
  if (line === undefined || !line.startsWith(key) || line.charCodeAt(key.length) !== 0x3a /* : */)
    return undefined;
  if (line.charCodeAt(key.length + 1) !== 0x20) return undefined;
  return readScalarFast(line.slice(key.length + 2));
}

/**
 * The fast reader: the value the `yaml` package would read, for frontmatter in exactly the
 * writer's one-line-per-value form; DECLINED for anything else (comments, other key orders,
 * flow sequences, folded or block values, escapes, odd spacing...).
 */
export function readFrontmatterFast(text: string): Record<string, unknown> | typeof DECLINED {
  const lines = text.split('\n');
  let at = 0;
  const next = () => lines[at++];
  const id = readValueLine(next(), 'id');
  const title = readValueLine(next(), 'title');
  const createdAt = readValueLine(next(), 'createdAt');
  const updatedAt = readValueLine(next(), 'updatedAt');
  if (id === undefined || title === undefined || createdAt === undefined || updatedAt === undefined) {
    return DECLINED;
  }
  const parentLine = next();
  const parentId = parentLine === 'parentId: null' ? null : readValueLine(parentLine, 'parentId');
  if (parentId === undefined) return DECLINED;
  const readList = (key: string): string[] | undefined => {
    const line = next();
    if (line === `${key}: []`) return [];
    if (line !== `${key}:`) return undefined;
    const items: string[] = [];
    while (at < lines.length && lines[at]!.startsWith('  - ')) {
      const item = readScalarFast(lines[at++]!.slice(4));
      if (item === undefined) return undefined;
      items.push(item);
    }
    return items.length > 0 ? items : undefined;
  };
  const tags = readList('tags');
  if (tags === undefined) return DECLINED;
  const links = readList('links');
  if (links === undefined || at !== lines.length) return DECLINED;
  return { id, title, createdAt, updatedAt, parentId, tags, links };
}

/**
 * Reads frontmatter text with the `yaml` package: YAML 1.2, core schema, duplicate keys
 * rejected. Throws the reader's own error on a syntax error or a duplicate key.
 */
export function readFrontmatterWithYaml(text: string): unknown {
  return YAML.parse(text, READ_OPTIONS) as unknown;
}

/** Reads frontmatter text: the fast reader when it is sure, else the `yaml` package. */
export function readFrontmatter(text: string): unknown {
  const fast = readFrontmatterFast(text);
  return fast === DECLINED ? readFrontmatterWithYaml(text) : fast;
}
