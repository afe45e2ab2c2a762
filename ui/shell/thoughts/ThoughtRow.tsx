// One row of the thought list: the title opens the thought; rename and delete show while the
// pointer is over the row or the focus is inside it.
import { Pencil, Trash2 } from 'lucide-react';
import { memo } from 'react';
import type { Thought } from '../../model/records';
import { appStore, deleteThoughtReported, renameThoughtReported } from '../store';
import { useTranslator } from '../useTranslator';

interface ThoughtRowProps {
  thought: Thought;
  selected: boolean;
  /** The row's place in a virtualised list, and the list's measuring callback. */
  index?: number;
  measure?: (element: Element | null) => void;
}

function ThoughtRowView({ thought, selected, index, measure }: ThoughtRowProps) {
  const { t } = useTranslator();
  return (
    <li
      className={selected ? 'thought-row selected' : 'thought-row'}
      data-testid="thought-row"
      data-index={index}
      ref={measure}
    >
      <button
        type="button"
        className="thought-row-title"
        title={thought.title}
        aria-current={selected ? 'true' : undefined}
        onClick={() => appStore.getState().open(thought.id)}
      >
        {thought.title}
      </button>
      <span className="thought-row-actions">
        <button
          type="button"
          className="icon-button"
          aria-label={t('Rename {name}', { name: thought.title })}
          title={t('Rename {name}', { name: thought.title })}
          onClick={() => renameThoughtReported(thought)}
        >
          <Pencil size={14} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="icon-button"
          aria-label={t('Delete {name}', { name: thought.title })}
          title={t('Delete {name}', { name: thought.title })}
          onClick={() => deleteThoughtReported(thought)}
        >
          <Trash2 size={14} aria-hidden="true" />
        </button>
      </span>
    </li>
  );
}

// Rows re-render only when their thought or selection changes: a workspace may hold thousands.
export const ThoughtRow = memo(ThoughtRowView);
