// What the thoughts view shows when no thought is open: one line about the product and one
// action, creating a thought. In a workspace that has thoughts already (the open one was just
// deleted) the action is "New Thought", not the first one.

import { AppLogo } from './appearance/AppLogo';
import { createThoughtReported, useAppStore } from './store';
import { useTranslator } from './useTranslator';

const hints = [
  ['01 ', 'Write naturally'],
  ['02 ', 'Connect ideas'],
  ['03 ', 'Build your workspace'],
] as const;

export function WelcomeScreen() {
  const { t } = useTranslator();
  const busy = useAppStore((state) => state.busy);
  const hasThoughts = useAppStore((state) => state.thoughts.length > 0);
  return (
    <section className="welcome" data-testid="welcome">
      <div className="welcome-glow" aria-hidden="true" />
      <div className="welcome-content">
        <AppLogo size={88} className="welcome-logo" />
        <p className="eyebrow">{t('A SPACE FOR YOUR MIND')}</p>
        <h1 className="welcome-title">
          Kavilo Voriruza<span className="accent-dot">.</span>
        </h1>
        <p className="welcome-line">{t('Turn thoughts into a connected mind.')}</p>
        <button
          type="button"
          className="primary-button welcome-action"
          disabled={busy}
          data-testid="create-first-thought"
          onClick={createThoughtReported}
        >
          <span>{hasThoughts ? t('New Thought') : t('Create your first thought')}</span>
          <span className="mark" aria-hidden="true">
            ↗
          </span>
        </button>
        <ol className="welcome-hints">
          {hints.map(([number, words]) => (
            <li key={number}>
              <span className="hint-number">{number}</span>
              <strong>{t(words)}</strong>
            </li>
          ))}
        </ol>
      </div>
    </section>
  );
}
