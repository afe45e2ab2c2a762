// The YAML frontmatter of a thought file: the seven keys of a validated thought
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
// characters and lone surrogates.
/* eslint-disable no-control-regex -- control characters are exactly what it looks for */
const UNUSUAL =
  /[^\S ]|[\x00-\x1f\x7f-\x9f]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
/* eslint-enable no-control-regex */
// Plain texts that a YAML 1.1 reader (PyYAML, js-yaml 3 inside gray-matter and front-matter,
// pandoc) reads as something else although the core schema reads them as text: the 1.1
// booleans, base-60 and underscored or binary numbers, loosely formed floats, dates and
// timestamps, the merge key and the value indicator. Wider than any one reader, on purpose: a
// quoted text reads the same everywhere.
const YAML11_NON_TEXT = new RegExp(
  '^(?:' +
    [
      'y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF',
      '~|null|Null|NULL',
      '[-+]?0b[01_]+',
      '[-+]?0x[0-9a-fA-F_]+',
      '[-+]?[0-9][0-9_,]*',
      '[-+]?[0-9][0-9_]*(?::[0-9_]+)+(?:\\.[0-9_]*)?',
      '[-+]?(?:[0-9][0-9_]*)?\\.[0-9._]*(?:[eE][-+]?[0-9]+)?',
      '[-+]?[0-9][0-9_]*(?:\\.[0-9_]*)?[eE][-+]?[0-9]+',
      '[-+]?\\.(?:inf|Inf|INF)',
      '\\.(?:nan|NaN|NAN)',
      '[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(?:(?:[Tt]|[ \\t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}(?:\\.[0-9]*)?(?:[ \\t]*(?:Z|[-+][0-9]{1,2}(?::?[0-9]{2})?))?)?',
      '<<',
      '=',
    ].join('|') +
    ')$',
);
// The timestamps this system writes. A 1.1 reader takes them for a moment in time rather than a
// text, but one that prints back as exactly the same text; they stay plain, as every file
// written so far has them.
const EXACT_TIMESTAMP = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;
// Characters a 1.1 reader takes for a tab to skip or a line break (NEL, line and paragraph
// separators) where the core schema sees ordinary content: such texts are double-quoted with
// these characters escaped.
const YAML11_BREAKS = /[\t\u0085\u2028\u2029]/;

/**
 * Whether a text written plain would read differently under YAML 1.1 than under the core
 * schema, so that it has to be quoted for other tools to read the same text.
 */
export function misreadByYaml11(value: string): boolean {
  if (YAML11_BREAKS.test(value)) return true;
  if (!YAML11_NON_TEXT.test(value)) return false;
  if (!EXACT_TIMESTAMP.test(value)) return true;
  const moment = new Date(value);
  return Number.isNaN(moment.getTime()) || moment.toISOString() !== value;
}

