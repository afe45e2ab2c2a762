// The builder's composer below the conversation: the control row (note, "Clear chat", "Undo
// layout"), the request field with dictation, and the send button.
import { Eraser, SendHorizontal, ShieldCheck, Undo2 } from 'lucide-react';
import { useEffect, useRef, type KeyboardEvent } from 'react';
import type { Translator } from '../shell/i18n';
import { canSendRequest, withDictatedText } from './conversation';
import { DictationControl } from './DictationControl';

export interface ComposerProps {
  translator: Translator;
  text: string;
  onTextChange: (text: string) => void;
  running: boolean;
  dictating: boolean;
  onDictatingChange: (busy: boolean) => void;
  hasMessages: boolean;
  canUndo: boolean;
  onSend: () => void;
  onClear: () => void;
  onUndo: () => void;
}

export function BuilderComposer(props: ComposerProps) {
  const { translator, text, running, dictating } = props;
  const { t } = translator;
  const field = useRef<HTMLTextAreaElement>(null);
  // The latest text, so recognised words land after what was typed while they were transcribed.
  const latestText = useRef(text);
  useEffect(() => {
    latestText.current = text;
  });

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== 'Enter' || event.shiftKey) return;
    // Enter confirms an input method's composition; it must not also send the half-typed text.
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    props.onSend();
  };

  const onDictated = (recognized: string) => {
    props.onTextChange(withDictatedText(latestText.current, recognized));
    field.current?.focus();
  };

  return (
    <div className="builder-composer" data-testid="builder-composer">
      <div className="builder-controls">
        <span className="builder-note muted">
          <ShieldCheck size={14} aria-hidden="true" />
          {t('Structured tools. No generated code.')}
        </span>
        <button
          type="button"
          className="secondary-button builder-small-button"
          disabled={running || !props.hasMessages}
          data-testid="builder-clear"
          onClick={props.onClear}
        >
          <Eraser size={14} aria-hidden="true" />
          {t('Clear chat')}
        </button>
        <button
          type="button"
          className="secondary-button builder-small-button"
          disabled={!props.canUndo}
          data-testid="builder-undo"
          onClick={props.onUndo}
        >
          <Undo2 size={14} aria-hidden="true" />
          {t('Undo layout')}
        </button>
      </div>
      <div className="builder-input">
        <textarea
          ref={field}
          className="composer-field builder-field"
          aria-label={t('Ask Kavilo')}
          placeholder={t('Ask Kavilo to change your workspace...')}
          value={text}
          rows={Math.min(8, Math.max(2, text.split('\n').length))}
          data-testid="builder-field"
          onChange={(event) => props.onTextChange(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <DictationControl
          disabled={running}
          language={translator.language}
          onBusy={props.onDictatingChange}
          onText={onDictated}
        />
        <div className="builder-footer">
          <span className="builder-footer-note muted">{t('Changes are previewed before applying')}</span>
          <button
            type="button"
            className="primary-button"
            disabled={!canSendRequest(text, running, dictating)}
            data-testid="builder-send"
            onClick={props.onSend}
          >
            <SendHorizontal size={15} aria-hidden="true" />
            {t('Send to Builder')}
          </button>
        </div>
      </div>
    </div>
  );
}
