// Theme, density and font scale: the appearance choices of the layout, turned into what the
// document shows. All pure; applying them to the document lives in applyAppearance.

import type { EffectiveTheme } from './tokens';

export const themeChoices = ['system', 'light', 'dark'] as const;
export type ThemeChoice = (typeof themeChoices)[number];

/** `system` follows the operating system's dark preference at this moment. */
export function resolveTheme(choice: ThemeChoice, systemPrefersDark: boolean): EffectiveTheme {
  if (choice === 'system') return systemPrefersDark ? 'dark' : 'light';
  if (choice === 'light' || choice === 'dark') return choice;
  throw new Error(`Unknown theme ${JSON.stringify(choice)}; expected "system", "light" or "dark".`);
}

export const densities = ['comfortable', 'compact'] as const;
export type Density = (typeof densities)[number];

/** The class on the interface element; the stylesheet keys its spacing off it. */
export function densityClassName(density: Density): `density-${Density}` {
  return `density-${density}`;
}

export interface DensityMetrics {
  /** Pixels between blocks. */
  readonly blockGap: number;
  /** Pixels of inner space under each block's text. */
  readonly blockPaddingBottom: number;
  /** Pixels above the first block. */
  readonly firstBlockTop: number;
  /** Pixels of inner space above and below each thought list row. */
  readonly listRowPadding: number;
  readonly blockLineHeight: number;
}

export const densityMetrics: Readonly<Record<Density, DensityMetrics>> = {
  comfortable: {
    blockGap: 22,
    blockPaddingBottom: 26,
    firstBlockTop: 54,
    listRowPadding: 10,
    blockLineHeight: 1.85,
  },
  compact: {
    blockGap: 16,
    blockPaddingBottom: 16,
    firstBlockTop: 30,
    listRowPadding: 6,
    blockLineHeight: 1.6,
  },
};

/** The scales offered in the settings dialog; the builder may set anything from 0.85 to 1.3. */
export const fontScaleChoices = [0.85, 1, 1.15, 1.3] as const;

/** Every size of the interface is relative to the root font size. */
export const baseFontSizePx = 14;

function checkFontScale(fontScale: number): number {
  if (!Number.isFinite(fontScale) || fontScale <= 0) {
    throw new RangeError(`A font scale must be a positive number, got ${fontScale}.`);
  }
  return fontScale;
}

/** 14 × the scale, rid of binary noise (14 × 1.15 is 16.099999999999998 in floating point). */
export function rootFontSizePx(fontScale: number): number {
  return Math.round(baseFontSizePx * checkFontScale(fontScale) * 1000) / 1000;
}

export function rootFontSize(fontScale: number): string {
  return `${rootFontSizePx(fontScale)}px`;
}

/** "85%", "100%", "115%", "130%". */
export function fontScaleLabel(fontScale: number): string {
  return `${Math.round(checkFontScale(fontScale) * 100)}%`;
}