// Characters a double-quoted scalar would have to escape.
const ESCAPED = /["\\]/;
const DOCUMENT_MARKER = /^(?:---|\.\.\.)/;
// Identifiers and timestamps: always plain, always texts; most values are one of them.
const ID_OR_TIMESTAMP =
  /^(?:[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d+)?Z)$/;

/** Whether `value` is written plain on one line by the `yaml` writer and read back as itself. */
function isSimplePlain(value: string): boolean {
  return (
    ID_OR_TIMESTAMP.test(value) ||
    (!UNUSUAL.test(value) &&
      !PLAIN_REFUSED.test(value) &&
      !CORE_NON_TEXT.test(value) &&
      !DOCUMENT_MARKER.test(value))
  );
}

/** The fast writer's form of a text, or undefined when it leaves the text to the `yaml` package. */
function writeScalarFast(value: string, limit: number): string | undefined {
  if (ID_OR_TIMESTAMP.test(value) && !misreadByYaml11(value)) return value;
  if (UNUSUAL.test(value)) return undefined;
  if (!PLAIN_REFUSED.test(value) && !CORE_NON_TEXT.test(value) && !misreadByYaml11(value)) {
    return DOCUMENT_MARKER.test(value) || value.length > limit ? undefined : value;
  }
  // The `yaml` writer quotes it: in double quotes unless it holds a quotation mark and no
  // apostrophe, then in single quotes. The fast writer takes the cases without escapes.
  if (value.length + 2 > limit) return undefined;
  if (!value.includes('"')) return value.includes('\\') ? undefined : `"${value}"`;
  return value.includes("'") ? undefined : `'${value}'`;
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
  const texts = textsOf(record);
  const quote = (paths: (string | number)[][]) => {
    for (const path of paths) (doc.getIn(path, true) as Scalar).type = Scalar.QUOTE_DOUBLE;
  };
  // Texts other tools would misread stay quoted in every attempt below.
  quote(texts.filter(([, text]) => misreadByYaml11(text)).map(([path]) => path));
  const write = (options?: YAML.ToStringOptions) => escapeYaml11Breaks(doc.toString(options));
  const reference = write();
  const wrong = misread(reference, record);
  if (wrong?.length === 0) return reference;
  const escapedLineBreaks = { doubleQuotedMinMultiLineLength: Number.POSITIVE_INFINITY };
  quote(wrong ?? texts.filter(([, text]) => text.includes('\n')).map(([path]) => path));
  const escaped = write(escapedLineBreaks);
  if (misread(escaped, record)?.length === 0) return escaped;
  quote(texts.map(([path]) => path));
  const allQuoted = write(escapedLineBreaks);
  if (misread(allQuoted, record)?.length === 0) return allQuoted;
  const json = write({ doubleQuotedAsJSON: true, lineWidth: 0 });
  if (misread(json, record)?.length === 0) return json;
  throw new Error('Could not write the thought frontmatter');
}

/**
 * The `yaml` writer leaves NEL and the line and paragraph separators as they are, which a 1.1
 * reader takes for line breaks. Every text holding one is double-quoted (see misreadByYaml11),
 * so each one in the output sits inside double quotes, where an escape means the same character.
 */
function escapeYaml11Breaks(text: string): string {
  return text.replace(/[\u0085\u2028\u2029]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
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

interface Cursor {
  readonly lines: readonly string[];
  at: number;
}

/**
 * The next line as the continuation of a folded value: exactly `indent` spaces, then a
 * character other than a space; undefined for any other line.
 */
function continuation(c: Cursor, indent: string): string | undefined {
  const line = c.lines[c.at];
  if (line === undefined || line.length <= indent.length || !line.startsWith(indent)) return undefined;
  return line.charCodeAt(indent.length) === 0x20 ? undefined : line.slice(indent.length);
}

/** A line of a folded double-quoted value: not empty, no quotation mark, escape, unusual or final blank. */
function isQuotedLine(text: string): boolean {
  return text !== '' && !ESCAPED.test(text) && !UNUSUAL.test(text) && !text.endsWith(' ');
}

/** A continuation line of a folded plain value (stricter than YAML: no indicator first). */
function isPlainContinuation(text: string): boolean {
  return !UNUSUAL.test(text) && !PLAIN_REFUSED.test(text) && !/^[-?:]|^(?:---|\.\.\.)/.test(text);
}

/**
 * The text of the value that begins with `first` (the rest of a key's or an item's line) and
 * may continue on lines indented by `indent`; the cursor moves past those lines. Undefined when
 * the fast reader is not sure.
 */
function readValue(c: Cursor, first: string, indent: string): string | undefined {
  const quote = first.charCodeAt(0);
  if (quote === 0x22 /* " */) {
    if (first.length >= 2 && first.endsWith('"')) {
      const inner = first.slice(1, -1);
      return ESCAPED.test(inner) || UNUSUAL.test(inner) ? undefined : inner;
    }
    // Folded: each single line break between the lines reads as a space.
    const parts = [first.slice(1)];
    if (!isQuotedLine(parts[0]!)) return undefined;
    for (let line = continuation(c, indent); line !== undefined; line = continuation(c, indent)) {
      c.at++;
      const last = line.endsWith('"');
      const part = last ? line.slice(0, -1) : line;
      if (!isQuotedLine(part)) return undefined;
      parts.push(part);
      if (last) return parts.join(' ');
    }
    return undefined;
  }
  if (quote === 0x27 /* ' */) {
    if (first.length < 2 || !first.endsWith("'")) return undefined;
    const inner = first.slice(1, -1);
    if (UNUSUAL.test(inner) || inner.replaceAll("''", '').includes("'")) return undefined;
    return inner.replaceAll("''", "'");
  }
  if (!isSimplePlain(first)) return undefined;
  let line = continuation(c, indent);
  if (line === undefined) return first;
  // Folded: the lines are joined with single spaces.
  const parts = [first];
  for (; line !== undefined; line = continuation(c, indent)) {
    if (!isPlainContinuation(line)) return undefined;
    parts.push(line);
    c.at++;
  }
  return parts.join(' ');
}

const KEY_PREFIXES = {
  id: 'id: ',
  title: 'title: ',
  createdAt: 'createdAt: ',
  updatedAt: 'updatedAt: ',
  parentId: 'parentId: ',
} as const;

function readKeyValue(c: Cursor, key: keyof typeof KEY_PREFIXES): string | undefined {
  const line = c.lines[c.at];
  const prefix = KEY_PREFIXES[key];
  if (line === undefined || !line.startsWith(prefix)) return undefined;
  c.at++;
  return readValue(c, line.slice(prefix.length), '  ');
}

function readList(c: Cursor, key: 'tags' | 'links'): string[] | undefined {
  const line = c.lines[c.at++];
  if (line === `${key}: []`) return [];
  if (line !== `${key}:`) return undefined;
  const items: string[] = [];
  for (let item = c.lines[c.at]; item !== undefined && item.startsWith('  - '); item = c.lines[c.at]) {
    c.at++;
    const value = readValue(c, item.slice(4), '    ');
    if (value === undefined) return undefined;
    items.push(value);
  }
  return items.length > 0 ? items : undefined;
}

/**
 * The fast reader: the value the `yaml` package would read, for frontmatter in the writer's
 * form (the seven keys in order, one value per key, plain or quoted scalars without escapes,
 * folded or not); DECLINED for anything else (comments, other key orders, flow sequences,
 * block scalars, escapes, odd spacing...).
 */
export function readFrontmatterFast(text: string): Record<string, unknown> | typeof DECLINED {
  const c: Cursor = { lines: text.split('\n'), at: 0 };
  const id = readKeyValue(c, 'id');
  const title = id === undefined ? undefined : readKeyValue(c, 'title');
  const createdAt = title === undefined ? undefined : readKeyValue(c, 'createdAt');
  const updatedAt = createdAt === undefined ? undefined : readKeyValue(c, 'updatedAt');
  if (updatedAt === undefined) return DECLINED;
  let parentId: string | null | undefined = null;
  if (c.lines[c.at] === 'parentId: null') c.at++;
  else parentId = readKeyValue(c, 'parentId');
  if (parentId === undefined) return DECLINED;
  const tags = readList(c, 'tags');
  const links = tags === undefined ? undefined : readList(c, 'links');
  if (links === undefined || c.at !== c.lines.length) return DECLINED;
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
