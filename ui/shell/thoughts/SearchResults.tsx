// The search results that replace the thought list while the search field holds text.
import { memo } from 'react';
import type { Thought } from '../../model/records';
import { appStore } from '../store';
import { useTranslator } from '../useTranslator';
import { searchSnippet } from './searchSnippet';
import { useSidebarRows } from './useSidebarRows';

const ResultRow = memo(function ResultRow({
  thought,
  search,
  index,
  measure,
  onChosen,
}: {
  thought: Thought;
  search: string;
  index: number;
  measure: (element: Element | null) => void;
  onChosen: () => void;
}) {
  return (
    <li data-index={index} ref={measure}>
      <button
        type="button"
        className="search-result"
        data-testid="search-result"
        onClick={() => {
          appStore.getState().open(thought.id);
          onChosen();
        }}
      >
        <strong className="search-result-title">{thought.title}</strong>
        <span className="search-result-snippet">{searchSnippet(thought, search)}</span>
      </button>
    </li>
  );
});

// Estimated height of a result in pixels (title and two lines of snippet); rendered ones are measured.
const RESULT_HEIGHT = 62;

function ResultRows({
  search,
  results,
  onChosen,
}: {
  search: string;
  results: readonly Thought[];
  onChosen: () => void;
}) {
  // A short query can match every thought of a large workspace: only the results in view render.
  const { attachList, visible, paddingTop, paddingBottom, measure } = useSidebarRows(
    results.length,
    () => RESULT_HEIGHT,
    (index) => results[index]!.id,
  );
  return (
    <ul ref={attachList} className="thought-rows" style={{ paddingTop, paddingBottom }}>
      {visible.map((virtual) => {
        const thought = results[virtual.index]!;
        return (
          <ResultRow
            key={thought.id}
            thought={thought}
            search={search}
            index={virtual.index}
            measure={measure}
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
  onChosen,
}: {
  search: string;
  results: readonly Thought[];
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
        // Keyed by the query: a new query starts again from its first rows.
        <ResultRows key={search} search={search} results={results} onChosen={onChosen} />
      )}
    </section>
  );
}
