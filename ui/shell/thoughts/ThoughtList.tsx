// Sidebar slot: the search box above either the thoughts grouped by recency or the search results.
// The rows are one tab stop: arrow keys, Home and End move between them, Left and Right between a
// row's title and its actions, F2 renames and Delete deletes; after a deletion the focus moves to
// the next row.
import { useCallback, useDeferredValue, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { searchThoughts } from '../../model/search';
import type { Thought } from '../../model/records';
import { appStore, useAppStore, workspaceCommands } from '../store';
import { usePair, useTranslator } from '../useTranslator';
import { controlAfterKey, rowAfterKey, rowAfterRemoval } from './listKeyboard';
import { firstOfGroups, groupThoughts } from './thoughtGroups';
import { SearchResults } from './SearchResults';
import { ThoughtRow } from './ThoughtRow';
import { useRevealedCount } from './useRevealedCount';
import './thoughtList.css';

function rowTitles(container: HTMLElement | null): HTMLElement[] {
  return container ? [...container.querySelectorAll<HTMLElement>('[data-row-title]')] : [];
}

/** The list's keys, handled once for all rows. */
export function moveInList(event: KeyboardEvent<HTMLElement>, container: HTMLElement | null): void {
  const target = event.target as HTMLElement;
  const row = target.closest('li');
  const titles = rowTitles(container);
  const title = row?.querySelector<HTMLElement>('[data-row-title]');
  if (!row || !title) return;
  const next = rowAfterKey(event.key, titles.indexOf(title), titles.length);
  if (next !== null) {
    event.preventDefault();
    titles[next]?.focus();
    titles[next]?.scrollIntoView({ block: 'nearest' });
    return;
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
}

/** Deletes through the confirmation; once gone, the row after it (or before) takes the focus. */
function deleteFromList(thought: Thought, list: HTMLElement | null, search: HTMLElement | null): void {
  const ids = rowTitles(list).map((title) => title.dataset.rowTitle ?? '');
  const neighbour = rowAfterRemoval(ids, thought.id);
  const deletion = workspaceCommands.deleteThoughtWithConfirm(thought).then(() => {
    if (appStore.getState().thoughts.some((candidate) => candidate.id === thought.id)) return;
    const next = neighbour ? list?.querySelector<HTMLElement>(`[data-row-title="${neighbour}"]`) : null;
    (next ?? search)?.focus();
  });
  workspaceCommands.reportFailure(deletion);
}

function GroupedThoughts({ onDelete, hintId }: { onDelete: (thought: Thought) => void; hintId: string }) {
  const { t } = useTranslator();
  const thoughts = useAppStore((state) => state.thoughts);
  // Only the id of the selected row matters here, so a selection elsewhere redraws two rows.
  const selectedId = useAppStore((state) => (state.view === 'thoughts' ? state.selected : null));
  const [focusedId, setFocusedId] = useState<string | null>(null);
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
  // The tab stop: the row focused last, else the open thought's, else the first row.
  const shownIds = shown.flatMap((group) => group.thoughts.map((thought) => thought.id));
  const tabStop =
    [focusedId, selectedId].find((id) => id !== null && shownIds.includes(id)) ?? shownIds[0] ?? null;
  return (
    <div
      onFocus={(event) => {
        const id = (event.target as HTMLElement).closest('li')?.querySelector<HTMLElement>('[data-row-title]')
          ?.dataset.rowTitle;
        if (id) setFocusedId(id);
      }}
    >
      {shown.map((group) => (
        <section key={group.name} className="thought-group" aria-label={t(group.name)}>
          <h3 className="thought-group-heading">{t(group.name)}</h3>
          <ul className="thought-rows">
            {group.thoughts.map((thought) => (
              <ThoughtRow
                key={thought.id}
                thought={thought}
                selected={thought.id === selectedId}
                tabbable={thought.id === tabStop}
                describedBy={hintId}
                onDelete={onDelete}
              />
            ))}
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
  // Stable, so a row re-renders only for its own changes.
  const onDelete = useCallback(
    (thought: Thought) => deleteFromList(thought, list.current, field.current),
    [],
  );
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
              rowTitles(list.current)[0]?.focus();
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
      <div ref={list} className="thought-list-rows" onKeyDown={(event) => moveInList(event, list.current)}>
        {/* Switches with the deferred text, so the first key never flashes an empty result list. */}
        {deferredSearch === '' ? (
          <GroupedThoughts onDelete={onDelete} hintId={hintId} />
        ) : (
          <SearchResults search={deferredSearch} results={results} onChosen={() => setSearch('')} />
        )}
      </div>
    </div>
  );
}
