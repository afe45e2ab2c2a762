// The composer at the foot of an open thought: a text area, the attachment controls and the send
// button. Enter sends (not while an input method is composing); Shift+Enter breaks the line.
import { Link2, SendHorizontal } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { newId, nowTimestamp, type Attachment } from '../../model/records';
import { AttachmentComposer } from '../attachments/AttachmentComposer';
import { appStore, outsideChanges, saveEdit, useAppStore, workspaceCommands } from '../store';
import { useTranslator } from '../useTranslator';
import { canSend, withNewBlock } from './blockEdits';

export function Composer({ thoughtId }: { thoughtId: string }) {
  const { t } = useTranslator();
  const busy = useAppStore((state) => state.busy);
  const [text, setText] = useState('');
  const [pending, setPending] = useState<Attachment[]>([]);
  const field = useRef<HTMLTextAreaElement>(null);
  const sendable = !busy && canSend(text, pending);

  // Unsaved text: a change to this thought's file made elsewhere meanwhile is not taken in
  // silently, it asks first.
  useEffect(() => {
    const key = `composer:${thoughtId}`;
    outsideChanges.setDraft(key, thoughtId, text);
    return () => outsideChanges.setDraft(key, thoughtId, null);
  }, [thoughtId, text]);

  const send = async () => {
    const state = appStore.getState();
    const thought = state.thoughts.find((candidate) => candidate.id === thoughtId);
    if (!thought || state.busy || !canSend(text, pending)) return;
    const next = withNewBlock(thought, text, pending, {
      id: newId(),
      now: nowTimestamp(),
      untitled: t('Untitled Thought'),
    });
    const sent = text;
    const sentAttachments = pending;
    // On failure the text and attachments stay, so nothing written is lost. A save refused
    // because the file changed elsewhere may run again later, once the person keeps their version:
    // it then clears only what it sent, not what was typed since.
    const saved = await saveEdit(thoughtId, async () => {
      await workspaceCommands.saveThought(next);
      setText((current) => (current === sent ? '' : current));
      setPending((current) => (current === sentAttachments ? [] : current));
    });
    if (saved) field.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== 'Enter' || event.shiftKey) return;
    // Enter confirms an input method's composition; it must not also send the half-typed text.
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    void send();
  };

  return (
    <div className="composer-area">
      <div className="composer">
        <textarea
          ref={field}
          className="composer-field"
          aria-label={t('Write a thought')}
          placeholder={t('Write a thought...')}
          value={text}
          rows={Math.min(8, Math.max(2, text.split('\n').length))}
          autoFocus
          data-testid="composer"
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <AttachmentComposer pending={pending} onChange={setPending} disabled={busy} />
        <div className="composer-footer">
          <span className="composer-hint">
            <Link2 size={14} aria-hidden="true" />
            {t('Use [[Thought name]] to connect ideas')}
          </span>
          <button
            type="button"
            className="primary-button composer-send"
            aria-label={t('Send thought')}
            title={t('Send thought')}
            disabled={!sendable}
            onClick={() => void send()}
          >
            <SendHorizontal size={16} aria-hidden="true" />
          </button>
        </div>
      </div>
      <p className="composer-note muted">
        {t('Just your thoughts. Saved on your device.')}
        <span className="composer-keys"> {t('Enter to send · Shift + Enter for a new line')}</span>
      </p>
    </div>
  );
}
