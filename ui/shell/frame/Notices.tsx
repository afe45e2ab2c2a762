// The warning banner after a load and the error toast: every failure of the interface ends up
// in the toast, translated.

import { X } from 'lucide-react';
import { appStore, useAppStore } from '../store';
import { useTranslator } from '../useTranslator';

export function WarningBanner() {
  const { message } = useTranslator();
  const warnings = useAppStore((state) => state.warnings);
  if (warnings.length === 0) return null;
  return (
    <div className="warning-banner" role="status" data-testid="warning-banner">
      {warnings.map((warning) => message(warning)).join(' ')}
    </div>
  );
}

export function ErrorToast() {
  const { t, errorText } = useTranslator();
  const error = useAppStore((state) => state.error);
  if (error === null || error === '') return null;
  return (
    <div className="error-toast" role="alert" data-testid="error-toast">
      <span className="error-toast-text" data-testid="error-text">
        {errorText(error)}
      </span>
      <button
        type="button"
        className="icon-button"
        title={t('Dismiss error')}
        aria-label={t('Dismiss error')}
        data-testid="dismiss-error"
        onClick={() => appStore.setState({ error: null })}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
