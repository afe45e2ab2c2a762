// An index over one list of thoughts that answers `linkedThoughtIds` and backlinks without
// rescanning the list for every wiki link. Its answers are exactly those of the plain functions in
// links.ts; it exists because backlinks of every thought are otherwise quadratic in the list size.
// An index answers for the list it was made for. Every save makes a new list that differs from the
// last in a thought or two, so a new index can be derived from the previous one: it takes over the
// previous one's tables and brings them up to date for the thoughts that changed (records are
// immutable, so identity says what changed). Tables are built when first asked for, so an index
// costs nothing until a view asks, and the wiki links of every thought are read only for backlinks.
import { thoughtLinkForms, titleForm } from './links';
import type { Thought } from './records';

export interface LinkIndex {
  /** The same ids as `linkedThoughtIds(thought, thoughts)` for the indexed list. */
  linkedIds(thought: Thought): readonly string[];
  /** The same thoughts as `backlinks(thought, thoughts)` for the indexed list. */
  backlinks(thought: Thought): readonly Thought[];
  /** Whether a thought of the list has a title of this comparison form (`normalizeTitle`). */
  hasTitle(form: string): boolean;
  /**
   * Whether backlinks come from tables already made, here or in the index this one follows,
   * rather than from reading the wiki links of every thought of the list.
   */
  backlinksReady(): boolean;
}

const NO_IDS: readonly string[] = Object.freeze([]);
const NO_THOUGHTS: readonly Thought[] = Object.freeze([]);

/** The ids once each, in order of first appearance, without `own`. */
function distinctWithout(ids: string[], own: string): readonly string[] {
  if (ids.length === 0) return NO_IDS;
  // Most thoughts link to a handful of others, where scanning a short list beats building a set.
  if (ids.length > 24) {
    const set = new Set(ids);
    set.delete(own);
    return [...set];
  }
  const result: string[] = [];
  for (const id of ids) if (id !== own && !result.includes(id)) result.push(id);
  return result;
}

/**
 * Who links where, for one list: which thoughts carry each id and each title form, and (once
 * backlinks are asked for) which thoughts name each id in their links and each title form in their
 * wiki links.
 */
interface Tables {
  byId: Map<string, Thought[]>;
  byTitle: Map<string, Thought[]>;
  // Reading every block's wiki links is most of an index's cost, and only backlinks need it: a
  // view that resolves the open thought's links does not wait for it.
  sources: Sources | null;
}

interface Sources {
  byId: Map<string, Set<Thought>>;
  byForm: Map<string, Set<Thought>>;
}

/** A list differing from the last in more positions than this is indexed afresh. */
const DERIVE_LIMIT = 64;

function addTo<T>(map: Map<string, T[]>, key: string, value: T): void {
  const values = map.get(key);
  if (values) values.push(value);
  else map.set(key, [value]);
}

function removeFrom<T>(map: Map<string, T[]>, key: string, value: T): void {
  const values = map.get(key);
  const at = values?.indexOf(value) ?? -1;
  if (at < 0) return;
  if (values!.length === 1) map.delete(key);
  else values!.splice(at, 1);
}

function addSource(map: Map<string, Set<Thought>>, key: string, source: Thought): void {
  const sources = map.get(key);
  if (sources) sources.add(source);
  else map.set(key, new Set([source]));
}

function removeSource(map: Map<string, Set<Thought>>, key: string, source: Thought): void {
  const sources = map.get(key);
  if (!sources) return;
  sources.delete(source);
  if (sources.size === 0) map.delete(key);
}

function enter(tables: Tables, thought: Thought): void {
  addTo(tables.byId, thought.id, thought);
  addTo(tables.byTitle, titleForm(thought), thought);
  if (tables.sources) enterSources(tables.sources, thought);
}

function enterSources(sources: Sources, thought: Thought): void {
  for (const id of thought.links) addSource(sources.byId, id, thought);
  for (const form of thoughtLinkForms(thought)) addSource(sources.byForm, form, thought);
}

function leave(tables: Tables, thought: Thought): void {
  removeFrom(tables.byId, thought.id, thought);
  removeFrom(tables.byTitle, titleForm(thought), thought);
  if (tables.sources) leaveSources(tables.sources, thought);
}

function leaveSources(sources: Sources, thought: Thought): void {
  for (const id of thought.links) removeSource(sources.byId, id, thought);
  for (const form of thoughtLinkForms(thought)) removeSource(sources.byForm, form, thought);
}

function buildTables(thoughts: readonly Thought[]): Tables {
  const tables: Tables = { byId: new Map(), byTitle: new Map(), sources: null };
  for (const thought of thoughts) enter(tables, thought);
  return tables;
}

function buildSources(thoughts: readonly Thought[]): Sources {
  const sources: Sources = { byId: new Map(), byForm: new Map() };
  for (const thought of thoughts) enterSources(sources, thought);
  return sources;
}

