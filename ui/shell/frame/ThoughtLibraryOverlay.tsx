// The thought library of narrow windows: search, create, open, rename and delete thoughts.

import { Pencil, Trash, X } from 'lucide-react';
import { useState } from 'react';
import { filterThoughts } from '../thoughtLibrary';
import {
  appStore,
  createThoughtReported,
  deleteThoughtReported,
  renameThoughtReported,
  useAppStore,
} from '../store';
import { useTranslator } from '../useTranslator';

export function ThoughtLibraryOverlay({ onClose }: { onClose(): void }) {
  const { t, locale } = useTranslator();
  const thoughts = useAppStore((state) => state.thoughts);
  const busy = useAppStore((state) => state.busy);
  const [query, setQuery] = useState('');
  const shown = filterThoughts(thoughts, query, locale);

  return (
    <section className="thought-library" aria-label={t('Thoughts')} data-testid="thought-library">
      <div className="library-head">
        <h2>{t('Thoughts')}</h2>
        <button
          type="button"
          className="icon-button"
          title={t('Close')}
          aria-label={t('Close')}
          onClick={onClose}
        >
          <X size={17} aria-hidden="true" />
        </button>
      </div>
      <input
        className="text-field"
        type="search"
        value={query}
        aria-label={t('Search thoughts')}
        placeholder={t('Search your thoughts')}
        id="library-search"
        data-testid="library-search"
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            onClose();
          }
        }}
      />
      <button
        type="button"
        className="primary-button"
        disabled={busy}
        onClick={() => {
          onClose();
          createThoughtReported();
        }}
      >
        {t('New Thought')}
      </button>
      <ul className="library-list">
        {shown.map((thought) => (
          <li key={thought.id} className="library-row">
            <button
              type="button"
              className="library-title"
              onClick={() => {
                appStore.getState().open(thought.id);
                onClose();
              }}
            >
              {thought.title}
            </button>
            <button
              type="button"
              className="icon-button"
              title={t('Rename {name}', { name: thought.title })}
              aria-label={t('Rename {name}', { name: thought.title })}
              disabled={busy}
              onClick={() => renameThoughtReported(thought)}
            >
              <Pencil size={15} aria-hidden="true" />
            </button>
            <button
              type="button"
              className="icon-button"
              title={t('Delete {name}', { name: thought.title })}
              aria-label={t('Delete {name}', { name: thought.title })}
              disabled={busy}
              onClick={() => deleteThoughtReported(thought)}
            >
              <Trash size={15} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
