// A block's attachments: pictures and audio players, each with a text-recognition action whose
// result is handed to the block. Its texts are inline English–Russian pairs.
import { FileAudio, ScanText } from 'lucide-react';
import { useState } from 'react';
import { recognizeMedia } from '../../builder/recognizeMedia';
import type { Attachment } from '../../model/records';
import { workspaceCommands } from '../store';
import { usePair } from '../useTranslator';
import { attachmentKind } from './fileToAttachment';
import './attachments.css';

export function AttachmentStrip({
  attachments,
  onRecognized,
}: {
  attachments: readonly Attachment[];
  /** Appends the recognised text to the block; resolves once it is saved. */
  onRecognized: (text: string) => Promise<void>;
}) {
  const pair = usePair();
  // One recognition at a time per block: two answers racing to append would reorder the text.
  const [recognizing, setRecognizing] = useState<string | null>(null);

  const recognize = (attachment: Attachment) => {
    setRecognizing(attachment.id);
    workspaceCommands.reportFailure(
      recognizeMedia(attachment)
        .then(onRecognized)
        .finally(() => setRecognizing(null)),
    );
  };

  return (
    <ul className="attachment-strip" data-testid="attachment-strip">
      {attachments.map((attachment) => (
        <li key={attachment.id} className="attachment-item" data-testid="attachment-item">
          {attachmentKind(attachment) === 'image' ? (
            <img className="attachment-image" src={attachment.data} alt={attachment.name} />
          ) : (
            <div className="attachment-audio">
              <span className="attachment-audio-name">
                <FileAudio size={14} aria-hidden="true" />
                {attachment.name}
              </span>
              <audio controls preload="metadata" src={attachment.data} aria-label={attachment.name} />
            </div>
          )}
          <button
            type="button"
            className="secondary-button attachment-recognize"
            disabled={recognizing !== null}
            aria-label={`${pair('Recognize text', 'Распознать текст')}: ${attachment.name}`}
            onClick={() => recognize(attachment)}
          >
            <ScanText size={14} aria-hidden="true" />
            {recognizing === attachment.id
              ? pair('Recognizing…', 'Распознаём…')
              : pair('Recognize text', 'Распознать текст')}
          </button>
        </li>
      ))}
    </ul>
  );
}
