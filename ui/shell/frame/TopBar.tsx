// The bar above the main view: expand the hidden sidebar, where you are, whether your work is
// saved, and the layout buttons.

import { PanelLeftOpen, PanelRight, Settings, Undo2 } from 'lucide-react';
import { viewLabels, isAppView } from '../navigation';
import { saveStatus } from '../saveStatus';
import { saveLayout, undoLayoutReported, usePlannerSaveStates, useAppStore } from '../store';
import { useTranslator } from '../useTranslator';

function SaveStatusLine() {
  const { t } = useTranslator();
  const busy = useAppStore((state) => state.busy);
  const error = useAppStore((state) => state.error);
  const view = useAppStore((state) => state.view);
  const { journal, tasks } = usePlannerSaveStates();
  const status = saveStatus({ busy, error, view, journal, tasks });
  const tone = status === 'Saving…' ? 'saving' : status === 'Needs attention' ? 'attention' : 'saved';
  return (
    <span className={`save-status save-status-${tone}`} role="status" data-testid="save-status">
      <span className="save-status-dot" aria-hidden="true" />
      {t(status)}
    </span>
  );
}

export function TopBar({
  onOpenSettings,
  rightPanelOpen,
  onToggleRightPanel,
}: {
  onOpenSettings(): void;
  /** Whether the right panel is open: the saved flag, or the drawer where the window is narrow. */
  rightPanelOpen: boolean;
  onToggleRightPanel(): void;
}) {
  const { t } = useTranslator();
  const sidebar = useAppStore((state) => state.workspace.layout.sidebar);
  const view = useAppStore((state) => state.view);
  const busy = useAppStore((state) => state.busy);
  const historyEmpty = useAppStore((state) => state.workspace.history.length === 0);
  const sidebarHidden = !sidebar.visible || sidebar.collapsed;

  return (
    <header className="top-bar" data-testid="top-bar">
      {sidebarHidden && (
        <button
          type="button"
          className="icon-button"
          title={t('Expand sidebar')}
          aria-label={t('Expand sidebar')}
          data-testid="expand-sidebar"
          disabled={busy}
          onClick={() =>
            saveLayout((layout) => {
              layout.sidebar.visible = true;
              layout.sidebar.collapsed = false;
            })
          }
        >
          <PanelLeftOpen size={17} aria-hidden="true" />
        </button>
      )}
      <nav className="breadcrumb" aria-label={t('Workspace')}>
        <span className="breadcrumb-root">{t('Workspace')}</span>
        <span className="breadcrumb-slash" aria-hidden="true">
          /
        </span>
        <strong data-testid="breadcrumb-view">{isAppView(view) ? t(viewLabels[view]) : view}</strong>
      </nav>
      <SaveStatusLine />
      <div className="top-bar-actions">
        <button
          type="button"
          className="icon-button"
          title={t('Undo layout')}
          aria-label={t('Undo layout')}
          data-testid="undo-layout"
          aria-keyshortcuts="Control+Z"
          disabled={historyEmpty || busy}
          onClick={undoLayoutReported}
        >
          <Undo2 size={17} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="icon-button"
          title={t('Toggle right panel')}
          aria-label={t('Toggle right panel')}
          aria-pressed={rightPanelOpen}
          id="toggle-right-panel"
          data-testid="toggle-right-panel"
          disabled={busy}
          onClick={onToggleRightPanel}
        >
          <PanelRight size={17} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="icon-button"
          title={t('Workspace settings')}
          aria-label={t('Workspace settings')}
          aria-keyshortcuts="Control+Comma"
          data-testid="topbar-settings"
          onClick={onOpenSettings}
        >
          <Settings size={17} aria-hidden="true" />
        </button>
      </div>
    </header>
  );
}
