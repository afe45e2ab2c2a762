// A thought file as it is found on disk: written by this app, edited by hand, or brought from
// another tool. Reading takes what a thought needs and remembers what it does not hold (keys of
// its own, a byte order mark, CR LF line breaks), so that a changed thought is written back
// without losing them; an unchanged thought is never written at all (persistence sees to that).
import YAML, { isScalar, isMap } from 'yaml';
import type { Pair } from 'yaml';
import { FRONTMATTER_KEYS } from './frontmatter';
import { DEFAULT_THOUGHT_TITLE, TAG_MAX, TITLE_MAX, checkThought } from './records';
import type { Thought } from './records';
import {
  INVALID_FRONTMATTER,
  checkReadThought,
  isMapping,
  readBodyBlocks,
  readFrontmatterValue,
  serializeThought,
  splitFrontmatter,
  ThoughtParseError,
} from './thoughtFile';
import { pathIdentity } from './thoughtFileIdentity';

/** Declared keys whose value in a file may belong to another tool rather than to us. */
export type ForeignKey = 'id' | 'parentId' | 'links';

/** What writing a thought afresh would lose of its file. */
export interface FileKeep {
  /** The file began with a byte order mark. */
  readonly bom: boolean;
  /** The file's lines end with CR LF. */
  readonly crlf: boolean;
  /** The file's frontmatter as it was (LF line breaks), when it has keys to keep. */
  readonly frontmatter: string;
  /**
   * Declared keys holding another tool's value (an `id` that is not a UUID, `links` that are
   * web addresses...): kept as they were while the thought's own value is the default.
   */
  readonly foreign: readonly ForeignKey[];
}

export interface ThoughtFile {
  readonly thought: Thought;
  /** Absent when the thought written afresh gives back everything the file held. */
  readonly keep?: FileKeep;
}

const DECLARED: ReadonlySet<string> = new Set(FRONTMATTER_KEYS);
const IDENTIFIER =
  /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}$/;
const NIL_OR_MAX = /^(?:0{8}-0{4}-0{4}-0{4}-0{12}|[fF]{8}-[fF]{4}-[fF]{4}-[fF]{4}-[fF]{12})$/;
/** Created and updated times of notes that say nothing about them: a fixed, plainly old moment. */
export const UNKNOWN_TIME = '1970-01-01T00:00:00.000Z';

function isIdentifier(value: unknown): value is string {
  return typeof value === 'string' && (IDENTIFIER.test(value) || NIL_OR_MAX.test(value));
}

// --- Times -------------------------------------------------------------------------------

const RECORD_TIMESTAMP = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d+)?Z$/;
const DATE_TIME =
  /^(\d{4})-(\d{1,2})-(\d{1,2})(?:[Tt ]+(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?[ \t]*(Z|z|[-+]\d{2}(?::?\d{2})?)?$/;

/**
 * A moment from a text as other tools write it: a timestamp with or without an offset, or a date
 * alone. Without an offset the time is local, so a note dated 2024-01-01 shows that day.
 */
export function timestampFrom(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const text = value.trim();
  if (RECORD_TIMESTAMP.test(text) && checkMoment(text)) return text;
  const m = DATE_TIME.exec(text);
  if (!m) return undefined;
  const [year, month, day, hour, minute, second, fraction] = [1, 2, 3, 4, 5, 6, 7].map((i) =>
    Number(i === 7 ? `0.${m[i] ?? '0'}` : (m[i] ?? '0')),
  ) as [number, number, number, number, number, number, number];
  if (m[4] === undefined && m[8] !== undefined) return undefined;
  const millis = Math.floor(fraction * 1000);
  const offset = m[8];
  let moment: Date;
  if (offset === undefined) {
    moment = new Date(year, month - 1, day, hour, minute, second, millis);
    // Reject what the calendar does not have (a 30 February rolls over silently otherwise).
    if (moment.getFullYear() !== year || moment.getMonth() !== month - 1 || moment.getDate() !== day) {
      return undefined;
    }
  } else {
    const utc = Date.UTC(year, month - 1, day, hour, minute, second, millis);
    const check = new Date(Date.UTC(year, month - 1, day));
    if (check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day) return undefined;
    const sign = offset.startsWith('-') ? -1 : 1;
    const digits = offset.replace(/[^0-9]/g, '');
    const minutes =
      offset.length === 1 ? 0 : Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2) || '0');
    moment = new Date(utc - sign * minutes * 60_000);
  }
  if (hour > 23 || minute > 59 || second > 59 || Number.isNaN(moment.getTime())) return undefined;
  const iso = moment.toISOString();
  return RECORD_TIMESTAMP.test(iso) ? iso : undefined;
}

