// One row of the thought list: the title opens the thought; rename and delete show while the
// pointer is over the row or the focus is inside it. The list is one tab stop: only the row that
// holds the list's focus is reached with Tab, the rest by the arrow keys.
import { Pencil, Trash2 } from 'lucide-react';
import { memo } from 'react';
import type { Thought } from '../../model/records';
import { appStore, renameThoughtReported } from '../store';
import { useTranslator } from '../useTranslator';

interface ThoughtRowProps {
  thought: Thought;
  selected: boolean;
  tabbable: boolean;
  /** The id of the hint that tells the list's keys. */
  describedBy: string;
  onDelete: (thought: Thought) => void;
  /** The row's place in the virtualised list, the list's measuring callback, and the space left
   * above the row for rows not rendered. */
  index: number;
  measure: (element: Element | null) => void;
  gap?: number;
}

function ThoughtRowView({
  thought,
  selected,
  tabbable,
  describedBy,
  onDelete,
  index,
  measure,
  gap,
}: ThoughtRowProps) {
  const { t } = useTranslator();
  return (
    <li
      className={selected ? 'thought-row selected' : 'thought-row'}
      data-testid="thought-row"
      data-index={index}
      ref={measure}
      style={gap ? { marginTop: gap } : undefined}
    >
      <button
        type="button"
        className="thought-row-title"
        title={thought.title}
        aria-current={selected ? 'true' : undefined}
        aria-describedby={describedBy}
        aria-keyshortcuts="F2 Delete"
        tabIndex={tabbable ? 0 : -1}
        data-row-title={thought.id}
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
          tabIndex={-1}
          data-row-action="rename"
          onClick={() => renameThoughtReported(thought)}
        >
          <Pencil size={14} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="icon-button"
          aria-label={t('Delete {name}', { name: thought.title })}
          title={t('Delete {name}', { name: thought.title })}
          tabIndex={-1}
          data-row-action="delete"
          onClick={() => onDelete(thought)}
        >
          <Trash2 size={14} aria-hidden="true" />
        </button>
      </span>
    </li>
  );
}

// Rows re-render only when their thought, selection, tab stop or place changes: a workspace may
// hold thousands.
export const ThoughtRow = memo(ThoughtRowView);
