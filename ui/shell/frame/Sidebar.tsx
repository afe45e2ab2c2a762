// The left column: brand, "New Thought", the navigation tabs, the thought list, the workspace
// status row and the settings button, with a resize handle on its right edge.

import { PanelLeftClose, Settings } from 'lucide-react';
import { useState } from 'react';
import { AppLogo } from '../appearance/AppLogo';
import { ThoughtList } from '../thoughts/ThoughtList';
import { createThoughtReported, saveLayout, useAppStore } from '../store';
import { usePair, useTranslator } from '../useTranslator';
import { NavigationTabs } from './NavigationTabs';
import { PanelResizeHandle } from './PanelResizeHandle';

export function Sidebar({ onOpenSettings, resizable }: { onOpenSettings(): void; resizable: boolean }) {
  const { t, count } = useTranslator();
  const pair = usePair();
  const stored = useAppStore((state) => state.workspace.layout.sidebar.width);
  const busy = useAppStore((state) => state.busy);
  const thoughtCount = useAppStore((state) => state.thoughts.length);
  const [preview, setPreview] = useState<number | null>(null);
  const width = preview ?? stored;

  return (
    <aside
      className="sidebar"
      style={{ width }}
      aria-label={pair('Thoughts and navigation', 'Мысли и навигация')}
      data-testid="sidebar"
    >
      <div className="sidebar-brand">
        <AppLogo size={34} />
        <div className="brand-words">
          <span className="brand-name">KAVILO</span>
          <span className="brand-label">Voriruza</span>
        </div>
        <button
          type="button"
          className="icon-button"
          title={t('Collapse sidebar')}
          aria-label={t('Collapse sidebar')}
          data-testid="collapse-sidebar"
          disabled={busy}
          onClick={() =>
            saveLayout((layout) => {
              layout.sidebar.collapsed = true;
            })
          }
        >
          <PanelLeftClose size={17} aria-hidden="true" />
        </button>
      </div>
      <button
        type="button"
        className="primary-button new-thought"
        disabled={busy}
        aria-keyshortcuts="Control+N"
        data-testid="new-thought"
        onClick={createThoughtReported}
      >
        <span>{t('New Thought')}</span>
        <span className="mark" aria-hidden="true">
          ↗
        </span>
      </button>
      <NavigationTabs />
      <hr className="sidebar-divider" />
      <div className="sidebar-list">
        <ThoughtList />
      </div>
      <div className="sidebar-status">
        <span className="status-dot" aria-hidden="true" />
        <div className="status-words">
          <span className="status-title">{t('Local workspace')}</span>
          <span className="status-detail" data-testid="thought-count">
            {count(thoughtCount, 'thought')} · {t('on your device')}
          </span>
        </div>
        <button
          type="button"
          className="icon-button"
          title={t('Settings')}
          aria-label={t('Settings')}
          data-testid="sidebar-settings"
          onClick={onOpenSettings}
        >
          <Settings size={17} aria-hidden="true" />
        </button>
      </div>
      {resizable && (
        <PanelResizeHandle
          side="sidebar"
          width={stored}
          busy={busy}
          onPreview={setPreview}
          onSave={(next) =>
            saveLayout((layout) => {
              layout.sidebar.width = next;
            })
          }
        />
      )}
    </aside>
  );
}
