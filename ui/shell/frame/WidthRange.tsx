// A range control for a panel width. It moves freely while held and saves on release, so one
// adjustment is one saved layout change; a refused save puts it back on the stored width.

import { useState } from 'react';
import { clampPanelWidth, rangeSaveKeys, type PanelSide } from '../panelGeometry';

interface Props {
  side: PanelSide;
  stored: number;
  min: number;
  max: number;
  label: string;
  busy: boolean;
  /** Save after every key release, not only after the keys that move a range control. */
  saveOnAnyKey?: boolean;
  /** Resolves with whether the width was saved. */
  onSave(width: number): Promise<boolean>;
  testId: string;
}

export function WidthRange({
  side,
  stored,
  min,
  max,
  label,
  busy,
  saveOnAnyKey = false,
  onSave,
  testId,
}: Props) {
  const [value, setValue] = useState(stored);
  const [seen, setSeen] = useState(stored);
  // Start again from the stored width whenever it changes (undo, the other control, a reload).
  if (seen !== stored) {
    setSeen(stored);
    setValue(stored);
  }
  const save = () => {
    // Releasing a key or the pointer without moving the value (tabbing in, a click on the thumb)
    // would otherwise leave an empty entry in the undo history.
    if (busy || clampPanelWidth(side, value) === stored) return;
    void onSave(clampPanelWidth(side, value)).then((saved) => {
      if (!saved) setValue(stored);
    });
  };
  return (
    <input
      type="range"
      min={min}
      max={max}
      step={1}
      value={value}
      aria-label={label}
      disabled={busy}
      data-testid={testId}
      onChange={(event) => setValue(Number(event.target.value))}
      onPointerUp={save}
      onKeyUp={(event) => {
        if (saveOnAnyKey || rangeSaveKeys.has(event.key)) save();
      }}
    />
  );
}