function checkMoment(text: string): boolean {
  const moment = new Date(text);
  return !Number.isNaN(moment.getTime()) && moment.toISOString().slice(0, 19) === text.slice(0, 19);
}

// --- Title and tags ---------------------------------------------------------------------

function cut(text: string, max: number): string {
  if (text.length <= max) return text;
  // Never split a surrogate pair.
  const end = /[\uD800-\uDBFF]/.test(text.charAt(max - 1)) ? max - 1 : max;
  return text.slice(0, end).trimEnd();
}

function titleFrom(value: unknown): string | undefined {
  if (typeof value !== 'string' && typeof value !== 'number' && typeof value !== 'boolean') return undefined;
  const text = String(value).trim();
  return text === '' ? undefined : cut(text, TITLE_MAX);
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const HEADING = /^ {0,3}#{1,6}[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$/;

/** The text of the first heading outside code, if any. */
export function firstHeading(body: string): string | undefined {
  let fence: string | undefined;
  for (const line of body.split('\n')) {
    const opening = FENCE.exec(line)?.[1];
    if (fence !== undefined) {
      if (opening !== undefined && opening[0] === fence[0] && opening.length >= fence.length)
        fence = undefined;
      continue;
    }
    if (opening !== undefined) {
      fence = opening;
      continue;
    }
    const heading = HEADING.exec(line);
    const title = heading ? titleFrom(heading[1]) : undefined;
    if (title !== undefined) return title;
  }
  return undefined;
}

/** The title a note without one takes from its file name. */
export function fileTitle(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1).replace(/\.md$/, '');
  return titleFrom(name) ?? DEFAULT_THOUGHT_TITLE;
}

function isTag(text: string): boolean {
  return text.length >= 1 && text.length <= TAG_MAX;
}

/**
 * Tags from a list, or from a text: `a, b` (a tag may hold spaces then), `#a #b` or `a b` when
 * there is no comma, `[[a]], [[b]]` as outliners write links.
 */
