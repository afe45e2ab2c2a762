// The floating bar of narrow windows: the same tabs as the Sidebar and a "New Thought" button.
// The thoughts tab opens and closes the thought library, which stands in for the Sidebar's list.

import { Plus } from 'lucide-react';
import { showsBuilderEntry, viewLabels, visibleTabs, type AppView } from '../navigation';
import { appStore, createThoughtReported, useAppStore } from '../store';
import { useTranslator } from '../useTranslator';
import { viewIcons } from './viewIcons';

interface Props {
  libraryOpen: boolean;
  setLibraryOpen(open: boolean): void;
}

export function BottomBar({ libraryOpen, setLibraryOpen }: Props) {
  const { t } = useTranslator();
  const layout = useAppStore((state) => state.workspace.layout);
  const view = useAppStore((state) => state.view);
  const busy = useAppStore((state) => state.busy);

  const choose = (next: AppView) => {
    appStore.setState({ view: next });
    setLibraryOpen(next === 'thoughts' ? !libraryOpen : false);
  };
  const tabs: AppView[] = [
    ...visibleTabs(layout),
    ...(showsBuilderEntry(layout) ? (['builder'] as const) : []),
  ];

  return (
    <nav className="bottom-bar" aria-label={t('Navigation')} data-testid="bottom-bar">
      {tabs.map((tab) => {
        const Icon = viewIcons[tab];
        return (
          <button
            key={tab}
            type="button"
            className={view === tab ? 'bottom-tab active' : 'bottom-tab'}
            aria-current={view === tab ? 'page' : undefined}
            data-testid={`bottom-tab-${tab}`}
            onClick={() => choose(tab)}
          >
            <Icon size={18} aria-hidden="true" />
            <span>{t(viewLabels[tab])}</span>
          </button>
        );
      })}
      <button
        type="button"
        className="bottom-new"
        title={t('New Thought')}
        aria-label={t('New Thought')}
        disabled={busy}
        data-testid="bottom-new-thought"
        onClick={() => {
          setLibraryOpen(false);
          createThoughtReported();
        }}
      >
        <Plus size={20} aria-hidden="true" />
      </button>
    </nav>
  );
}
