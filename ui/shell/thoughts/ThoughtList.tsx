// Sidebar slot: the search box above either the thoughts grouped by recency or the search results.
// The rows are one tab stop: arrow keys, Home and End move between them, Left and Right between a
// row's title and its actions, F2 renames and Delete deletes; after a deletion the focus moves to
// the next row. Both lists are virtualised, so the keys move a row index kept in state and the
// list scrolls to that row before it takes the focus.
import {
  useCallback,
  useDeferredValue,
  useEffect,
  useId,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
  type Ref,
  type RefObject,
} from 'react';
import { IncrementalSearch, prepareSearchTexts } from '../../model/search';
import type { Thought } from '../../model/records';
import { appStore, useAppStore, workspaceCommands } from '../store';
import { usePair, useTranslator } from '../useTranslator';
import { ThoughtGrouping, type ThoughtGroup } from './thoughtGroups';
import { SearchResults, type ListKeys } from './SearchResults';
import { ThoughtRow } from './ThoughtRow';
import { useRovingRows } from './useRovingRows';
import { useSidebarRows, type SidebarRow } from './useSidebarRows';
import './thoughtList.css';

type ListItem =
  { kind: 'heading'; group: ThoughtGroup } | { kind: 'row'; thought: Thought; group: ThoughtGroup };

// Estimated heights in pixels; rendered rows report their real ones.
const ROW_HEIGHT = 35;
const HEADING_HEIGHT = 30;

function GroupedThoughts({
  hintId,
  container,
  searchField,
  keys,
}: {
  hintId: string;
  /** The element around the list, where its rows are looked up to take the focus. */
  container: RefObject<HTMLElement | null>;
  /** Takes the focus when the last row is deleted. */
  searchField: RefObject<HTMLElement | null>;
  keys: Ref<ListKeys>;
}) {
  const { t } = useTranslator();
  const thoughts = useAppStore((state) => state.thoughts);
  // Only the id of the selected row matters here, so a selection elsewhere redraws two rows.
  const selectedId = useAppStore((state) => (state.view === 'thoughts' ? state.selected : null));
  // A save replaces one record: the grouping moves that row instead of sorting the workspace again.
  const [grouping] = useState(() => new ThoughtGrouping());
  const groups = useMemo(() => grouping.update(thoughts, new Date()), [grouping, thoughts]);
  const items = useMemo(() => {
    const flat: ListItem[] = [];
    for (const group of groups) {
      flat.push({ kind: 'heading', group });
      for (const thought of group.thoughts) flat.push({ kind: 'row', thought, group });
    }
    return flat;
  }, [groups]);
  const rowIds = useMemo(
    () => groups.flatMap((group) => group.thoughts.map((thought) => thought.id)),
    [groups],
  );
  const roving = useRovingRows(rowIds, selectedId, container);
  const itemIndexOf = useCallback(
    (id: string) => items.findIndex((item) => item.kind === 'row' && item.thought.id === id),
    [items],
  );
  const keep = useMemo(
    () => (roving.tabStop === null ? null : itemIndexOf(roving.tabStop)),
    [itemIndexOf, roving.tabStop],
  );
  const { attachList, visible, paddingTop, paddingBottom, measure, reveal } = useSidebarRows(
    items.length,
    (index) => (items[index]?.kind === 'heading' ? HEADING_HEIGHT : ROW_HEIGHT),
    (index) => {
      const item = items[index]!;
      return item.kind === 'heading' ? `group:${item.group.name}` : item.thought.id;
    },
    keep !== null && keep >= 0 ? keep : null,
  );
  const { focusRow, neighbourOf } = roving;
  const goTo = (id: string) => {
    focusRow(id);
    const index = itemIndexOf(id);
    if (index >= 0) reveal(index);
  };
  useImperativeHandle(keys, () => ({
    focusFirst: () => {
      if (rowIds[0] !== undefined) goTo(rowIds[0]);
    },
  }));
  // Stable, so a row re-renders only for its own changes. Once the thought is gone, the row after
  // it (or before) takes the focus.
  const onDelete = useCallback(
    (thought: Thought) => {
      const neighbour = neighbourOf(thought.id);
      const deletion = workspaceCommands.deleteThoughtWithConfirm(thought).then(() => {
        if (appStore.getState().thoughts.some((candidate) => candidate.id === thought.id)) return;
        if (neighbour !== null) focusRow(neighbour);
        else searchField.current?.focus();
      });
      workspaceCommands.reportFailure(deletion);
    },
    [neighbourOf, focusRow, searchField],
  );

  if (thoughts.length === 0) {
    return (
      <p className="thought-list-empty" data-testid="thought-list-empty">
        {t('A little room for')}
        <br />
        {t('your next big idea.')}
      </p>
    );
  }
  // The rows rendered, in sections of their groups, as an unvirtualised list would show them.
  const sections: { group: ThoughtGroup; heading: SidebarRow | null; rows: SidebarRow[] }[] = [];
  for (const virtual of visible) {
    const item = items[virtual.index]!;
    if (item.kind === 'heading') {
      sections.push({ group: item.group, heading: virtual, rows: [] });
      continue;
    }
    if (sections[sections.length - 1]?.group !== item.group) {
      sections.push({ group: item.group, heading: null, rows: [] });
    }
    sections[sections.length - 1]!.rows.push(virtual);
  }
  return (
    <div
      ref={attachList}
      style={{ paddingTop, paddingBottom }}
      onFocus={roving.onFocus}
      onKeyDown={(event) => {
        const moved = roving.onKeyDown(event);
        if (moved !== null) {
          const index = itemIndexOf(moved);
          if (index >= 0) reveal(index);
        }
      }}
    >
      {sections.map(({ group, heading, rows: shown }) => (
        <section key={group.name} className="thought-group" aria-label={t(group.name)}>
          {heading && (
            <div
              data-index={heading.index}
              ref={measure}
              className="thought-group-head"
              style={heading.gap ? { marginTop: heading.gap } : undefined}
            >
              <h3 className="thought-group-heading">{t(group.name)}</h3>
            </div>
          )}
          <ul className="thought-rows">
            {shown.map((virtual) => {
              const item = items[virtual.index] as { kind: 'row'; thought: Thought; group: ThoughtGroup };
              return (
                <ThoughtRow
                  key={item.thought.id}
                  index={virtual.index}
                  measure={measure}
                  gap={virtual.gap}
                  thought={item.thought}
                  selected={item.thought.id === selectedId}
                  tabbable={item.thought.id === roving.tabStop}
                  describedBy={hintId}
                  onDelete={onDelete}
                />
              );
            })}
          </ul>
        </section>
      ))}
    </div>
  );
}

