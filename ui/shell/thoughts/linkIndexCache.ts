// One link index per list of thoughts. The store replaces the list on every change, so the list's
// identity says when an index is stale; views that ask about the same list share one index.
import { createLinkIndex, type LinkIndex } from '../../model/linksIndex';
import type { Thought } from '../../model/records';

const indexes = new WeakMap<readonly Thought[], LinkIndex>();

export function linkIndexFor(thoughts: readonly Thought[]): LinkIndex {
  let index = indexes.get(thoughts);
  if (!index) {
    index = createLinkIndex(thoughts);
    indexes.set(thoughts, index);
  }
  return index;
}
