// The frame's toast area: the failure toast and the notices of the toast center. It lives in the
// browser's top layer, so a notice about something done in a dialog (a backup exported from
// Settings) shows above that dialog, not behind it; it is raised again whenever a toast arrives.

import { X } from 'lucide-react';
import { useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import { useAppStore } from '../store';
import { toastCenter } from '../toasts';
import { usePair } from '../useTranslator';
import { ErrorToast } from './Notices';

function InfoToasts() {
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

export function ToastArea() {
  const area = useRef<HTMLDivElement>(null);
  const toasts = useSyncExternalStore(toastCenter.subscribe, toastCenter.current);
  const error = useAppStore((state) => state.error);
  const showing = toasts.length > 0 || (error !== null && error !== '');
  const newest = `${toasts.at(-1)?.id ?? 0}:${error ?? ''}`;

  useLayoutEffect(() => {
    const element = area.current;
    if (!element || typeof element.showPopover !== 'function') return;
    // Shown again on every new toast: the top layer stacks by the order things were shown.
    if (element.matches(':popover-open')) element.hidePopover();
    if (showing) element.showPopover();
  }, [showing, newest]);

  return (
    <div ref={area} className="toast-area" popover="manual" data-testid="toast-area">
      <ErrorToast />
      <InfoToasts />
    </div>
  );
}