/** The thoughts of `before` not in `after`, and those of `after` not in `before`; null for a new list. */
function changes(
  before: readonly Thought[],
  after: readonly Thought[],
): { left: Thought[]; entered: Thought[] } | null {
  const left: Thought[] = [];
  const entered: Thought[] = [];
  if (before.length === after.length) {
    for (let i = 0; i < after.length; i += 1) {
      if (before[i] === after[i]) continue;
      left.push(before[i]!);
      entered.push(after[i]!);
      if (entered.length > DERIVE_LIMIT) return null;
    }
    return { left, entered };
  }
  if (Math.abs(before.length - after.length) > DERIVE_LIMIT) return null;
  const kept = new Set(after);
  for (const thought of before) if (!kept.has(thought)) left.push(thought);
  const had = new Set(before);
  for (const thought of after) if (!had.has(thought)) entered.push(thought);
  // The thoughts in both lists must keep their order, or those sharing a title would be out of it.
  for (let i = 0, j = 0; ; i += 1, j += 1) {
    while (i < before.length && !kept.has(before[i]!)) i += 1;
    while (j < after.length && !had.has(after[j]!)) j += 1;
    if (i >= before.length || j >= after.length) break;
    if (before[i] !== after[j]) return null;
  }
  return left.length + entered.length > 2 * DERIVE_LIMIT ? null : { left, entered };
}

interface IndexWithTables extends LinkIndex {
  /** Hands this index's tables over to a newer index, leaving this one to rebuild its own if asked. */
  takeTables(): { thoughts: readonly Thought[]; tables: Tables } | null;
}

/**
 * The index for `thoughts`; given the index of an earlier list, it takes that index's tables and
 * updates them for the thoughts that changed, instead of reading every thought again.
 */
export function createLinkIndex(thoughts: readonly Thought[], previous?: LinkIndex): LinkIndex {
  let tables: Tables | null = null;
  // Taken at once, so that a run of lists nobody asked about never holds on to older ones.
  let inherited = previous && 'takeTables' in previous ? (previous as IndexWithTables).takeTables() : null;

  function current(): Tables {
    if (tables) return tables;
    const taken = inherited;
    inherited = null;
    const changed = taken ? changes(taken.thoughts, thoughts) : null;
    if (taken && changed) {
      // Those that left first: a thought that only moved leaves and enters again.
      for (const thought of changed.left) leave(taken.tables, thought);
      for (const thought of changed.entered) enter(taken.tables, thought);
      for (const thought of changed.entered) {
        const same = taken.tables.byTitle.get(titleForm(thought));
        if (same && same.length > 1) inListOrder(same);
      }
      tables = taken.tables;
    } else {
      tables = buildTables(thoughts);
    }
    return tables;
  }

  // Where each thought stands in the list, made only when answers need sorting.
  let positions: Map<Thought, number> | null = null;
  function position(thought: Thought): number {
    if (!positions) {
      positions = new Map();
      thoughts.forEach((one, i) => positions!.has(one) || positions!.set(one, i));
    }
    return positions.get(thought) ?? -1;
  }
  /** Sorts thoughts of the list into list order; a few are found without mapping the whole list. */
  function inListOrder(list: Thought[]): Thought[] {
    if (list.length <= 16 && !positions) {
      const at = new Map(list.map((one) => [one, thoughts.indexOf(one)]));
      return list.sort((a, b) => at.get(a)! - at.get(b)!);
    }
    return list.sort((a, b) => position(a) - position(b));
  }

  const linkedByThought = new Map<Thought, readonly string[]>();
  const backlinksByThought = new Map<Thought, readonly Thought[]>();

  function linkedIds(thought: Thought): readonly string[] {
    const cached = linkedByThought.get(thought);
    if (cached) return cached;
    const { byId, byTitle } = current();
    const candidates: string[] = [];
    for (const id of thought.links) if (byId.has(id)) candidates.push(id);
    for (const form of thoughtLinkForms(thought)) {
      const holders = byTitle.get(form);
      if (holders) for (const holder of holders) candidates.push(holder.id);
    }
    const ids = distinctWithout(candidates, thought.id);
    linkedByThought.set(thought, ids);
    return ids;
  }

  // A source links here by an explicit link when a thought of this id is in the list, or by a wiki
  // link to the title of any thought of this id in the list (ids are not guaranteed unique).
  function backlinks(thought: Thought): readonly Thought[] {
    const cached = backlinksByThought.get(thought);
    if (cached) return cached;
    const tables = current();
    const linking = (tables.sources ??= buildSources(thoughts));
    const id = thought.id;
    const holders = tables.byId.get(id);
    const found = new Set<Thought>();
    if (holders) {
      for (const source of linking.byId.get(id) ?? []) found.add(source);
      for (const holder of holders) {
        for (const source of linking.byForm.get(titleForm(holder)) ?? []) found.add(source);
      }
    }
    found.delete(thought);
    const sources = [...found].filter((source) => source.id !== id);
    const result = sources.length === 0 ? NO_THOUGHTS : inListOrder(sources);
    backlinksByThought.set(thought, result);
    return result;
  }

  const index: IndexWithTables = {
    linkedIds,
    backlinks,
    hasTitle: (form) => current().byTitle.has(form),
    backlinksReady: () => (tables ?? inherited?.tables)?.sources != null,
    takeTables() {
      const taken = tables ? { thoughts, tables } : inherited;
      // Answers already given stay valid; later questions here rebuild from the list itself.
      tables = null;
      inherited = null;
      return taken;
    },
  };
  return index;
}
