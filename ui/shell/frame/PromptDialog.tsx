// The one modal prompt: a confirmation or a one-line text field. A replaced request takes the
// dialog over; keying by request id gives the new one a fresh field.

import { useEffect, useRef, useSyncExternalStore, type FormEvent } from 'react';
import { promptCenter, type PromptRequest } from '../promptCenter';
import { useTranslator } from '../useTranslator';

function PromptForm({ request }: { request: PromptRequest }) {
  const { t, message } = useTranslator();
  const dialog = useRef<HTMLDialogElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const isText = request.initial !== undefined;

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
    field.current?.focus();
    field.current?.select();
    return () => element?.close();
  }, []);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    promptCenter.submit(request.id, field.current?.value);
  };

  return (
    <dialog
      ref={dialog}
      className="prompt-dialog"
      aria-labelledby={`prompt-title-${request.id}`}
      data-testid="prompt-dialog"
      onCancel={(event) => {
        event.preventDefault();
        promptCenter.cancel(request.id);
      }}
    >
      <form onSubmit={submit}>
        <h2 id={`prompt-title-${request.id}`}>{message(request.title)}</h2>
        {request.description !== undefined && <p className="muted">{message(request.description)}</p>}
        {isText && (
          <input
            ref={field}
            className="text-field"
            type="text"
            required
            maxLength={200}
            defaultValue={request.initial}
            aria-label={message(request.title)}
            data-testid="prompt-field"
          />
        )}
        <div className="dialog-buttons">
          <button
            type="button"
            className="secondary-button"
            data-testid="prompt-cancel"
            onClick={() => promptCenter.cancel(request.id)}
          >
            {t('Cancel')}
          </button>
          <button
            type="submit"
            className={request.danger ? 'danger-button' : 'primary-button'}
            data-testid="prompt-submit"
          >
            {request.danger ? t('Delete') : t('Confirm')}
          </button>
        </div>
      </form>
    </dialog>
  );
}

export function PromptDialog() {
  const request = useSyncExternalStore(promptCenter.subscribe, promptCenter.current);
  return request ? <PromptForm key={request.id} request={request} /> : null;
}
