// The warning banner after a load and the error toast: every failure of the interface ends up
// in the toast, translated.

import { RefreshCw, X } from 'lucide-react';
import { FILES_CHANGED_OUTSIDE } from '../../model/storage/fileBackend';
import type { LoadWarning } from '../../model/persistence';
import { appStore, reloadWorkspace, useAppStore } from '../store';
import { usePair, useTranslator } from '../useTranslator';

function dismiss(warning: LoadWarning): void {
  appStore.setState((state) => ({ warnings: state.warnings.filter((shown) => shown !== warning) }));
}

/**
 * One row per problem found by the last load: the file and what happened to it, why (translated
 * where the dictionary knows the reason), and the reader's own words for the curious. Each row can
 * be dismissed; the next load shows again whatever is still wrong.
 */
export function WarningBanner() {
  const { t, message } = useTranslator();
  const warnings = useAppStore((state) => state.warnings);
  if (warnings.length === 0) return null;
  return (
    <section
      className="warning-banner"
      role="status"
      aria-label={t('Needs attention')}
      data-testid="warning-banner"
    >
      <ul className="warning-list">
        {warnings.map((warning, index) => (
          <li
            key={`${index}:${warning.message}`}
            className="warning-item"
            data-testid="warning"
            data-path={warning.path}
          >
            <div className="warning-text">
              <p className="warning-message" data-testid="warning-message">
                {message(warning.message)}
              </p>
              {warning.reason !== undefined && (
                <p className="warning-reason" data-testid="warning-reason">
                  {message(warning.reason)}
                </p>
              )}
              {warning.detail !== undefined && (
                <pre className="warning-detail" data-testid="warning-detail">
                  {warning.detail}
                </pre>
              )}
            </div>
            <button
              type="button"
              className="icon-button"
              title={t('Dismiss warning')}
              aria-label={t('Dismiss warning')}
              data-testid="dismiss-warning"
              onClick={() => dismiss(warning)}
            >
              <X size={16} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
      {warnings.length > 1 && (
        <button
          type="button"
          className="warning-dismiss-all"
          data-testid="dismiss-all-warnings"
          onClick={() => appStore.setState({ warnings: [] })}
        >
          {t('Dismiss all')}
        </button>
      )}
    </section>
  );
}

export function ErrorToast() {
  const { t, errorText } = useTranslator();
  const pair = usePair();
  const error = useAppStore((state) => state.error);
  if (error === null || error === '') return null;
  return (
    <div className="error-toast" role="alert" data-testid="error-toast">
      <span className="error-toast-text" data-testid="error-text">
        {errorText(error)}
      </span>
      {error === FILES_CHANGED_OUTSIDE && (
        // Reading the files again keeps the open thought and every unsaved text.
        <button
          type="button"
          className="secondary-button error-toast-action"
          data-testid="toast-reload"
          onClick={() => {
            appStore.setState({ error: null });
            reloadWorkspace();
          }}
        >
          <RefreshCw size={14} aria-hidden="true" />
          {pair('Reload', 'Перечитать')}
        </button>
      )}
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
