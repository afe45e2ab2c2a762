// The builder composer's dictation control: the main button (dictate, stop and transcribe, or retry
// recognition), a cancel button, a polite status line, the error and the transcription notice.
// Texts are inline English–Russian pairs; failures that arrive as sentences pass `errorText`.
import { Mic, RotateCcw, Square, X } from 'lucide-react';
import { useEffect, useState, useSyncExternalStore } from 'react';
import { fileToAttachment } from '../shell/attachments/fileToAttachment';
import { webRecordingPlatform } from '../shell/attachments/voiceNote';
import { getTranslator } from '../shell/i18n';
import type { Language } from '../shell/i18n';
import { DictationController } from './dictation';
import type { DictationError, DictationSnapshot, TextPair } from './dictation';
import { recognizeMedia } from './recognizeMedia';

const DICTATE: TextPair = { en: 'Dictate a command', ru: 'Надиктовать команду' };
const STOP: TextPair = { en: 'Stop and transcribe', ru: 'Остановить и распознать' };
const RETRY: TextPair = { en: 'Retry recognition', ru: 'Повторить распознавание' };
const CANCEL: TextPair = { en: 'Cancel', ru: 'Отмена' };
const CANCEL_NAME: TextPair = { en: 'Cancel dictation', ru: 'Отменить диктовку' };
const RECORDING: TextPair = { en: 'Recording · up to 3 minutes', ru: 'Запись · до 3 минут' };
const TRANSCRIBING: TextPair = { en: 'Transcribing…', ru: 'Распознаём…' };
const WAITING: TextPair = { en: 'Waiting for microphone access…', ru: 'Ожидаем доступ к микрофону…' };
const NOTICE: TextPair = {
  en: 'After recording, the audio is sent to the cloud transcription service. Review the text before sending.',
  ru: 'После записи аудио отправляется в облачный сервис распознавания. Проверьте текст перед отправкой.',
};

function mainLabel(snapshot: DictationSnapshot): TextPair {
  if (snapshot.phase === 'recording') return STOP;
  if (snapshot.held && snapshot.phase === 'idle') return RETRY;
  return DICTATE;
}

function statusText(snapshot: DictationSnapshot): TextPair | null {
  if (snapshot.phase === 'recording') return RECORDING;
  if (snapshot.phase === 'recognizing') return TRANSCRIBING;
  if (snapshot.phase === 'requesting') return WAITING;
  return null;
}

function errorLine(error: DictationError, language: Language): string {
  return 'pair' in error ? error.pair[language] : getTranslator(language).errorText(error.message);
}

export function DictationControl({
  disabled,
  language,
  onBusy,
  onText,
}: {
  disabled: boolean;
  language: Language;
  onBusy: (busy: boolean) => void;
  onText: (text: string) => void;
}) {
  const [controller] = useState(
    () =>
      new DictationController({
        platform: webRecordingPlatform(),
        toAttachment: fileToAttachment,
        recognize: (attachment) => recognizeMedia(attachment),
      }),
  );
  // The latest callbacks, so the one controller of this control's life always reaches them.
  useEffect(() => controller.setHandlers({ onBusy, onText }));
  useEffect(() => () => controller.dispose(), [controller]);
  const snapshot = useSyncExternalStore(controller.subscribe, controller.getSnapshot);

  const pick = (pair: TextPair) => pair[language];
  const recording = snapshot.phase === 'recording';
  const status = statusText(snapshot);
  const label = mainLabel(snapshot);
  const MainIcon = recording ? Square : label === RETRY ? RotateCcw : Mic;

  return (
    <div className="dictation" data-testid="dictation">
      <div className="dictation-buttons">
        <button
          type="button"
          className={
            recording ? 'secondary-button dictation-main recording' : 'secondary-button dictation-main'
          }
          disabled={!recording && (disabled || snapshot.phase !== 'idle')}
          data-testid="dictation-main"
          onClick={() => controller.press(disabled)}
        >
          <MainIcon size={14} aria-hidden="true" />
          {pick(label)}
        </button>
        {(snapshot.phase !== 'idle' || snapshot.held) && (
          <button
            type="button"
            className="secondary-button dictation-cancel"
            aria-label={pick(CANCEL_NAME)}
            data-testid="dictation-cancel"
            onClick={() => controller.cancel()}
          >
            <X size={14} aria-hidden="true" />
            {pick(CANCEL)}
          </button>
        )}
        <span
          className="dictation-status muted"
          role="status"
          aria-live="polite"
          data-testid="dictation-status"
        >
          {status ? pick(status) : ''}
        </span>
      </div>
      {snapshot.error && (
        <p className="dictation-error" role="alert" data-testid="dictation-error">
          {errorLine(snapshot.error, language)}
        </p>
      )}
      <p className="dictation-notice muted">{pick(NOTICE)}</p>
    </div>
  );
}
