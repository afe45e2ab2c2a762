// The tab buttons of the Sidebar: the ordered views, draggable to reorder, then the AI Builder
// entry, always last and never draggable. Switching views is run-time state and saves nothing.

import { useState, type DragEvent } from 'react';
import type { TabView } from '../../model/records';
import {
  effectiveTabOrder,
  moveTab,
  showsBuilderEntry,
  tabDragType,
  viewLabels,
  visibleTabs,
  type AppView,
} from '../navigation';
import { appStore, saveLayout, useAppStore } from '../store';
import { useTranslator } from '../useTranslator';
import { viewIcons } from './viewIcons';

function TabButton({
  view,
  active,
  onSelect,
  drag,
}: {
  view: AppView;
  active: boolean;
  onSelect(): void;
  drag?: {
    draggable: boolean;
    onDragStart(event: DragEvent<HTMLButtonElement>): void;
    onDragOver(event: DragEvent<HTMLButtonElement>): void;
    onDrop(event: DragEvent<HTMLButtonElement>): void;
    onDragEnd(): void;
  };
}) {
  const { t } = useTranslator();
  const Icon = viewIcons[view];
  return (
    <button
      type="button"
      className={active ? 'nav-tab active' : 'nav-tab'}
      aria-current={active ? 'page' : undefined}
      data-testid={`tab-${view}`}
      onClick={onSelect}
      {...drag}
    >
      <Icon size={17} aria-hidden="true" />
      <span className="nav-tab-label">{t(viewLabels[view])}</span>
      {view === 'builder' && <span className="nav-badge">{t('AI')}</span>}
    </button>
  );
}

export function NavigationTabs() {
  const layout = useAppStore((state) => state.workspace.layout);
  const view = useAppStore((state) => state.view);
  const busy = useAppStore((state) => state.busy);
  const { t } = useTranslator();
  const [dragged, setDragged] = useState<TabView | null>(null);
  const select = (next: AppView) => appStore.setState({ view: next });

  const dragProps = (target: TabView) => ({
    draggable: !busy,
    onDragStart(event: DragEvent<HTMLButtonElement>) {
      if (busy) {
        event.preventDefault();
        return;
      }
      setDragged(target);
      event.dataTransfer.setData(tabDragType, target);
      event.dataTransfer.effectAllowed = 'move';
    },
    onDragOver(event: DragEvent<HTMLButtonElement>) {
      // Only a tab of this bar may be dropped here; anything else is refused by not accepting.
      if (dragged === null) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'move';
    },
    onDrop(event: DragEvent<HTMLButtonElement>) {
      if (dragged === null) return;
      event.preventDefault();
      const moving = dragged;
      setDragged(null);
      if (moving === target) return;
      saveLayout((next) => {
        next.tabOrder = moveTab(effectiveTabOrder(next), moving, target);
      });
    },
    onDragEnd: () => setDragged(null),
  });

  return (
    <nav className="nav-tabs" aria-label={t('Navigation')} data-testid="sidebar-tabs">
      {visibleTabs(layout).map((tab) => (
        <TabButton
          key={tab}
          view={tab}
          active={view === tab}
          onSelect={() => select(tab)}
          drag={dragProps(tab)}
        />
      ))}
      {showsBuilderEntry(layout) && (
        <TabButton view="builder" active={view === 'builder'} onSelect={() => select('builder')} />
      )}
    </nav>
  );
}
