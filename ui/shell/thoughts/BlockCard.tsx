// One block of the open thought: its meta row with copy, edit and delete, then either the inline
// editor or the rendered Markdown followed by its attachments. Ticking a task box in the Markdown
// saves the block with the box changed in its text.
import { Copy, Pencil, Trash2 } from 'lucide-react';
import { memo, useCallback, useEffect, useRef, useState } from 'react';
import { SummarizeToJournalButton } from '../../builder/JournalActions';
import { THOUGHT_NO_LONGER_EXISTS } from '../../model/links';
import { nowTimestamp, type Block, type Thought } from '../../model/records';
import { AttachmentStrip } from '../attachments/AttachmentStrip';
import { promptCenter } from '../promptCenter';
import { appStore, workspaceCommands } from '../store';
import { useTranslator } from '../useTranslator';
import { BlockEditor } from './BlockEditor';
import { formatDate } from './dateFormats';
import { BlockMarkdown, TaskToggleContext } from './BlockMarkdown';
import { toggleTaskAt, withBlockContent, withoutBlock, withRecognizedText } from './blockEdits';
import { rowAfterRemoval } from './listKeyboard';
import { StoreWikiLink } from './StoreWikiLink';

const COPIED_MS = 1_500;

/** The thought as stored now: edits are computed from it, so nothing saved meanwhile is undone. */
function storedThought(thoughtId: string): Thought {
  const thought = appStore.getState().thoughts.find((candidate) => candidate.id === thoughtId);
  if (!thought) throw new Error(THOUGHT_NO_LONGER_EXISTS);
  return thought;
}

/** Deletes after the confirmation; the focus then goes to the next block, else the one before, else the composer. */
async function deleteBlock(thoughtId: string, blockId: string): Promise<void> {
  const answer = await promptCenter.prompt(
    'Delete this block?',
    undefined,
    true,
    'This action cannot be undone.',
  );
  if (answer !== 'yes') return;
  const thought = storedThought(thoughtId);
  const neighbour = rowAfterRemoval(
    thought.blocks.map((block) => block.id),
    blockId,
  );
  await workspaceCommands.saveThought(withoutBlock(thought, blockId));
  // The neighbour is on the page before and after the deleted block goes.
  const next = neighbour ? document.getElementById(`block-${neighbour}`) : null;
  (next ?? document.querySelector<HTMLElement>('[data-testid="composer"]'))?.focus();
}

/** Saves the block with one task box ticked or cleared, unless its text changed since it was shown. */
async function toggleTask(thoughtId: string, block: Block, offset: number): Promise<void> {
  if (appStore.getState().busy) return;
  const thought = storedThought(thoughtId);
  const stored = thought.blocks.find((candidate) => candidate.id === block.id);
  const toggled = stored?.content === block.content ? toggleTaskAt(block.content, offset) : null;
  if (toggled === null) return;
  await workspaceCommands.saveThought(withBlockContent(thought, block.id, toggled, nowTimestamp()));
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
  const editButton = useRef<HTMLButtonElement>(null);
  const refocusEdit = useRef(false);
  const onToggleTask = useCallback(
    (offset: number) => workspaceCommands.reportFailure(toggleTask(thoughtId, block, offset)),
    [thoughtId, block],
  );

  /** Closes the editor and gives the focus back to the button that opened it. */
  const stopEditing = () => {
    refocusEdit.current = true;
    setEditing(false);
  };

  useEffect(() => {
    if (editing || !refocusEdit.current) return;
    refocusEdit.current = false;
    editButton.current?.focus();
  }, [editing]);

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
    stopEditing();
  };

  return (
    // Focusable by script only, so the focus has a place to go after the block before it is deleted.
    <article className="block-card" id={`block-${block.id}`} tabIndex={-1} data-testid="block-card">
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
            ref={editButton}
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
        <BlockEditor thoughtId={thoughtId} block={block} onCancel={stopEditing} onSave={save} />
      ) : (
        <>
          {block.content !== '' && (
            <TaskToggleContext.Provider value={onToggleTask}>
              <BlockMarkdown content={block.content} WikiLink={StoreWikiLink} />
            </TaskToggleContext.Provider>
          )}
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
