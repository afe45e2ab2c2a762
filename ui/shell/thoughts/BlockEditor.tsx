// The inline editor of one block. It stays open when a save fails, so nothing typed is lost.
// The caret starts at the end of the text; Escape cancels and Ctrl+Enter saves.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { Block } from '../../model/records';
import { outsideChanges, saveEdit, useAppStore } from '../store';
import { useTranslator } from '../useTranslator';
import { canSaveEdit } from './blockEdits';

export function BlockEditor({
  thoughtId,
  block,
  onCancel,
  onSave,
}: {
  thoughtId: string;
  block: Block;
  onCancel: () => void;
  onSave: (text: string) => Promise<void>;
}) {
  const { t } = useTranslator();
  const busy = useAppStore((state) => state.busy);
  const [text, setText] = useState(block.content);
  const field = useRef<HTMLTextAreaElement>(null);
  const allowed = !busy && canSaveEdit(block, text);

  useEffect(() => {
    const element = field.current;
    if (!element) return;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
    element.scrollTop = element.scrollHeight;
  }, []);

  const save = () => {
    if (allowed) void saveEdit(thoughtId, () => onSave(text));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'Escape') {
      // The editor's own Escape: it must not also close a dialog or drawer around it.
      event.preventDefault();
      event.stopPropagation();
      onCancel();
    } else if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      save();
    }
  };

  // Text that differs from the block is unsaved: an outside change to the thought asks first.
  useEffect(() => {
    const key = `block:${block.id}`;
    outsideChanges.setDraft(key, thoughtId, text === block.content ? null : text);
    return () => outsideChanges.setDraft(key, thoughtId, null);
  }, [thoughtId, block.id, block.content, text]);

  return (
    <div className="block-editor">
      <textarea
        ref={field}
        className="block-editor-field"
        aria-label={t('Edit thought block')}
        aria-keyshortcuts="Control+Enter Escape"
        value={text}
        rows={Math.min(14, Math.max(3, text.split('\n').length + 1))}
        data-testid="block-editor"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="block-editor-buttons">
        <button
          type="button"
          className="secondary-button"
          data-testid="block-editor-cancel"
          onClick={onCancel}
        >
          {t('Cancel')}
        </button>
        <button
          type="button"
          className="primary-button"
          disabled={!allowed}
          data-testid="block-editor-save"
          onClick={save}
        >
          {t('Save')}
        </button>
      </div>
    </div>
  );
}
