// The heading of an open thought: eyebrow, the title (double click renames), and a muted line
// with the number of blocks (counted as blocks, in the language's plural) and the day it was started.
import { History } from 'lucide-react';
import type { Thought } from '../../model/records';
import { openBackups } from '../backups/backupsPlace';
import { appPersistence, renameThoughtReported } from '../store';
import { usePair, useTranslator } from '../useTranslator';
import { formatDate } from './dateFormats';

export function ThoughtHeading({ thought }: { thought: Thought }) {
  const { t, count, locale } = useTranslator();
  const pair = usePair();
  const started = formatDate(thought.createdAt, 'startedDay', locale);
  return (
    <header className="thought-heading">
      <p className="eyebrow">{t('YOUR THOUGHT SPACE')}</p>
      <h1
        className="thought-title"
        data-testid="thought-title"
        onDoubleClick={() => renameThoughtReported(thought)}
      >
        {thought.title}
      </h1>
      <p className="muted thought-meta" data-testid="thought-meta">
        {count(thought.blocks.length, 'block')} · {t('Started')} {started}
      </p>
      <button
        type="button"
        className="link-button thought-versions"
        data-testid="earlier-versions"
        onClick={() => openBackups(appPersistence.paths.get(thought.id) ?? thought.title)}
      >
        <History size={14} aria-hidden="true" /> {pair('Earlier versions', 'Прежние версии')}
      </button>
    </header>
  );
}
