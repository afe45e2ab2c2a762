// One link index per list of thoughts. The store replaces the list on every change, so the list's
// identity says when an index is stale; views that ask about the same list share one index, and
// the index of a new list is derived from the last one made, which differs in a thought or two.
import { createLinkIndex, type LinkIndex } from '../../model/linksIndex';
import type { Thought } from '../../model/records';

const indexes = new WeakMap<readonly Thought[], LinkIndex>();
let latest: LinkIndex | undefined;

export function linkIndexFor(thoughts: readonly Thought[]): LinkIndex {
  let index = indexes.get(thoughts);
  if (!index) {
    index = createLinkIndex(thoughts, latest);
    indexes.set(thoughts, index);
    latest = index;
  }
  return index;
}
