// Sidebar slot: the search box above either the thoughts grouped by recency or the search results.
import type { VirtualItem } from '@tanstack/react-virtual';
import { useDeferredValue, useEffect, useMemo, useState } from 'react';
import { IncrementalSearch, prepareSearchTexts } from '../../model/search';
import { useAppStore } from '../store';
import { useTranslator } from '../useTranslator';
import type { Thought } from '../../model/records';
import { ThoughtGrouping, type ThoughtGroup } from './thoughtGroups';
import { SearchResults } from './SearchResults';
import { ThoughtRow } from './ThoughtRow';
import { useSidebarRows } from './useSidebarRows';
import './thoughtList.css';

type ListItem = { kind: 'heading'; group: ThoughtGroup } | { kind: 'row'; thought: Thought };

// Estimated heights in pixels; rendered rows report their real ones.
const ROW_HEIGHT = 35;
const HEADING_HEIGHT = 30;

function GroupedThoughts() {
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
      for (const thought of group.thoughts) flat.push({ kind: 'row', thought });
    }
    return flat;
  }, [groups]);
  const { attachList, visible, paddingTop, paddingBottom, measure } = useSidebarRows(
    items.length,
    (index) => (items[index]?.kind === 'heading' ? HEADING_HEIGHT : ROW_HEIGHT),
    (index) => {
      const item = items[index]!;
      return item.kind === 'heading' ? `group:${item.group.name}` : item.thought.id;
    },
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
  // The rows in view, in sections of their groups, as an unvirtualised list would show them.
  const sections: { group: ThoughtGroup; heading: VirtualItem | null; rows: VirtualItem[] }[] = [];
  for (const virtual of visible) {
    const item = items[virtual.index]!;
    if (item.kind === 'heading') {
      sections.push({ group: item.group, heading: virtual, rows: [] });
      continue;
    }
    if (sections.length === 0) {
      const group = groups.find((candidate) => candidate.thoughts.includes(item.thought))!;
      sections.push({ group, heading: null, rows: [] });
    }
    sections[sections.length - 1]!.rows.push(virtual);
  }
  return (
    <div ref={attachList} style={{ paddingTop, paddingBottom }}>
      {sections.map(({ group, heading, rows: shown }) => (
        <section key={group.name} className="thought-group" aria-label={t(group.name)}>
          {heading && (
            <div data-index={heading.index} ref={measure} className="thought-group-head">
              <h3 className="thought-group-heading">{t(group.name)}</h3>
            </div>
          )}
          <ul className="thought-rows">
            {shown.map((virtual) => {
              const item = items[virtual.index] as { kind: 'row'; thought: Thought };
              return (
                <ThoughtRow
                  key={item.thought.id}
                  index={virtual.index}
                  measure={measure}
                  thought={item.thought}
                  selected={item.thought.id === selectedId}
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
  const [search, setSearch] = useState('');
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
