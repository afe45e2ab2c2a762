// How thoughts connect: title comparison, wiki links in block text, the ids a thought links to,
// backlinks, rewriting wiki links on rename, and the title rules of creating, renaming and
// following a link. Every function is pure: it reads the list of thoughts it is given and returns
// new values. Nothing stores resolved links, so a link to a title that does not exist yet starts
// to work as soon as a thought of that title appears.
import { DEFAULT_THOUGHT_TITLE, nowTimestamp } from './records';
import type { Block, Thought } from './records';
import { replaceWikiLinks, wikiLinkMatches } from './wikiLinkScan';

export const THOUGHT_NO_LONGER_EXISTS = 'Thought no longer exists';
export const TITLE_ALREADY_EXISTS = 'A Thought with that title already exists';
export const LINKED_TITLE_LENGTH = 'Linked titles must contain 1–200 characters.';

/** Any number of thoughts may carry the default title, in either language, exactly as typed. */
const TITLES_EXEMPT_FROM_UNIQUENESS: ReadonlySet<string> = new Set([DEFAULT_THOUGHT_TITLE, 'Без названия']);

const LINKED_TITLE_MAX = 200;

/** The comparison form of a title (and of search text): trimmed, then lower-cased by locale rules. */
export function normalizeTitle(text: string): string {
  return text.trim().toLocaleLowerCase();
}

/**
 * The text with every code region removed and the text around it joined. At each position a
 * fence of three backticks, then one of three tildes, then an inline span of one backtick is tried,
 * each running to the next occurrence of its own delimiter. An opener without a closer is not a
 * region, so an unclosed fence of backticks degrades into inline spans.
 */
export function stripCode(text: string): string {
  // Fast path: most blocks hold no code at all.
  if (!text.includes('`') && !text.includes('~~~')) return text;
  let out = '';
  let plainStart = 0;
  let i = 0;
  while (i < text.length) {
    const end = codeRegionEnd(text, i);
    if (end < 0) {
      i += 1;
      continue;
    }
    out += text.slice(plainStart, i);
    i = end;
    plainStart = end;
  }
  return out + text.slice(plainStart);
}

/** The end (exclusive) of the code region that starts at `i`, or -1 when none starts there. */
function codeRegionEnd(text: string, i: number): number {
  const ch = text[i];
  if (ch === '`') {
    if (text.startsWith('```', i)) {
      const close = text.indexOf('```', i + 3);
      if (close >= 0) return close + 3;
    }
    const close = text.indexOf('`', i + 1);
    return close >= 0 ? close + 1 : -1;
  }
  if (ch === '~' && text.startsWith('~~~', i)) {
    const close = text.indexOf('~~~', i + 3);
    return close >= 0 ? close + 3 : -1;
  }
  return -1;
}

/**
 * The distinct wiki-link titles outside code, trimmed, in order of first appearance. Titles that
 * differ only in case are both kept; they resolve to the same thoughts.
 */
export function extractWikiLinks(text: string): string[] {
  const visible = stripCode(text);
  if (!visible.includes('[[')) return [];
  const titles: string[] = [];
  const seen = new Set<string>();
  for (const match of wikiLinkMatches(visible)) {
    const title = match.title.trim();
    if (title === '' || seen.has(title)) continue;
    seen.add(title);
    titles.push(title);
  }
  return titles;
}

interface CachedLinks {
  content: string;
  titles: readonly string[];
  forms: readonly string[];
}

// Blocks are immutable values, so their links are worth keeping between calls; the content is kept
// beside them so that a block changed in place anyway is read afresh.
const linksByBlock = new WeakMap<Block, CachedLinks>();
// The answer for a block without a wiki link; its content is never compared, as it is not remembered.
const NO_LINKS: CachedLinks = Object.freeze({
  content: '',
  titles: Object.freeze([]),
  forms: Object.freeze([]),
});

function cachedLinks(block: Block): CachedLinks {
  // Most blocks of a large workspace hold no wiki link: they are answered without being remembered.
  if (!block.content.includes('[[')) return NO_LINKS;
  const cached = linksByBlock.get(block);
  if (cached && cached.content === block.content) return cached;
  const titles = extractWikiLinks(block.content);
  const forms = [...new Set(titles.map(normalizeTitle))];
  const fresh = { content: block.content, titles, forms };
  linksByBlock.set(block, fresh);
  return fresh;
}

/** `extractWikiLinks` of a block's content, remembered per block. Do not modify the result. */
export function blockWikiLinks(block: Block): readonly string[] {
  return cachedLinks(block).titles;
}

interface ThoughtLinks {
  contents: string[];
  /** The distinct comparison forms of its wiki-link titles, in order of first appearance. */
  linkForms: readonly string[];
}

// One entry per thought, so resolving a whole list costs one lookup per thought. Block texts are
// compared on every hit (cheap: they are normally the very same strings).
const linksByThought = new WeakMap<Thought, ThoughtLinks>();

function isCurrent(cached: ThoughtLinks, thought: Thought): boolean {
  if (cached.contents.length !== thought.blocks.length) return false;
  for (let i = 0; i < thought.blocks.length; i += 1) {
    if (cached.contents[i] !== thought.blocks[i]!.content) return false;
  }
  return true;
}

function thoughtLinks(thought: Thought): ThoughtLinks {
  const cached = linksByThought.get(thought);
  if (cached && isCurrent(cached, thought)) return cached;
  const forms = new Set<string>();
  for (const block of thought.blocks) for (const form of cachedLinks(block).forms) forms.add(form);
  const fresh: ThoughtLinks = {
    contents: thought.blocks.map((block) => block.content),
    linkForms: [...forms],
  };
  linksByThought.set(thought, fresh);
  return fresh;
}

