// Panel widths and their limits, and how a pointer drag or a key press turns into a width.
// Everything clamps before it reaches the layout, so a resize can never produce a width that the
// layout validation would refuse.

export type PanelSide = 'sidebar' | 'rightPanel';

export interface WidthLimits {
  readonly min: number;
  readonly max: number;
}

export const panelLimits: Readonly<Record<PanelSide, WidthLimits>> = {
  sidebar: { min: 200, max: 420 },
  rightPanel: { min: 220, max: 440 },
};

/** Pixels per arrow key press. */
export const keyStep = 10;

/** Keys after whose release a range control saves its value. */
export const rangeSaveKeys: ReadonlySet<string> = new Set([
  'ArrowLeft',
  'ArrowRight',
  'Home',
  'End',
  'PageUp',
  'PageDown',
]);

/** A whole number of pixels within the panel's limits. */
export function clampPanelWidth(side: PanelSide, width: number): number {
  const { min, max } = panelLimits[side];
  if (!Number.isFinite(width)) return min;
  return Math.min(max, Math.max(min, Math.round(width)));
}

/**
 * The width while dragging the handle: the right panel sits on the right edge, so it grows when
 * the handle moves left.
 */
export function dragWidth(side: PanelSide, startWidth: number, startX: number, x: number): number {
  const direction = side === 'sidebar' ? 1 : -1;
  return clampPanelWidth(side, startWidth + (x - startX) * direction);
}

/** The width a key press on the handle asks for, or undefined for a key the handle ignores. */
export function keyWidth(side: PanelSide, width: number, key: string): number | undefined {
  const direction = side === 'sidebar' ? 1 : -1;
  switch (key) {
    case 'ArrowRight':
      return clampPanelWidth(side, width + keyStep * direction);
    case 'ArrowLeft':
      return clampPanelWidth(side, width - keyStep * direction);
    case 'Home':
      return panelLimits[side].min;
    case 'End':
      return panelLimits[side].max;
    default:
      return undefined;
  }
}
