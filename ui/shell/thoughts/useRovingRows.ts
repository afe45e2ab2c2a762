// The sidebar's lists are one tab stop over virtualised rows. Rows out of view are not in the
// document, so the row that holds the tab stop lives in state, by id; the list keeps that row
// rendered (see useSidebarRows' `keep`), and a move to a row not rendered yet focuses it once the
// list has drawn it.
import {
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type RefObject,
} from 'react';
import { controlAfterKey, rowAfterKey, rowAfterRemoval } from './listKeyboard';

export interface RovingRows {
  /** The row reached with Tab: the one focused last, else the preferred one, else the first. */
  tabStop: string | null;
  /** Makes row `id` the tab stop and focuses it, at once or as soon as it is rendered. */
  focusRow: (id: string) => void;
  /** The row that takes the focus once row `id` is gone: the next one, else the one before. */
  neighbourOf: (id: string) => string | null;
  onFocus: (event: FocusEvent<HTMLElement>) => void;
  /** The list's keys; answers the row a key moved to, so the list can scroll it into view. */
  onKeyDown: (event: KeyboardEvent<HTMLElement>) => string | null;
}

function rowTitle(list: HTMLElement | null, id: string): HTMLElement | null {
  return list?.querySelector<HTMLElement>(`[data-row-title="${CSS.escape(id)}"]`) ?? null;
}

function rowIdOf(element: HTMLElement): string | null {
  return element.closest('li')?.querySelector<HTMLElement>('[data-row-title]')?.dataset.rowTitle ?? null;
}

export function useRovingRows(
  rowIds: readonly string[],
  preferredId: string | null,
  list: RefObject<HTMLElement | null>,
  /** A new value starts the list afresh: the tab stop goes back to the preferred or first row. */
  generation: unknown = null,
): RovingRows {
  const [activeId, setActiveId] = useState<string | null>(null);
  const [seenGeneration, setSeenGeneration] = useState(generation);
  if (seenGeneration !== generation) {
    setSeenGeneration(generation);
    setActiveId(null);
  }
  // A row asked for focus before it was rendered; the tick re-renders even when it was active.
  const pending = useRef<string | null>(null);
  const [, setTick] = useState(0);
  // Looked up by scanning: a save makes a new list, and a map of thousands of ids built for every
  // save would cost more than the few scans a key press needs.
  const current = useRef(rowIds);
  useLayoutEffect(() => {
    current.current = rowIds;
    const id = pending.current;
    if (id === null) return;
    const title = rowTitle(list.current, id);
    if (title) {
      pending.current = null;
      title.focus();
    } else if (!rowIds.includes(id)) {
      pending.current = null;
    }
  });

  const tabStop =
    [activeId, preferredId].find((id) => id !== null && rowIds.includes(id)) ?? rowIds[0] ?? null;

  const focusRow = useCallback(
    (id: string) => {
      setActiveId(id);
      const title = rowTitle(list.current, id);
      if (title) {
        pending.current = null;
        title.focus();
      } else {
        pending.current = id;
        setTick((tick) => tick + 1);
      }
    },
    [list],
  );

  const neighbourOf = useCallback((id: string) => rowAfterRemoval(current.current, id), []);

  const onFocus = useCallback((event: FocusEvent<HTMLElement>) => {
    const id = rowIdOf(event.target as HTMLElement);
    if (id !== null) setActiveId(id);
  }, []);

  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLElement>): string | null => {
      const target = event.target as HTMLElement;
      const row = target.closest('li');
      const title = row?.querySelector<HTMLElement>('[data-row-title]');
      const id = title?.dataset.rowTitle;
      if (!row || !title || id === undefined) return null;
      const ids = current.current;
      const next = rowAfterKey(event.key, Math.max(0, ids.indexOf(id)), ids.length);
      if (next !== null) {
        event.preventDefault();
        const nextId = ids[next]!;
        focusRow(nextId);
        return nextId;
      }
      const controls = [title, ...row.querySelectorAll<HTMLElement>('[data-row-action]')];
      const control = controlAfterKey(event.key, controls.indexOf(target), controls.length);
      if (control !== null) {
        event.preventDefault();
        controls[control]?.focus();
      } else if (event.key === 'F2' || event.key === 'Delete') {
        const action = row.querySelector<HTMLElement>(
          `[data-row-action="${event.key === 'F2' ? 'rename' : 'delete'}"]`,
        );
        if (action) {
          event.preventDefault();
          action.click();
        }
      }
      return null;
    },
    [focusRow],
  );

  return { tabStop, focusRow, neighbourOf, onFocus, onKeyDown };
}