/**
 * The distinct comparison forms of a thought's wiki-link titles, in order of first appearance
 * across its blocks: what its wiki links resolve by. Remembered per thought; do not modify.
 */
export function thoughtLinkForms(thought: Thought): readonly string[] {
  return thoughtLinks(thought).linkForms;
}

// Kept apart from the wiki links: a title's form alone (to resolve a link to it) reads no block.
const formByThought = new WeakMap<Thought, { title: string; form: string }>();

/** `normalizeTitle` of a thought's title, remembered per thought. */
export function titleForm(thought: Thought): string {
  const cached = formByThought.get(thought);
  if (cached && cached.title === thought.title) return cached.form;
  const form = normalizeTitle(thought.title);
  formByThought.set(thought, { title: thought.title, form });
  return form;
}

/**
 * The ids a thought links to among `thoughts`: its explicit links to thoughts present in the list,
 * in order, then for every wiki link of every block every thought of that title, in list order;
 * each id once, never the thought's own.
 */
export function linkedThoughtIds(thought: Thought, thoughts: readonly Thought[]): string[] {
  const forms = thoughtLinkForms(thought);
  if (thought.links.length === 0 && forms.length === 0) return [];

  // One pass over the list finds which explicit links exist and which thoughts carry a linked title.
  const explicit = new Set(thought.links);
  const wanted = new Set(forms);
  const present = new Set<string>();
  const idsByForm = new Map<string, string[]>();
  for (const other of thoughts) {
    if (explicit.has(other.id)) present.add(other.id);
    if (wanted.size === 0) continue;
    const form = titleForm(other);
    if (!wanted.has(form)) continue;
    const ids = idsByForm.get(form);
    if (ids) ids.push(other.id);
    else idsByForm.set(form, [other.id]);
  }

  const result = new Set<string>();
  for (const id of thought.links) if (present.has(id)) result.add(id);
  for (const form of forms) for (const id of idsByForm.get(form) ?? []) result.add(id);
  result.delete(thought.id);
  return [...result];
}

/** Every other thought of the list whose linked ids contain the thought's id, in list order. */
export function backlinks(thought: Thought, thoughts: readonly Thought[]): Thought[] {
  return thoughts.filter(
    (other) => other !== thought && linkedThoughtIds(other, thoughts).includes(thought.id),
  );
}

/**
 * The list with every wiki link to the thought's current title (compared trimmed and
 * case-insensitively) rewritten to `[[newTitle]]`. Links inside code are rewritten too, so a
 * title quoted in code follows the rename. Only blocks whose text changed are new values, stamped
 * with `now`; every other block and thought is returned as it was, and no thought's own
 * `updatedAt` changes.
 */
export function renameWikiLinks(
  thoughts: readonly Thought[],
  thought: Thought,
  newTitle: string,
  now: string = nowTimestamp(),
): Thought[] {
  const oldForm = normalizeTitle(thought.title);
  // A blank title names nothing; rewriting `[[ ]]` to it would invent links.
  if (oldForm === '') return [...thoughts];
  const replacement = `[[${newTitle}]]`;
  return thoughts.map((current) => {
    let blocks: Block[] | null = null;
    current.blocks.forEach((block, index) => {
      if (!block.content.includes('[[')) return;
      const content = replaceWikiLinks(block.content, (whole, inner) =>
        normalizeTitle(inner) === oldForm ? replacement : whole,
      );
      if (content === block.content) return;
      blocks ??= [...current.blocks];
      blocks[index] = { ...block, content, updatedAt: now };
    });
    return blocks ? { ...current, blocks } : current;
  });
}

/**
 * Fails with "A Thought with that title already exists" when a thought other than `exceptId` has
 * the same title. The default titles are exempt exactly as typed.
 */
export function assertTitleAvailable(
  thoughts: readonly Thought[],
  title: string,
  exceptId: string | null = null,
): void {
  if (TITLES_EXEMPT_FROM_UNIQUENESS.has(title)) return;
  const form = normalizeTitle(title);
  if (thoughts.some((other) => other.id !== exceptId && titleForm(other) === form)) {
    throw new Error(TITLE_ALREADY_EXISTS);
  }
}

/**
 * Renames a thought: it must exist, the new title must be free among the others, wiki links
 * written with the old title in any case follow, and the thought gets the title and `now`.
 */
export function renameThought(
  thoughts: readonly Thought[],
  id: string,
  newTitle: string,
  now: string = nowTimestamp(),
): Thought[] {
  const target = thoughts.find((thought) => thought.id === id);
  if (!target) throw new Error(THOUGHT_NO_LONGER_EXISTS);
  assertTitleAvailable(thoughts, newTitle, id);
  return renameWikiLinks(thoughts, target, newTitle, now).map((thought) =>
    thought.id === id ? { ...thought, title: newTitle, updatedAt: now } : thought,
  );
}

/** What following a wiki link does: open the first thought of that title, or offer to create one. */
export type WikiLinkTarget = { kind: 'open'; thought: Thought } | { kind: 'create'; title: string };

/**
 * Resolves a followed wiki link. The title is trimmed; a blank one or one over 200 characters fails
 * with "Linked titles must contain 1–200 characters." Creating is not bound by title uniqueness.
 */
export function resolveWikiLink(thoughts: readonly Thought[], title: string): WikiLinkTarget {
  const trimmed = title.trim();
  if (trimmed.length < 1 || trimmed.length > LINKED_TITLE_MAX) throw new Error(LINKED_TITLE_LENGTH);
  const form = normalizeTitle(trimmed);
  const thought = thoughts.find((candidate) => titleForm(candidate) === form);
  return thought ? { kind: 'open', thought } : { kind: 'create', title: trimmed };
}
