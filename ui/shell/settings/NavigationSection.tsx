// Hidden views stay reachable from here, and the navigation can be brought back in one step.

import type { AppView } from '../navigation';
import { appStore, saveLayout } from '../store';
import { useTranslator } from '../useTranslator';

export function NavigationSection({ onClose }: { onClose(): void }) {
  const { t } = useTranslator();
  const go = (view: AppView) => {
    appStore.setState({ view });
    onClose();
  };
  return (
    <section className="settings-section" data-testid="navigation-section">
      <h3>{t('Navigation')}</h3>
      <p className="muted">{t('Hidden views are always accessible here.')}</p>
      <div className="settings-actions">
        <button type="button" className="secondary-button" data-testid="go-graph" onClick={() => go('graph')}>
          {t('Graph')}
        </button>
        <button
          type="button"
          className="secondary-button"
          data-testid="go-builder"
          onClick={() => go('builder')}
        >
          {t('AI Builder')}
        </button>
        <button
          type="button"
          className="secondary-button"
          data-testid="restore-navigation"
          onClick={() =>
            saveLayout((layout) => {
              layout.hiddenNavigation = [];
              layout.sidebar.visible = true;
              layout.sidebar.collapsed = false;
            })
          }
        >
          {t('Restore navigation')}
        </button>
      </div>
    </section>
  );
}
