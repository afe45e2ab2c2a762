// A block's attachments: pictures (each opens larger in a viewer) and audio players, each with a
// text-recognition action whose result is handed to the block. Its texts are inline English–Russian
// pairs.
import { FileAudio, ScanText, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { recognizeMedia } from '../../builder/recognizeMedia';
import type { Attachment } from '../../model/records';
import { workspaceCommands } from '../store';
import { usePair } from '../useTranslator';
import { attachmentKind } from './fileToAttachment';
import './attachments.css';

/** A picture at its own size (as much as the window allows) in a modal viewer; Escape closes it. */
function PictureViewer({ attachment, onClose }: { attachment: Attachment; onClose: () => void }) {
  const pair = usePair();
  const dialog = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
    return () => element?.close();
  }, []);
  return (
    <dialog
      ref={dialog}
      className="picture-viewer"
      aria-label={attachment.name}
      data-testid="picture-viewer"
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
      onClick={(event) => {
        // A click on the dimmed backdrop (the dialog itself, not its contents) closes it too.
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="picture-viewer-head">
        <span className="picture-viewer-name">{attachment.name}</span>
        <button
          type="button"
          className="icon-button"
          aria-label={pair('Close picture', 'Закрыть изображение')}
          title={pair('Close picture', 'Закрыть изображение')}
          data-testid="close-picture"
          onClick={onClose}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </div>
      <img className="picture-viewer-image" src={attachment.data} alt={attachment.name} />
    </dialog>
  );
}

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
  const [viewing, setViewing] = useState<Attachment | null>(null);

  const recognize = (attachment: Attachment) => {
    setRecognizing(attachment.id);
    workspaceCommands.reportFailure(
      recognizeMedia(attachment)
        .then(onRecognized)
        .finally(() => setRecognizing(null)),
    );
  };

  return (
    <>
      {viewing && <PictureViewer attachment={viewing} onClose={() => setViewing(null)} />}
      <ul className="attachment-strip" data-testid="attachment-strip">
        {attachments.map((attachment) => (
          <li key={attachment.id} className="attachment-item" data-testid="attachment-item">
            {attachmentKind(attachment) === 'image' ? (
              <button
                type="button"
                className="attachment-open"
                aria-label={`${pair('Open picture larger', 'Открыть изображение крупнее')}: ${attachment.name}`}
                title={pair('Open picture larger', 'Открыть изображение крупнее')}
                data-testid="open-picture"
                onClick={() => setViewing(attachment)}
              >
                <img className="attachment-image" src={attachment.data} alt={attachment.name} />
              </button>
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
    </>
  );
}
