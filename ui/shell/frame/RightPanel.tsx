// The frame of the panel beside an open thought: title row, contents, the width control at its
// foot and a resize handle on its left edge.

import { X } from 'lucide-react';
import { useState } from 'react';
import { panelLimits } from '../panelGeometry';
import { saveLayout, useAppStore } from '../store';
import { RightPanelContents } from '../thoughts/RightPanelContents';
import { useTranslator } from '../useTranslator';
import { PanelResizeHandle } from './PanelResizeHandle';
import { WidthRange } from './WidthRange';

function saveWidth(width: number): Promise<boolean> {
  return saveLayout((layout) => {
    layout.rightPanel.width = width;
  });
}

export function RightPanel({ resizable }: { resizable: boolean }) {
  const { t } = useTranslator();
  const stored = useAppStore((state) => state.workspace.layout.rightPanel.width);
  const busy = useAppStore((state) => state.busy);
  const [preview, setPreview] = useState<number | null>(null);

  return (
    <aside className="right-panel" style={{ width: preview ?? stored }} data-testid="right-panel">
      {resizable && (
        <PanelResizeHandle
          side="rightPanel"
          width={stored}
          busy={busy}
          onPreview={setPreview}
          onSave={saveWidth}
        />
      )}
      <div className="right-panel-title">
        <h2>{t('Thought details')}</h2>
        <button
          type="button"
          className="icon-button"
          title={t('Close right panel')}
          aria-label={t('Close right panel')}
          data-testid="close-right-panel"
          disabled={busy}
          onClick={() =>
            saveLayout((layout) => {
              layout.rightPanel.visible = false;
            })
          }
        >
          <X size={17} aria-hidden="true" />
        </button>
      </div>
      <div className="right-panel-body">
        <RightPanelContents />
      </div>
      <label className="right-panel-width">
        <span>{t('Panel width')}</span>
        <WidthRange
          side="rightPanel"
          stored={stored}
          min={panelLimits.rightPanel.min}
          max={panelLimits.rightPanel.max}
          label={t('Right panel width')}
          busy={busy}
          saveOnAnyKey
          onSave={saveWidth}
          testId="right-panel-width"
        />
      </label>
    </aside>
  );
}
