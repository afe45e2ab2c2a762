// The thought's creation date, number of blocks and tags, with adding and removing tags.
import { Plus, X } from 'lucide-react';
import type { Thought } from '../../model/records';
import { promptCenter } from '../promptCenter';
import { workspaceCommands } from '../store';
import { useTranslator } from '../useTranslator';
import { formatDate } from './dateFormats';

async function addTag(thought: Thought): Promise<void> {
  const answer = await promptCenter.prompt('Add tag', '');
  if (!answer) return;
  await workspaceCommands.runWorkspaceOperation('add_tag', { thoughtId: thought.id, tag: answer });
}

export function PropertiesSection({ thought }: { thought: Thought }) {
  const { t, locale } = useTranslator();
  const created = formatDate(thought.createdAt, 'date', locale);
  return (
    <section className="panel-section" data-testid="properties">
      <h3 className="panel-heading">{t('PROPERTIES')}</h3>
      <dl className="panel-properties">
        <dt>{t('Created')}</dt>
        <dd>{created}</dd>
        <dt>{t('Blocks')}</dt>
        <dd>{thought.blocks.length}</dd>
      </dl>
      <div className="panel-tags">
        {thought.tags.map((tag, i) => (
          <button
            // Tags may repeat in a hand-edited file; the position keeps the keys apart.
            key={`${i}:${tag}`}
            type="button"
            className="tag-chip"
            title={t('Remove tag')}
            data-testid="tag-chip"
            onClick={() =>
              workspaceCommands.reportFailure(
                workspaceCommands.runWorkspaceOperation('remove_tag', { thoughtId: thought.id, tag }),
              )
            }
          >
            <span aria-hidden="true">#</span>
            <span className="tag-name">{tag}</span>
            <X size={12} aria-hidden="true" />
          </button>
        ))}
        <button
          type="button"
          className="tag-add"
          onClick={() => workspaceCommands.reportFailure(addTag(thought))}
        >
          <Plus size={12} aria-hidden="true" />
          {t('Add tag')}
        </button>
      </div>
    </section>
  );
}
