// Rows of the sidebar's long lists (thoughts, search results) are virtualised: only those within
// view, and a few beyond, are in the document, so a workspace of tens of thousands costs as little
// to draw as one of a hundred. The list scrolls with its nearest scrolling ancestor (the sidebar),
// below whatever sits above it there (the search box).
import { defaultRangeExtractor, useVirtualizer, type Range, type VirtualItem } from '@tanstack/react-virtual';
import { useCallback, useLayoutEffect, useState } from 'react';
import { keepInView, scrollingAncestor } from './reveal';

const OVERSCAN = 12;

/** A row to render, and the space to leave above it where the rows before it are not rendered. */
export interface SidebarRow extends VirtualItem {
  gap: number;
}

export interface SidebarRows {
  /** Goes on the element that holds the rows; its offset in the scrolling area is measured. */
  attachList: (element: HTMLElement | null) => void;
  /** The rows to render now, in order. */
  visible: SidebarRow[];
  /** Space above the first rendered row and below the last one, in pixels. */
  paddingTop: number;
  paddingBottom: number;
  /** Goes on every rendered row (with `data-index`), so its real height replaces the estimate. */
  measure: (element: Element | null) => void;
  /** Scrolls the least that brings row `index` into view. */
  reveal: (index: number) => void;
}

/**
 * `keep` is a row rendered wherever the list is scrolled: the list's tab stop, so that Tab can
 * reach it and the focus is not lost when it scrolls out of view.
 */
export function useSidebarRows(
  count: number,
  estimateSize: (index: number) => number,
  getItemKey: (index: number) => string,
  keep: number | null = null,
): SidebarRows {
  const [list, setList] = useState<HTMLElement | null>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const [margin, setMargin] = useState(0);
  const attachList = useCallback((element: HTMLElement | null) => setList(element), []);

  useLayoutEffect(() => {
    const found = scrollingAncestor(list);
    setScroller(found);
    if (!list || !found) return;
    // The search box above the list can change height (a clear button, another language).
    const update = () =>
      setMargin(list.getBoundingClientRect().top - found.getBoundingClientRect().top + found.scrollTop);
    update();
    const observer = new ResizeObserver(update);
    observer.observe(found);
    if (list.parentElement) observer.observe(list.parentElement);
    return () => observer.disconnect();
  }, [list]);

  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      if (keep === null || keep >= count || indexes.includes(keep)) return indexes;
      return keep < (indexes[0] ?? 0) ? [keep, ...indexes] : [...indexes, keep];
    },
    [keep, count],
  );

  // The virtualizer is not memoised by the compiler; this hook returns plain values it reads anew.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scroller,
    estimateSize,
    getItemKey,
    overscan: OVERSCAN,
    scrollMargin: margin,
    rangeExtractor,
    // Before the first measurement, assume a tall window so the first paint already has rows.
    initialRect: { width: 300, height: typeof window === 'undefined' ? 800 : window.innerHeight },
  });

  const items = virtualizer.getVirtualItems();
  const visible: SidebarRow[] = [];
  for (const [at, item] of items.entries()) {
    const before = items[at - 1];
    visible.push({ ...item, gap: before && before.index !== item.index - 1 ? item.start - before.end : 0 });
  }
  const first = items[0];
  const last = items[items.length - 1];
  const paddingTop = first ? first.start - margin : 0;
  const paddingBottom = last ? virtualizer.getTotalSize() - (last.end - margin) : 0;
  return {
    attachList,
    visible,
    paddingTop: Math.max(0, paddingTop),
    paddingBottom: Math.max(0, paddingBottom),
    measure: virtualizer.measureElement,
    reveal: (index) => {
      virtualizer.scrollToIndex(index, { align: 'auto' });
      keepInView(() => list?.querySelector(`[data-index="${index}"]`) ?? null);
    },
  };
}