export function ThoughtList() {
  const { t } = useTranslator();
  const pair = usePair();
  const hintId = useId();
  const [search, setSearch] = useState('');
  const list = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const keys = useRef<ListKeys>(null);
  // The field follows every key at once; the result list may lag a frame behind on a large workspace.
  const deferredSearch = useDeferredValue(search);
  const thoughts = useAppStore((state) => state.thoughts);
  // Each key narrows the last results; the search texts are prepared between tasks after a load.
  const [incremental] = useState(() => new IncrementalSearch());
  const results = useMemo(
    () => (deferredSearch === '' ? [] : incremental.search(thoughts, deferredSearch)),
    [incremental, thoughts, deferredSearch],
  );
  useEffect(() => prepareSearchTexts(thoughts), [thoughts]);

  return (
    <div className="thought-list" data-testid="thought-list">
      <div className="thought-search">
        <input
          ref={field}
          type="search"
          className="text-field thought-search-field"
          aria-label={t('Search thoughts')}
          aria-keyshortcuts="Control+K Control+F"
          placeholder={t('Search your thoughts')}
          value={search}
          data-testid="thought-search"
          data-search-field=""
          onChange={(event) => setSearch(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'ArrowDown') {
              event.preventDefault();
              keys.current?.focusFirst();
            } else if (event.key === 'Escape' && search !== '') {
              event.preventDefault();
              setSearch('');
            }
          }}
        />
        {search !== '' && (
          <button
            type="button"
            className="icon-button thought-search-clear"
            aria-label={t('Clear search')}
            title={t('Clear search')}
            onClick={() => setSearch('')}
          >
            ×
          </button>
        )}
      </div>
      <p id={hintId} hidden>
        {pair(
          'Arrow keys move between thoughts; F2 renames, Delete deletes.',
          'Стрелки переходят между мыслями; F2 переименовывает, Delete удаляет.',
        )}
      </p>
      <div ref={list} className="thought-list-rows">
        {/* Switches with the deferred text, so the first key never flashes an empty result list. */}
        {deferredSearch === '' ? (
          <GroupedThoughts hintId={hintId} container={list} searchField={field} keys={keys} />
        ) : (
          <SearchResults
            search={deferredSearch}
            results={results}
            container={list}
            keys={keys}
            onChosen={() => setSearch('')}
          />
        )}
      </div>
    </div>
  );
}
