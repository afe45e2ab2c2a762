// The notices of the toast center, beside the failure toast in the frame's toast area.

import { X } from 'lucide-react';
import { useSyncExternalStore } from 'react';
import { toastCenter } from '../toasts';
import { usePair } from '../useTranslator';

export function InfoToasts() {
  const pair = usePair();
  const toasts = useSyncExternalStore(toastCenter.subscribe, toastCenter.current);
  return (
    <div className="info-toasts" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} className="info-toast" data-testid="info-toast">
          <span className="info-toast-text">{toast.text}</span>
          <button
            type="button"
            className="icon-button"
            title={pair('Dismiss', 'Закрыть')}
            aria-label={pair('Dismiss', 'Закрыть')}
            onClick={() => toastCenter.dismiss(toast.id)}
          >
            <X size={16} aria-hidden="true" />
          </button>
        </div>
      ))}
    </div>
  );
}
