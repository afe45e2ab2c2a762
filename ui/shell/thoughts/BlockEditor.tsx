// The inline editor of one block. It stays open when a save fails, so nothing typed is lost.
import { useEffect, useState } from 'react';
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
  const allowed = !busy && canSaveEdit(block, text);

  // Text that differs from the block is unsaved: an outside change to the thought asks first.
  useEffect(() => {
    const key = `block:${block.id}`;
    outsideChanges.setDraft(key, thoughtId, text === block.content ? null : text);
    return () => outsideChanges.setDraft(key, thoughtId, null);
  }, [thoughtId, block.id, block.content, text]);

  return (
    <div className="block-editor">
      <textarea
        className="block-editor-field"
        aria-label={t('Edit thought block')}
        value={text}
        autoFocus
        rows={Math.min(14, Math.max(3, text.split('\n').length + 1))}
        onChange={(event) => setText(event.target.value)}
      />
      <div className="block-editor-buttons">
        <button type="button" className="secondary-button" onClick={onCancel}>
          {t('Cancel')}
        </button>
        <button
          type="button"
          className="primary-button"
          disabled={!allowed}
          onClick={() => {
            if (allowed) void saveEdit(thoughtId, () => onSave(text));
          }}
        >
          {t('Save')}
        </button>
      </div>
    </div>
  );
}
