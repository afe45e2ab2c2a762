// The one modal prompt: a confirmation or a one-line text field. A replaced request takes the
// dialog over; keying by request id gives the new one a fresh field.

import { useEffect, useRef, useSyncExternalStore, type FormEvent } from 'react';
import { promptCenter, type PromptRequest } from '../promptCenter';
import { useTranslator } from '../useTranslator';

function PromptForm({ request }: { request: PromptRequest }) {
  const { t, message, errorText } = useTranslator();
  const dialog = useRef<HTMLDialogElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  const submitButton = useRef<HTMLButtonElement>(null);
  const isText = request.initial !== undefined;
  const problemId = `prompt-problem-${request.id}`;

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
    // The field for a text prompt; for a confirmation, the answer that is safe to give by
    // pressing Enter: Confirm for a harmless one, Cancel when it would delete something.
    if (field.current) {
      field.current.focus();
      field.current.select();
    } else if (request.danger) {
      cancel.current?.focus();
    } else {
      submitButton.current?.focus();
    }
    return () => element?.close();
    // Focus is placed once, when the request appears.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    // A refused text: the field keeps it, selected for the correction.
    if (request.problem !== undefined) field.current?.select();
  }, [request.problem]);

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
            aria-invalid={request.problem !== undefined}
            aria-describedby={request.problem !== undefined ? problemId : undefined}
            data-testid="prompt-field"
          />
        )}
        {request.problem !== undefined && (
          <p id={problemId} className="prompt-problem" role="alert" data-testid="prompt-problem">
            {errorText(request.problem)}
          </p>
        )}
        <div className="dialog-buttons">
          <button
            ref={cancel}
            type="button"
            className="secondary-button"
            data-testid="prompt-cancel"
            onClick={() => promptCenter.cancel(request.id)}
          >
            {t('Cancel')}
          </button>
          <button
            ref={submitButton}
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
