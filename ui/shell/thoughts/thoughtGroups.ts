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
