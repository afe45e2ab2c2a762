// The search results that replace the thought list while the search field holds text. Like the
// thought list they are one tab stop, moved through with the arrow keys.
import { memo, useImperativeHandle, useLayoutEffect, useMemo, useRef, type Ref, type RefObject } from 'react';
import type { Thought } from '../../model/records';
import { appStore } from '../store';
import { useTranslator } from '../useTranslator';
import { searchSnippetParts } from './searchSnippet';
import { useRovingRows } from './useRovingRows';
import { useSidebarRows } from './useSidebarRows';

/** What the search field asks of the list below it. */
export interface ListKeys {
  /** ArrowDown in the search field: the first row takes the focus. */
  focusFirst: () => void;
}

const ResultRow = memo(function ResultRow({
  thought,
  search,
  tabbable,
  index,
  measure,
  gap,
  onChosen,
}: {
  thought: Thought;
  search: string;
  tabbable: boolean;
  index: number;
  measure: (element: Element | null) => void;
  gap: number;
  onChosen: () => void;
}) {
  const snippet = searchSnippetParts(thought, search);
  return (
    <li data-index={index} ref={measure} style={gap ? { marginTop: gap } : undefined}>
      <button
        type="button"
        className="search-result"
        data-testid="search-result"
        data-row-title={thought.id}
        tabIndex={tabbable ? 0 : -1}
        onClick={() => {
          appStore.getState().open(thought.id);
          onChosen();
        }}
      >
        <strong className="search-result-title">{thought.title}</strong>
        <span className="search-result-snippet" data-testid="search-snippet">
          {snippet.before}
          {snippet.match !== '' && <mark>{snippet.match}</mark>}
          {snippet.after}
        </span>
      </button>
    </li>
  );
});

// Estimated height of a result in pixels (title and two lines of snippet); rendered ones are measured.
const RESULT_HEIGHT = 62;

function ResultRows({
  search,
  results,
  container,
  keys,
  onChosen,
}: {
  search: string;
  results: readonly Thought[];
  container: RefObject<HTMLElement | null>;
  keys: Ref<ListKeys>;
  onChosen: () => void;
}) {
  const rowIds = useMemo(() => results.map((thought) => thought.id), [results]);
  // A new query starts again from its first row. The list itself stays: mounting a new one for
  // every key cost several renders over thousands of results while the person typed.
  const roving = useRovingRows(rowIds, null, container, search);
  const keep = roving.tabStop === null ? -1 : rowIds.indexOf(roving.tabStop);
  // A short query can match every thought of a large workspace: only the results in view render.
  const { attachList, visible, paddingTop, paddingBottom, measure, reveal } = useSidebarRows(
    results.length,
    () => RESULT_HEIGHT,
    (index) => results[index]!.id,
    keep >= 0 ? keep : null,
  );
  const shownQuery = useRef(search);
  useLayoutEffect(() => {
    if (shownQuery.current === search) return;
    shownQuery.current = search;
    reveal(0);
  }, [search, reveal]);
  useImperativeHandle(keys, () => ({
    focusFirst: () => {
      if (rowIds[0] === undefined) return;
      roving.focusRow(rowIds[0]);
      reveal(0);
    },
  }));
  return (
    <ul
      ref={attachList}
      className="thought-rows"
      style={{ paddingTop, paddingBottom }}
      onFocus={roving.onFocus}
      onKeyDown={(event) => {
        const moved = roving.onKeyDown(event);
        if (moved !== null) reveal(rowIds.indexOf(moved));
      }}
    >
      {visible.map((virtual) => {
        const thought = results[virtual.index]!;
        return (
          <ResultRow
            key={thought.id}
            thought={thought}
            search={search}
            tabbable={thought.id === roving.tabStop}
            index={virtual.index}
            measure={measure}
            gap={virtual.gap}
            onChosen={onChosen}
          />
        );
      })}
    </ul>
  );
}

export function SearchResults({
  search,
  results,
  container,
  keys,
  onChosen,
}: {
  search: string;
  results: readonly Thought[];
  container: RefObject<HTMLElement | null>;
  keys: Ref<ListKeys>;
  onChosen: () => void;
}) {
  const { t } = useTranslator();
  return (
    <section
      className="search-results"
      data-testid="search-results"
      data-query={search}
      aria-label={t('SEARCH RESULTS')}
    >
      <h3 className="thought-group-heading">{t('SEARCH RESULTS')}</h3>
      {results.length === 0 ? (
        <p className="muted search-empty">{t('No thoughts found.')}</p>
      ) : (
        <ResultRows search={search} results={results} container={container} keys={keys} onChosen={onChosen} />
      )}
    </section>
  );
}
