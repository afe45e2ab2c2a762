// One block of the open thought: its meta row with copy, edit and delete, then either the inline
// editor or the rendered Markdown followed by its attachments.
import { Copy, Pencil, Trash2 } from 'lucide-react';
import { memo, useEffect, useState } from 'react';
import { SummarizeToJournalButton } from '../../builder/JournalActions';
import { THOUGHT_NO_LONGER_EXISTS } from '../../model/links';
import { nowTimestamp, type Block, type Thought } from '../../model/records';
import { AttachmentStrip } from '../attachments/AttachmentStrip';
import { promptCenter } from '../promptCenter';
import { appStore, workspaceCommands } from '../store';
import { useTranslator } from '../useTranslator';
import { BlockEditor } from './BlockEditor';
import { formatDate } from './dateFormats';
import { BlockMarkdown } from './BlockMarkdown';
import { withBlockContent, withoutBlock, withRecognizedText } from './blockEdits';
import { StoreWikiLink } from './StoreWikiLink';

const COPIED_MS = 1_500;

/** The thought as stored now: edits are computed from it, so nothing saved meanwhile is undone. */
function storedThought(thoughtId: string): Thought {
  const thought = appStore.getState().thoughts.find((candidate) => candidate.id === thoughtId);
  if (!thought) throw new Error(THOUGHT_NO_LONGER_EXISTS);
  return thought;
}

async function deleteBlock(thoughtId: string, blockId: string): Promise<void> {
  const answer = await promptCenter.prompt(
    'Delete this block?',
    undefined,
    true,
    'This action cannot be undone.',
  );
  if (answer !== 'yes') return;
  await workspaceCommands.saveThought(withoutBlock(storedThought(thoughtId), blockId));
}

/** Resolves once no save is running, so recognised text is not refused and lost to a busy store. */
function whenIdle(): Promise<void> {
  if (!appStore.getState().busy) return Promise.resolve();
  return new Promise((resolve) => {
    const stop = appStore.subscribe((state) => {
      if (state.busy) return;
      stop();
      resolve();
    });
  });
}

async function appendRecognized(thoughtId: string, blockId: string, text: string): Promise<void> {
  await whenIdle();
  const next = withRecognizedText(appStore.getState().thoughts, thoughtId, blockId, text, nowTimestamp());
  await workspaceCommands.saveThought(next);
}

function BlockCardView({ thoughtId, block }: { thoughtId: string; block: Block }) {
  const { t, locale } = useTranslator();
  const [editing, setEditing] = useState(false);
  const [copied, setCopied] = useState(false);

  useEffect(() => {
    if (!copied) return;
    const timer = window.setTimeout(() => setCopied(false), COPIED_MS);
    return () => window.clearTimeout(timer);
  }, [copied]);

  const created = formatDate(block.createdAt, 'blockTime', locale);

  const copy = () =>
    workspaceCommands.reportFailure(navigator.clipboard.writeText(block.content).then(() => setCopied(true)));

  const save = async (text: string) => {
    await workspaceCommands.saveThought(
      withBlockContent(storedThought(thoughtId), block.id, text, nowTimestamp()),
    );
    setEditing(false);
  };

  return (
    <article className="block-card" id={`block-${block.id}`} data-testid="block-card">
      <div className="block-meta">
        <span className="block-dot" aria-hidden="true" />
        <time dateTime={block.createdAt}>{created}</time>
        {block.updatedAt !== block.createdAt && <span className="block-edited">{t('edited')}</span>}
        <span className="block-actions">
          <button
            type="button"
            className="icon-button"
            aria-label={t('Copy block')}
            title={t('Copy block')}
            onClick={copy}
          >
            <Copy size={14} aria-hidden="true" />
            {copied && <span className="block-copied">{t('Copied')}</span>}
          </button>
          <button
            type="button"
            className="icon-button"
            aria-label={t('Edit block')}
            title={t('Edit block')}
            onClick={() => setEditing(true)}
          >
            <Pencil size={14} aria-hidden="true" />
          </button>
          <SummarizeToJournalButton content={block.content} />
          <button
            type="button"
            className="icon-button"
            aria-label={t('Delete block')}
            title={t('Delete block')}
            onClick={() => workspaceCommands.reportFailure(deleteBlock(thoughtId, block.id))}
          >
            <Trash2 size={14} aria-hidden="true" />
          </button>
        </span>
      </div>
      {editing ? (
        <BlockEditor thoughtId={thoughtId} block={block} onCancel={() => setEditing(false)} onSave={save} />
      ) : (
        <>
          {block.content !== '' && <BlockMarkdown content={block.content} WikiLink={StoreWikiLink} />}
          {block.attachments && block.attachments.length > 0 && (
            <AttachmentStrip
              attachments={block.attachments}
              onRecognized={(text) => appendRecognized(thoughtId, block.id, text)}
            />
          )}
        </>
      )}
    </article>
  );
}

// A thought of 200 blocks re-renders only the blocks that changed.
export const BlockCard = memo(BlockCardView);
