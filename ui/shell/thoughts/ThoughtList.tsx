// Sidebar slot: the search box above either the thoughts grouped by recency or the search results.
import { useDeferredValue, useMemo, useState } from 'react';
import { searchThoughts } from '../../model/search';
import { useAppStore } from '../store';
import { useTranslator } from '../useTranslator';
import { firstOfGroups, groupThoughts } from './thoughtGroups';
import { SearchResults } from './SearchResults';
import { ThoughtRow } from './ThoughtRow';
import { useRevealedCount } from './useRevealedCount';
import './thoughtList.css';

function GroupedThoughts() {
  const { t } = useTranslator();
  const thoughts = useAppStore((state) => state.thoughts);
  // Only the id of the selected row matters here, so a selection elsewhere redraws two rows.
  const selectedId = useAppStore((state) => (state.view === 'thoughts' ? state.selected : null));
  const groups = useMemo(() => groupThoughts(thoughts, new Date()), [thoughts]);
  // Coming back from a search shows a workspace of thousands; its first rows show at once.
  const shown = firstOfGroups(groups, useRevealedCount(thoughts.length));

  if (thoughts.length === 0) {
    return (
      <p className="thought-list-empty" data-testid="thought-list-empty">
        {t('A little room for')}
        <br />
        {t('your next big idea.')}
      </p>
    );
  }
  return (
    <>
      {shown.map((group) => (
        <section key={group.name} className="thought-group" aria-label={t(group.name)}>
          <h3 className="thought-group-heading">{t(group.name)}</h3>
          <ul className="thought-rows">
            {group.thoughts.map((thought) => (
              <ThoughtRow key={thought.id} thought={thought} selected={thought.id === selectedId} />
            ))}
          </ul>
        </section>
      ))}
    </>
  );
}

export function ThoughtList() {
  const { t } = useTranslator();
  const [search, setSearch] = useState('');
  // The field follows every key at once; the result list may lag a frame behind on a large workspace.
  const deferredSearch = useDeferredValue(search);
  const thoughts = useAppStore((state) => state.thoughts);
  const results = useMemo(
    () => (deferredSearch === '' ? [] : searchThoughts(thoughts, deferredSearch)),
    [thoughts, deferredSearch],
  );

  return (
    <div className="thought-list" data-testid="thought-list">
      <div className="thought-search">
        <input
          type="search"
          className="text-field thought-search-field"
          aria-label={t('Search thoughts')}
          placeholder={t('Search your thoughts')}
          value={search}
          data-testid="thought-search"
          onChange={(event) => setSearch(event.target.value)}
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
      {/* Switches with the deferred text, so the first key never flashes an empty result list. */}
      {deferredSearch === '' ? (
        <GroupedThoughts />
      ) : (
        <SearchResults search={deferredSearch} results={results} onChosen={() => setSearch('')} />
      )}
    </div>
  );
}
