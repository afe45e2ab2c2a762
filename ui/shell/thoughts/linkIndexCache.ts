// One link index per list of thoughts. The store replaces the list on every change, so the list's
// identity says when an index is stale; views that ask about the same list share one index, and
// the index of a new list is derived from the last one made, which differs in a thought or two.
import { useEffect, useState } from 'react';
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

/**
 * The list's index for views that show backlinks, or null for one task while they cannot be
 * answered without reading every thought's wiki links (a good part of a second in a large
 * workspace): the window is painted first, and the view is drawn again with the index.
 */
export function useBacklinkIndex(thoughts: readonly Thought[]): LinkIndex | null {
  const index = linkIndexFor(thoughts);
  const [waited, setWaited] = useState<LinkIndex | null>(null);
  const later = waited !== index && !index.backlinksReady();
  useEffect(() => {
    if (!later) return;
    const timer = setTimeout(() => setWaited(index));
    return () => clearTimeout(timer);
  }, [later, index]);
  return later ? null : index;
}