export function tagsFrom(value: unknown): string[] | undefined {
  if (Array.isArray(value)) {
    return value
      .filter((item) => ['string', 'number', 'boolean'].includes(typeof item))
      .map((item) => String(item as string | number | boolean))
      .filter(isTag);
  }
  if (typeof value !== 'string') return undefined;
  const tags: string[] = [];
  const rest = value.replace(/\[\[([^\]\n]+)\]\]/g, (_, name: string) => {
    tags.push(name.trim());
    return ',';
  });
  const parts = rest.includes(',') ? rest.split(',') : rest.split(/\s+/);
  for (const part of parts) tags.push(part.trim().replace(/^#/, ''));
  return tags.filter(isTag);
}

const PROPERTY = /^([A-Za-z][\w-]*)::[ \t]*(.*)$/;

/** The `key:: value` lines an outliner puts at the top of a page. */
export function leadingProperties(body: string): Record<string, string> {
  const properties: Record<string, string> = {};
  for (const line of body.split('\n')) {
    const m = PROPERTY.exec(line);
    if (!m) break;
    properties[m[1]!.toLowerCase()] ??= m[2]!.trim();
  }
  return properties;
}

// --- Reading ----------------------------------------------------------------------------

/** The frontmatter and body of a text with LF line breaks; a text without frontmatter is all body. */
function splitNote(text: string): { frontmatter: string | undefined; body: string } {
  // The delimiters with nothing between them.
  if (text === '---\n---' || text.startsWith('---\n---\n'))
    return { frontmatter: '', body: text.slice(8).trim() };
  const split = splitFrontmatter(text);
  if (split === undefined) return { frontmatter: undefined, body: text.trim() };
  return { frontmatter: split.frontmatter, body: text.slice(split.rest).trim() };
}

/** The frontmatter as a record of keys; a frontmatter of nothing has no keys. */
function frontmatterRecord(frontmatter: string | undefined): Record<string, unknown> {
  if (frontmatter === undefined) return {};
  const value = readFrontmatterValue(frontmatter);
  if (value === null || value === undefined) return {};
  if (!isMapping(value) || Array.isArray(value)) throw new ThoughtParseError(INVALID_FRONTMATTER);
  return value;
}

function firstLineBreakIsCrlf(text: string): boolean {
  const at = text.indexOf('\n');
  return at > 0 && text.charCodeAt(at - 1) === 0x0d;
}

/** A note from another tool, read as a thought with the identity its path gives it. */
function interpret(
  fm: Record<string, unknown>,
  body: string,
  path: string,
): { thought: Thought; foreign: ForeignKey[] } {
  const foreign: ForeignKey[] = [];
  const present = (key: string) => fm[key] !== undefined && fm[key] !== null;
  const id = isIdentifier(fm.id) ? fm.id : pathIdentity(path);
  if (present('id') && !isIdentifier(fm.id)) foreign.push('id');
  const properties = leadingProperties(body);

  const createdAt =
    timestampFrom(fm.createdAt) ??
    timestampFrom(fm.created) ??
    timestampFrom(fm.date) ??
    timestampFrom(properties.created) ??
    timestampFrom(properties.date) ??
    timestampFrom(/^\d{4}-\d\d-\d\d/.exec(fileTitle(path))?.[0]) ??
    UNKNOWN_TIME;
  const updatedAt =
    timestampFrom(fm.updatedAt) ??
    timestampFrom(fm.updated) ??
    timestampFrom(fm.modified) ??
    timestampFrom(fm.lastmod) ??
    timestampFrom(properties.updated) ??
    createdAt;

  let parentId: string | null = null;
  if (isIdentifier(fm.parentId)) parentId = fm.parentId;
  else if (present('parentId')) foreign.push('parentId');
  let links: string[] = [];
  if (Array.isArray(fm.links) && fm.links.every(isIdentifier)) links = fm.links;
  else if (present('links')) foreign.push('links');

  const blocks = readBodyBlocks(body, (content) => ({ id, content, createdAt, updatedAt }));
  const thought = checkReadThought({
    id,
    title: titleFrom(fm.title) ?? titleFrom(properties.title) ?? firstHeading(body) ?? fileTitle(path),
    createdAt,
    updatedAt,
    parentId,
    tags: tagsFrom(fm.tags) ?? tagsFrom(properties.tags) ?? [],
    links,
    blocks,
  });
  return { thought, foreign };
}

/**
 * Reads a thought file found at a workspace path. A file in the thought format reads exactly as
 * `parseThought` reads it; any other note (no frontmatter, other keys, a byte order mark, times
 * with offsets, outliner properties...) reads as a thought too, its identity derived from the
 * path when it has none of its own. Throws a ThoughtParseError when the file cannot be a thought
 * (frontmatter that is not YAML or not a mapping, damaged block markers, a value no thought
 * takes); reading never changes the file.
 */
export function readThoughtFile(text: string, path: string): ThoughtFile {
  const bom = text.charCodeAt(0) === 0xfeff;
  const unmarked = bom ? text.slice(1) : text;
  const crlf = firstLineBreakIsCrlf(unmarked);
  const lf = unmarked.includes('\r\n') ? unmarked.replaceAll('\r\n', '\n') : unmarked;
  const { frontmatter, body } = splitNote(lf);

  const fm = frontmatterRecord(frontmatter);
  let extraKeys = false;
  for (const key in fm) if (!DECLARED.has(key)) extraKeys = true;

  let thought: Thought | undefined;
  let foreign: ForeignKey[] = [];
  if (frontmatter !== undefined && isIdentifier(fm.id)) {
    // The thought format: read as the format says, keys of the thought as they are.
    const blocks = readBodyBlocks(body, (content) => ({
      id: fm.id,
      content,
      createdAt: fm.createdAt ?? '',
      updatedAt: fm.updatedAt ?? '',
    }));
    // The reader's record is a fresh object of ours: it takes the blocks itself, as in parseThought
    // (what follows reads only the keys a thought declares).
    fm.blocks = blocks;
    const strict = checkThought(fm);
    if (strict.ok) thought = strict.value;
  }
  if (thought === undefined) ({ thought, foreign } = interpret(fm, body, path));

  if (!bom && !crlf && !extraKeys && foreign.length === 0) return { thought };
  return {
    thought,
    keep: { bom, crlf, frontmatter: extraKeys || foreign.length > 0 ? (frontmatter ?? '') : '', foreign },
  };
}

// --- Writing ----------------------------------------------------------------------------

/** Whether the thought's own value of a foreign key is still the default, so theirs can stay. */
function keepsForeign(key: ForeignKey, thought: Thought): boolean {
  if (key === 'id') return true;
  if (key === 'parentId') return (thought.parentId ?? null) === null;
  return (thought.links ?? []).length === 0;
}

const OUR_DEFAULT_LINE: Record<ForeignKey, (line: string) => boolean> = {
  id: (line) => line.startsWith('id: '),
  parentId: (line) => line === 'parentId: null',
  links: (line) => line === 'links: []',
};

const COMMENT_OR_BLANK = /^(?:#.*)?$/;

/**
 * The frontmatter lines of the keys to keep, two ways: as they were written, comments above
 * them included; and, should those not read back, the same keys written anew by the `yaml`
 * package.
 */
function keptKeyTexts(frontmatter: string, omitted: readonly ForeignKey[]): string[] {
  const doc = YAML.parseDocument(frontmatter, { version: '1.2', schema: 'core', uniqueKeys: true });
  if (doc.errors.length > 0 || !isMap(doc.contents)) return [];
  const map = doc.contents;
  const kept = (pair: Pair) => {
    const key = isScalar(pair.key) ? pair.key.value : pair.key;
    return typeof key !== 'string' || !DECLARED.has(key) || (omitted as readonly string[]).includes(key);
  };
  if (!map.items.some(kept)) return [''];
  const texts: string[] = [];

  const starts = map.items.map(
    (pair) => (pair.key as { range?: [number, number, number] } | null)?.range?.[0],
  );
  const atLineStart = (at: number | undefined) =>
    at !== undefined && (at === 0 || frontmatter[at - 1] === '\n');
  if (!map.flow && starts.every(atLineStart)) {
    const bounds = (starts as number[]).map((start, i) => {
      if (i === 0) return 0;
      // Comment lines and blank lines right above a key go with that key.
      let at = start;
      for (;;) {
        const above = frontmatter.lastIndexOf('\n', at - 2) + 1;
        if (at === 0 || above <= (starts[i - 1] as number)) break;
        if (!COMMENT_OR_BLANK.test(frontmatter.slice(above, at - 1))) break;
        at = above;
      }
      return at;
    });
    const spans = bounds.map((from, i) => {
      const span = frontmatter.slice(from, bounds[i + 1] ?? frontmatter.length);
      return span.endsWith('\n') ? span : `${span}\n`;
    });
    texts.push(spans.filter((_, i) => kept(map.items[i] as Pair)).join(''));
  }
  const copy = doc.clone();
  const copied = copy.contents as typeof map;
  copied.items = copied.items.filter((pair) => kept(pair as Pair));
  copied.flow = false;
  texts.push(copy.toString({ lineWidth: 0 }));
  return texts;
}

function readsAs(text: string, path: string, canonical: string): boolean {
  try {
    return serializeThought(readThoughtFile(text, path).thought) === canonical;
  } catch {
    return false;
  }
}

/**
 * The file text of a changed thought for the file it was read from: the thought format, with
 * the keys the thought does not declare written back after its own keys as they were, and the
 * file's byte order mark and line breaks kept. Should the kept keys not read back (a document
 * whose keys are indented, an anchor that points into a rewritten key...), they are written anew;
 * failing that, the thought is written as it would be for a new file. Throws the validation
 * failure of a thought that breaks a rule.
 */
export function writeThoughtFile(thought: Thought, keep: FileKeep | undefined, path: string): string {
  const canonical = serializeThought(thought);
  if (keep === undefined) return canonical;
  let text = canonical;
  if (keep.frontmatter !== '') {
    const omitted = keep.foreign.filter((key) => keepsForeign(key, thought));
    const close = canonical.indexOf('\n---\n');
    const ours = canonical
      .slice(4, close)
      .split('\n')
      .filter((line) => !omitted.some((key) => OUR_DEFAULT_LINE[key](line)))
      .map((line) => `${line}\n`)
      .join('');
    const rest = canonical.slice(close + 1);
    const written = keptKeyTexts(keep.frontmatter, omitted)
      .map((kept) => `---\n${ours}${kept}${rest}`)
      .find((candidate) => readsAs(candidate, path, canonical));
    if (written !== undefined) text = written;
  }
  if (keep.crlf) text = text.replaceAll('\n', '\r\n');
  return keep.bom ? `\ufeff${text}` : text;
}
