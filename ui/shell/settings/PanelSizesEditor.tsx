// Panel widths by range control, the keyboard-friendly twin of the resize handles.

import { WidthRange } from '../frame/WidthRange';
import { panelLimits } from '../panelGeometry';
import { saveLayout, useAppStore } from '../store';
import { usePair } from '../useTranslator';

export function PanelSizesEditor() {
  const pair = usePair();
  const busy = useAppStore((state) => state.busy);
  const sidebar = useAppStore((state) => state.workspace.layout.sidebar.width);
  const rightPanel = useAppStore((state) => state.workspace.layout.rightPanel.width);
  return (
    <section className="settings-section" data-testid="panel-sizes">
      <h3>{pair('Panel sizes', 'Размеры панелей')}</h3>
      <label className="range-row">
        <span>{pair('Sidebar', 'Левая панель')}</span>
        <WidthRange
          side="sidebar"
          stored={sidebar}
          min={panelLimits.sidebar.min}
          max={panelLimits.sidebar.max}
          label={pair('Sidebar width', 'Ширина левой панели')}
          busy={busy}
          testId="sidebar-width-range"
          onSave={(width) =>
            saveLayout((layout) => {
              layout.sidebar.width = width;
            })
          }
        />
        <output>{sidebar}</output>
      </label>
      <label className="range-row">
        <span>{pair('Right panel', 'Правая панель')}</span>
        <WidthRange
          side="rightPanel"
          stored={rightPanel}
          min={panelLimits.rightPanel.min}
          max={panelLimits.rightPanel.max}
          label={pair('Right panel width', 'Ширина правой панели')}
          busy={busy}
          testId="right-panel-width-range"
          onSave={(width) =>
            saveLayout((layout) => {
              layout.rightPanel.width = width;
            })
          }
        />
        <output>{rightPanel}</output>
      </label>
    </section>
  );
}
