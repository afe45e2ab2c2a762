// Shown until the workspace is open: what is happening, or why it could not open and a retry.

import { loadWorkspace, useAppStore } from './store';
import { useTranslator } from './useTranslator';

export function LoadingScreen() {
  const { t, errorText } = useTranslator();
  const error = useAppStore((state) => state.error);
  const failed = error !== null && error !== '';
  return (
    <main className="loading-screen" data-testid="loading-screen">
      <h1>Kavilo Voriruza</h1>
      <p className={failed ? 'loading-error' : 'muted'} role={failed ? 'alert' : 'status'}>
        {failed ? errorText(error) : t('Opening your workspace…')}
      </p>
      {failed && (
        <button type="button" className="primary-button" data-testid="retry-load" onClick={loadWorkspace}>
          {t('Retry')}
        </button>
      )}
    </main>
  );
}
