// The search results that replace the thought list while the search field holds text.
import { memo } from 'react';
import type { Thought } from '../../model/records';
import { appStore } from '../store';
import { useTranslator } from '../useTranslator';
import { searchSnippetParts } from './searchSnippet';
import { useRevealedCount } from './useRevealedCount';

const ResultRow = memo(function ResultRow({
  thought,
  search,
  tabbable,
  onChosen,
}: {
  thought: Thought;
  search: string;
  tabbable: boolean;
  onChosen: () => void;
}) {
  const snippet = searchSnippetParts(thought, search);
  return (
    <li>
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

function ResultRows({
  search,
  results,
  onChosen,
}: {
  search: string;
  results: readonly Thought[];
  onChosen: () => void;
}) {
  // A short query can match every thought of a large workspace; its first rows show at once.
  const shown = useRevealedCount(results.length);
  return (
    <ul className="thought-rows">
      {results.slice(0, shown).map((thought, index) => (
        <ResultRow
          key={thought.id}
          thought={thought}
          search={search}
          tabbable={index === 0}
          onChosen={onChosen}
        />
      ))}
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
