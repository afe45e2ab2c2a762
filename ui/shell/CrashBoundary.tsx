// The failure boundary around the whole interface: a rendering failure anywhere replaces
// everything with a calm screen and a way to start again. Saved files are never at risk here,
// because nothing is saved by rendering.

import { Component, type ReactNode } from 'react';
import { getTranslator, type Language, type Translator } from './i18n';
import { appStore } from './store';

function crashTranslator(): Translator {
  // The store may be what failed; fall back to English rather than fail a second time.
  try {
    const language: Language = appStore.getState().workspace.language;
    return getTranslator(language);
  } catch {
    return getTranslator('en');
  }
}

export function CrashScreen() {
  const { t } = crashTranslator();
  return (
    <main className="crash-screen" data-testid="crash-screen">
      <h1>{t('Let’s reopen your workspace.')}</h1>
      <p className="muted">
        {t('The interface hit an unexpected problem. Saved files are still on your device.')}
      </p>
      <button type="button" className="primary-button" onClick={() => window.location.reload()}>
        {t('Reload Kavilo')}
      </button>
    </main>
  );
}

export class CrashBoundary extends Component<{ children: ReactNode }, { crashed: boolean }> {
  override state = { crashed: false };

  static getDerivedStateFromError(): { crashed: boolean } {
    return { crashed: true };
  }

  override render() {
    return this.state.crashed ? <CrashScreen /> : this.props.children;
  }
}
