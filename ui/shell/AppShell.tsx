// The frame of the interface: loads the workspace once, follows the appearance settings, and
// once the workspace is open lays out the sidebar, the main column, the dialogs and notices.
// Toasts sit at the top right below the top bar, clear of the composer at the foot of the view and
// of the right panel; where the window leaves no room for the right panel beside the thought, it
// opens over it as a drawer.

import { useEffect, useState, type CSSProperties } from 'react';
import { densityClassName, densityMetrics } from './appearance';
import { useDocumentAppearance } from './appearance/useDocumentAppearance';
import { BottomBar } from './frame/BottomBar';
import { MainView, useHasSelectedThought } from './frame/MainView';
import { WarningBanner } from './frame/Notices';
import { OutsideConflicts } from './frame/OutsideConflicts';
import { PromptDialog } from './frame/PromptDialog';
import { RightPanel } from './frame/RightPanel';
import { Sidebar } from './frame/Sidebar';
import { ThoughtLibraryOverlay } from './frame/ThoughtLibraryOverlay';
import { ToastArea } from './frame/Toasts';
import { TopBar } from './frame/TopBar';
import { useShortcuts } from './frame/useShortcuts';
import { useWidthRules } from './frame/useWidthRules';
import { LoadingScreen } from './LoadingScreen';
import { BackupsDialog } from './backups/BackupsDialog';
import { useBackupsPlace } from './backups/backupsPlace';
import { SettingsDialog } from './settings/SettingsDialog';
import {
  appStore,
  createThoughtReported,
  saveLayout,
  undoLayoutReported,
  useAppStore,
  watchOutsideChanges,
} from './store';
import { usePair } from './useTranslator';

function densityStyle(density: keyof typeof densityMetrics): CSSProperties {
  const metrics = densityMetrics[density];
  return {
    '--block-gap': `${metrics.blockGap}px`,
    '--block-padding-bottom': `${metrics.blockPaddingBottom}px`,
    '--first-block-top': `${metrics.firstBlockTop}px`,
    '--list-row-padding': `${metrics.listRowPadding}px`,
    '--block-line-height': String(metrics.blockLineHeight),
  } as CSSProperties;
}

const mainViewId = 'main-view';

function focusById(id: string): void {
  requestAnimationFrame(() => document.getElementById(id)?.focus());
}

function Frame() {
  const pair = usePair();
  const layout = useAppStore((state) => state.workspace.layout);
  const view = useAppStore((state) => state.view);
  const hasThought = useHasSelectedThought();
  const rules = useWidthRules();
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [libraryOpen, setLibraryOpen] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const backups = useBackupsPlace();
  const openSettings = () => setSettingsOpen(true);
  const { density } = layout.appearance;
  const sidebarShown = layout.sidebar.visible && !layout.sidebar.collapsed && !rules.narrow;
  const panelPossible = view === 'thoughts' && hasThought;
  // Too narrow for the panel beside the thought: the toggle opens it over the thought instead,
  // for this visit only; the saved flag keeps meaning the wide layout.
  const drawerMode = panelPossible && !rules.rightPanel;
  const rightPanelShown = layout.rightPanel.visible && panelPossible && rules.rightPanel;
  const drawerShown = drawerMode && drawerOpen;
  const stored = layout.rightPanel.width;
  const toastRight = rightPanelShown || drawerShown ? stored : 0;
  // The thought library stands in for the sidebar's list wherever the sidebar is not shown.
  const libraryShown = libraryOpen && !sidebarShown;

  const closeDrawer = () => {
    setDrawerOpen(false);
    focusById('toggle-right-panel');
  };
  const toggleRightPanel = () => {
    if (drawerMode) {
      setDrawerOpen(!drawerOpen);
      return;
    }
    void saveLayout((next) => {
      next.rightPanel.visible = !next.rightPanel.visible;
    });
  };

  useShortcuts({
    newThought: () => {
      if (!appStore.getState().busy) createThoughtReported();
    },
    search: () => {
      const field = document.querySelector<HTMLInputElement>('[data-search-field]');
      if (field && !libraryShown) {
        field.focus();
        field.select();
      } else {
        setLibraryOpen(true);
        focusById('library-search');
      }
    },
    settings: openSettings,
    undoLayout: () => {
      const { busy, workspace } = appStore.getState();
      if (!busy && workspace.history.length > 0) undoLayoutReported();
    },
    escape: () => {
      if (drawerShown) closeDrawer();
      else if (libraryShown) setLibraryOpen(false);
    },
  });
  // Other programs' changes are taken in once the workspace is open.
  useEffect(() => watchOutsideChanges(window), []);

  return (
    <div
      className={`app-frame ${densityClassName(density)}`}
      style={{ ...densityStyle(density), '--toast-right': `${toastRight}px` } as CSSProperties}
      data-testid="app-frame"
    >
      <a
        className="skip-link"
        href={`#${mainViewId}`}
        data-testid="skip-link"
        onClick={(event) => {
          // Focus, not navigation: the page's address stays as it is.
          event.preventDefault();
          document.getElementById(mainViewId)?.focus();
        }}
      >
        {pair('Skip to the main area', 'Перейти к основной области')}
      </a>
      {sidebarShown && <Sidebar onOpenSettings={openSettings} resizable={rules.resizeHandles} />}
      <div className="main-column">
        <TopBar
          onOpenSettings={openSettings}
          rightPanelOpen={drawerMode ? drawerShown : layout.rightPanel.visible}
          onToggleRightPanel={toggleRightPanel}
        />
        <WarningBanner />
        <div className="main-content">
          <main id={mainViewId} className="main-view" tabIndex={-1}>
            <MainView />
          </main>
          {rightPanelShown && <RightPanel resizable={rules.resizeHandles} />}
          {drawerShown && <RightPanel resizable={false} drawer onClose={closeDrawer} />}
        </div>
      </div>
      {settingsOpen && <SettingsDialog onClose={() => setSettingsOpen(false)} />}
      {backups.open && <BackupsDialog />}
      {libraryShown && <ThoughtLibraryOverlay onClose={() => setLibraryOpen(false)} />}
      {rules.narrow && <BottomBar libraryOpen={libraryOpen} setLibraryOpen={setLibraryOpen} />}
      <PromptDialog />
      <OutsideConflicts />
      <ToastArea />
    </div>
  );
}

/** The performance mark set when the open workspace is first on screen; the start-up benchmark reads it. */
export const workspaceShownMark = 'kavilo:workspace-shown';

/**
 * The interface. The workspace's load is started by the caller (`loadWorkspace`) before the first
 * render, so the host reads the files while the loading screen is being drawn.
 */
export function AppShell() {
  const loaded = useAppStore((state) => state.loaded);
  useDocumentAppearance();
  useEffect(() => {
    if (!loaded || performance.getEntriesByName(workspaceShownMark).length > 0) return;
    // Marked just after the frame that draws it.
    requestAnimationFrame(() => setTimeout(() => performance.mark(workspaceShownMark)));
  }, [loaded]);
  return loaded ? <Frame /> : <LoadingScreen />;
}
