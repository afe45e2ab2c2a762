// The frame of the interface: loads the workspace once, follows the appearance settings, and
// once the workspace is open lays out the sidebar, the main column, the dialogs and notices.

import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { densityClassName, densityMetrics } from './appearance';
import { useDocumentAppearance } from './appearance/useDocumentAppearance';
import { BottomBar } from './frame/BottomBar';
import { MainView, useHasSelectedThought } from './frame/MainView';
import { ErrorToast, WarningBanner } from './frame/Notices';
import { OutsideConflicts } from './frame/OutsideConflicts';
import { PromptDialog } from './frame/PromptDialog';
import { RightPanel } from './frame/RightPanel';
import { Sidebar } from './frame/Sidebar';
import { ThoughtLibraryOverlay } from './frame/ThoughtLibraryOverlay';
import { TopBar } from './frame/TopBar';
import { useWidthRules } from './frame/useWidthRules';
import { LoadingScreen } from './LoadingScreen';
import { SettingsDialog } from './settings/SettingsDialog';
import { loadWorkspace, outsideChanges, useAppStore } from './store';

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

function Frame() {
  const layout = useAppStore((state) => state.workspace.layout);
  const view = useAppStore((state) => state.view);
  const hasThought = useHasSelectedThought();
  const rules = useWidthRules();
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [libraryOpen, setLibraryOpen] = useState(false);
  const openSettings = () => setSettingsOpen(true);
  const { density } = layout.appearance;
  const sidebarShown = layout.sidebar.visible && !layout.sidebar.collapsed && !rules.narrow;
  const rightPanelShown = layout.rightPanel.visible && view === 'thoughts' && hasThought && rules.rightPanel;
  // Other programs' changes are taken in once the workspace is open.
  useEffect(() => outsideChanges.start(window), []);

  return (
    <div
      className={`app-frame ${densityClassName(density)}`}
      style={densityStyle(density)}
      data-testid="app-frame"
    >
      {sidebarShown && <Sidebar onOpenSettings={openSettings} resizable={rules.resizeHandles} />}
      <div className="main-column">
        <TopBar onOpenSettings={openSettings} />
        <WarningBanner />
        <div className="main-content">
          <main className="main-view">
            <MainView />
          </main>
          {rightPanelShown && <RightPanel resizable={rules.resizeHandles} />}
        </div>
      </div>
      {settingsOpen && <SettingsDialog onClose={() => setSettingsOpen(false)} />}
      {rules.narrow && libraryOpen && <ThoughtLibraryOverlay onClose={() => setLibraryOpen(false)} />}
      {rules.narrow && <BottomBar libraryOpen={libraryOpen} setLibraryOpen={setLibraryOpen} />}
      <PromptDialog />
      <OutsideConflicts />
      <ErrorToast />
    </div>
  );
}

export function AppShell() {
  const loaded = useAppStore((state) => state.loaded);
  const started = useRef(false);
  useDocumentAppearance();
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    loadWorkspace();
  }, []);
  return loaded ? <Frame /> : <LoadingScreen />;
}
