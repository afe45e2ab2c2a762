// The thought list's grouping by recency. Days are the user's local calendar days, so the
// boundaries are local midnights, not UTC ones.
import type { Thought } from '../../model/records';

export type ThoughtGroupName = 'Today' | 'Yesterday' | 'Older';

export interface ThoughtGroup {
  /** The English heading; the view translates it. */
  name: ThoughtGroupName;
  thoughts: Thought[];
}

/** Local midnight at the start of the day `daysBack` days before the day of `now`. */
export function localMidnight(now: Date, daysBack = 0): number {
  // The Date constructor normalises day 0 and negative days into the previous month, and it
  // follows daylight-saving changes, which subtracting 24 hours would not.
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysBack).getTime();
}

function groupOf(updatedAt: string, today: number, yesterday: number): ThoughtGroupName {
  const time = Date.parse(updatedAt);
  if (time >= today) return 'Today';
  if (time >= yesterday) return 'Yesterday';
  return 'Older';
}

/**
 * The thoughts in the groups Today, Yesterday and Older (in that order), each sorted by
 * `updatedAt` descending as text; groups without thoughts are left out. Thoughts with equal
 * timestamps keep their list order.
 */
export function groupThoughts(thoughts: readonly Thought[], now: Date): ThoughtGroup[] {
  const today = localMidnight(now);
  const yesterday = localMidnight(now, 1);
  const groups: Record<ThoughtGroupName, Thought[]> = { Today: [], Yesterday: [], Older: [] };
  for (const thought of thoughts) groups[groupOf(thought.updatedAt, today, yesterday)].push(thought);
  const order: ThoughtGroupName[] = ['Today', 'Yesterday', 'Older'];
  return order
    .filter((name) => groups[name].length > 0)
    .map((name) => ({
      name,
      thoughts: groups[name].sort((a, b) =>
        a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0,
      ),
    }));
}

/** The groups holding only the first `count` thoughts across them, in order; emptied groups left out. */
export function firstOfGroups(groups: readonly ThoughtGroup[], count: number): ThoughtGroup[] {
  const shown: ThoughtGroup[] = [];
  let left = count;
  for (const group of groups) {
    if (left <= 0) break;
    const thoughts = group.thoughts.length <= left ? group.thoughts : group.thoughts.slice(0, left);
    shown.push(thoughts === group.thoughts ? group : { name: group.name, thoughts });
    left -= thoughts.length;
  }
  return shown;
}

/** At most this many replaced thoughts are moved between groups; more regroup the whole list. */
const MOST_MOVED = 64;

function compareUpdated(a: Thought, b: Thought): number {
  return a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0;
}

/**
 * `groupThoughts` for a list that changes a few thoughts at a time: a save replaces one record,
 * so the groups of the previous list are kept and only the replaced records move, instead of the
 * whole workspace being sorted again. Its answers are always those of `groupThoughts`.
 */
export class ThoughtGrouping {
  private list: readonly Thought[] = [];
  private today = Number.NaN;
  private yesterday = Number.NaN;
  private groups: Record<ThoughtGroupName, Thought[]> = { Today: [], Yesterday: [], Older: [] };
  private result: ThoughtGroup[] = [];

  update(thoughts: readonly Thought[], now: Date): ThoughtGroup[] {
    const today = localMidnight(now);
    const yesterday = localMidnight(now, 1);
    if (thoughts === this.list && today === this.today) return this.result;
    const moved = today === this.today && yesterday === this.yesterday ? this.replaced(thoughts) : null;
    if (!moved || !this.move(moved)) {
      this.today = today;
      this.yesterday = yesterday;
      const grouped: Record<ThoughtGroupName, Thought[]> = { Today: [], Yesterday: [], Older: [] };
      for (const group of groupThoughts(thoughts, now)) grouped[group.name] = group.thoughts;
      this.groups = grouped;
    }
    this.list = thoughts;
    this.result = GROUP_ORDER.filter((name) => this.groups[name].length > 0).map((name) => ({
      name,
      thoughts: this.groups[name],
    }));
    return this.result;
  }

  /** The records replaced (old, new) or added (null, new) since the last list, if only a few. */
  private replaced(thoughts: readonly Thought[]): [Thought | null, Thought][] | null {
    const before = this.list;
    if (thoughts.length < before.length) return null;
    const moved: [Thought | null, Thought][] = [];
    for (let i = 0; i < thoughts.length; i += 1) {
      const was = i < before.length ? before[i]! : null;
      if (was === thoughts[i]) continue;
      if (moved.length === MOST_MOVED) return null;
      moved.push([was, thoughts[i]!]);
    }
    return moved;
  }

  /**
   * Moves the replaced records into place. Gives up (false, nothing changed) where list order
   * would decide: when a record's timestamp equals one already in its group.
   */
  private move(moved: readonly [Thought | null, Thought][]): boolean {
    const groups = { ...this.groups };
    const copied = new Set<ThoughtGroupName>();
    const writable = (name: ThoughtGroupName) => {
      if (!copied.has(name)) {
        groups[name] = groups[name].slice();
        copied.add(name);
      }
      return groups[name];
    };
    for (const [was] of moved) {
      if (!was) continue;
      const name = groupOf(was.updatedAt, this.today, this.yesterday);
      const at = groups[name].indexOf(was);
      if (at < 0) return false;
      writable(name).splice(at, 1);
    }
    // Later records of the list come after earlier ones of the same timestamp; a tie between two
    // moved records or with a kept one needs the list order, so it regroups everything.
    for (const [, thought] of moved) {
      const name = groupOf(thought.updatedAt, this.today, this.yesterday);
      const group = writable(name);
      let low = 0;
      let high = group.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (compareUpdated(group[middle]!, thought) <= 0) low = middle + 1;
        else high = middle;
      }
      if (low > 0 && group[low - 1]!.updatedAt === thought.updatedAt) return false;
      group.splice(low, 0, thought);
    }
    this.groups = groups;
    return true;
  }
}

const GROUP_ORDER: readonly ThoughtGroupName[] = ['Today', 'Yesterday', 'Older'];
