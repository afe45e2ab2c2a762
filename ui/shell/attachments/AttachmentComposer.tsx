// The picker and voice-note controls under the composer text, and the pending attachments they
// collect. Every change of the list goes through `onChange`; nothing is added once this control
// has gone away. Its texts are inline English–Russian pairs.
import { Mic, Paperclip, Square, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { Attachment } from '../../model/records';
import { appStore } from '../store';
import { useLanguage } from '../useTranslator';
import { appendPending, convertFiles, PENDING_ATTACHMENTS_MAX, PICKER_TYPES } from './fileToAttachment';
import { RECORDING_FAILED, VoiceNoteRecording, webRecordingPlatform } from './voiceNote';
import './attachments.css';

function notify(failure: unknown): void {
  appStore.getState().notify(failure);
}

export function AttachmentComposer({
  pending,
  onChange,
  disabled,
}: {
  pending: readonly Attachment[];
  onChange: (next: Attachment[]) => void;
  disabled: boolean;
}) {
  const language = useLanguage();
  const pair = (english: string, russian: string) => (language === 'ru' ? russian : english);
  const [busy, setBusy] = useState(false);
  const [recording, setRecording] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const alive = useRef(true);
  const session = useRef<VoiceNoteRecording | null>(null);
  // The list as it is when a slow conversion finishes, not as it was when it started.
  const latest = useRef({ pending, onChange, language });
  useEffect(() => {
    latest.current = { pending, onChange, language };
  });

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      session.current?.dispose();
      session.current = null;
    };
  }, []);

  const full = pending.length >= PENDING_ATTACHMENTS_MAX;

  const addFiles = async (files: File[]) => {
    if (files.length === 0) return;
    setBusy(true);
    try {
      const converted = await convertFiles(files);
      if (!alive.current) return;
      const current = latest.current;
      current.onChange(appendPending(current.pending, converted, current.language));
    } catch (failure) {
      if (alive.current) notify(failure);
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const toggleRecording = async () => {
    if (session.current) {
      session.current.stop();
      return;
    }
    const recordingSession = new VoiceNoteRecording(webRecordingPlatform(), {
      onEnded: () => {
        session.current = null;
        setRecording(false);
      },
      onFailure: () => notify(new Error(RECORDING_FAILED[latest.current.language])),
      onFile: (file) => void addFiles([file]),
    });
    session.current = recordingSession;
    setBusy(true);
    try {
      const started = await recordingSession.start(language);
      if (started && alive.current) setRecording(true);
    } catch (failure) {
      session.current = null;
      if (alive.current) notify(failure);
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  return (
    <div className="attachment-composer">
      <input
        ref={picker}
        type="file"
        multiple
        hidden
        accept={PICKER_TYPES.join(',')}
        data-testid="attachment-picker"
        onChange={(event) => {
          const files = [...(event.target.files ?? [])];
          event.target.value = '';
          void addFiles(files);
        }}
      />
      <div className="attachment-controls">
        <button
          type="button"
          className="secondary-button"
          disabled={disabled || busy || recording || full}
          onClick={() => picker.current?.click()}
        >
          <Paperclip size={14} aria-hidden="true" />
          {pair('Photo / audio', 'Фото / аудио')}
        </button>
        <button
          type="button"
          className={recording ? 'secondary-button recording' : 'secondary-button'}
          disabled={disabled || busy || (!recording && full)}
          onClick={() => void toggleRecording()}
        >
          {recording ? <Square size={14} aria-hidden="true" /> : <Mic size={14} aria-hidden="true" />}
          {recording ? pair('Stop recording', 'Остановить запись') : pair('Voice note', 'Голосовое')}
        </button>
        {recording && (
          <span className="attachment-recording" role="status">
            {pair('Recording · up to 3 minutes', 'Запись · до 3 минут')}
          </span>
        )}
      </div>
      {pending.length > 0 && (
        <ul className="pending-attachments" data-testid="pending-attachments">
          {pending.map((attachment) => (
            <li key={attachment.id} className="pending-attachment">
              <span className="pending-attachment-name">{attachment.name}</span>
              <button
                type="button"
                className="icon-button"
                disabled={disabled}
                aria-label={pair('Remove attachment ', 'Удалить вложение ') + attachment.name}
                onClick={() => onChange(pending.filter((item) => item.id !== attachment.id))}
              >
                <X size={13} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
