// The vertical separator on a panel's edge: drag it or use the arrow keys, Home and End. A drag
// only previews the width until release, so one drag is one saved layout change.

import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { dragWidth, keyWidth, panelLimits, type PanelSide } from '../panelGeometry';
import { usePair } from '../useTranslator';

interface Props {
  side: PanelSide;
  /** The stored width. */
  width: number;
  busy: boolean;
  /** Shows a width during a drag, or the stored width again with null. */
  onPreview(width: number | null): void;
  onSave(width: number): void;
}

export function PanelResizeHandle({ side, width, busy, onPreview, onSave }: Props) {
  const pair = usePair();
  const drag = useRef<{ x: number; width: number } | null>(null);
  const { min, max } = panelLimits[side];
  const label =
    side === 'sidebar'
      ? pair('Sidebar width', 'Ширина левой панели')
      : pair('Right panel width', 'Ширина правой панели');

  const end = () => {
    if (!drag.current) return;
    drag.current = null;
    onPreview(null);
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (busy || event.button !== 0) return;
    event.preventDefault();
    drag.current = { x: event.clientX, width };
    event.currentTarget.setPointerCapture(event.pointerId);
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    if (start) onPreview(dragWidth(side, start.width, start.x, event.clientX));
  };
  const onPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    if (!start) return;
    const next = dragWidth(side, start.width, start.x, event.clientX);
    end();
    onSave(next);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (busy) return;
    const next = keyWidth(side, width, event.key);
    if (next === undefined) return;
    event.preventDefault();
    onSave(next);
  };

  return (
    <div
      className={`resize-handle resize-handle-${side}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={width}
      tabIndex={0}
      data-testid={`resize-${side}`}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={end}
      onLostPointerCapture={end}
      onKeyDown={onKeyDown}
    />
  );
}
