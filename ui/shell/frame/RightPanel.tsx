// The frame of the panel beside an open thought: title row, contents, the width control at its
// foot and a resize handle on its left edge. Where the window is too narrow for it beside the
// thought, the same panel opens over the thought as a drawer: the title row's close button and
// Escape close the drawer, and nothing about it is saved.

import { X } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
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

export function RightPanel({
  resizable,
  drawer = false,
  onClose,
}: {
  resizable: boolean;
  drawer?: boolean;
  /** Closes the drawer; the docked panel closes by saving the layout. */
  onClose?: () => void;
}) {
  const { t } = useTranslator();
  const titleId = useId();
  const stored = useAppStore((state) => state.workspace.layout.rightPanel.width);
  const busy = useAppStore((state) => state.busy);
  const [preview, setPreview] = useState<number | null>(null);
  const closeButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    // A drawer takes the focus when it opens, so the keyboard is where the eyes are.
    if (drawer) closeButton.current?.focus();
  }, [drawer]);

  const close = () => {
    if (drawer && onClose) {
      onClose();
      return;
    }
    void saveLayout((layout) => {
      layout.rightPanel.visible = false;
    });
  };

  return (
    <aside
      className={drawer ? 'right-panel right-panel-drawer' : 'right-panel'}
      style={{ width: preview ?? stored }}
      aria-labelledby={titleId}
      data-testid="right-panel"
      data-drawer={drawer ? '' : undefined}
      onKeyDown={(event) => {
        if (drawer && event.key === 'Escape' && !event.defaultPrevented) {
          event.preventDefault();
          close();
        }
      }}
    >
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
        <h2 id={titleId}>{t('Thought details')}</h2>
        <button
          ref={closeButton}
          type="button"
          className="icon-button"
          title={t('Close right panel')}
          aria-label={t('Close right panel')}
          data-testid="close-right-panel"
          disabled={busy && !drawer}
          onClick={close}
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
