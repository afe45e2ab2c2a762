// The tokens that workspace colours put on the root. A palette tints the accents, the graph and
// the logo for the current theme; a custom background recomputes every surface, border and text
// colour from the background itself, so it looks the same in the light and dark themes.

import {
  adjustForTheme,
  black,
  contrastRatio,
  inkFor,
  minimumContrast,
  mixColors,
  readableOn,
  white,
} from './colors';
import type { EffectiveTheme, TokenName } from './tokens';

/** The workspace's colour choice; every colour is "#" and six hexadecimal digits. */
export interface WorkspaceColors {
  readonly primary: string;
  readonly secondary: string;
  readonly avatar: string;
  readonly background?: string | undefined;
}

/** Where the colour editor starts when the workspace has no colours of its own. */
export const defaultWorkspaceColors: WorkspaceColors = Object.freeze({
  primary: '#355f96',
  secondary: '#7e9cba',
  avatar: '#355f96',
});

export const paletteTokenNames = [
  'brand',
  'brand-hover',
  'brand-ink',
  'accent',
  'accent-soft',
  'graph-node',
  'graph-block',
  'graph-edge',
  'logo-bg',
  'logo-ink',
] as const satisfies readonly TokenName[];

export const backgroundTokenNames = [
  'bg',
  'panel',
  'sidebar',
  'input',
  'text',
  'muted',
  'border',
  'border-strong',
  'hover',
  'map-dot',
  'accent',
  'accent-soft',
  'graph-node',
  'graph-block',
  'graph-edge',
  'success',
  'shadow',
] as const satisfies readonly TokenName[];

export type BackgroundTokenName = (typeof backgroundTokenNames)[number];
export type PaletteTokenName = (typeof paletteTokenNames)[number];

/** Every token workspace colours may set; all of them are cleared before new ones are set. */
export const workspaceColorTokenNames: readonly TokenName[] = [
  ...new Set<TokenName>([...paletteTokenNames, ...backgroundTokenNames]),
];

const successColor = '#478572';

export function backgroundShades(
  background: string,
  primary: string,
  secondary: string,
): Readonly<Record<BackgroundTokenName, string>> {
  const bg = background.toLowerCase();
  const text = inkFor(bg);
  const other = text === black ? white : black;
  const panel = mixColors(bg, other, 0.06);
  const sidebar = mixColors(bg, other, 0.03);
  const input = mixColors(bg, other, 0.09);
  const tint = mixColors(bg, primary, 0.12);
  const accentSoft = contrastRatio(tint, text) >= minimumContrast ? tint : mixColors(bg, other, 0.12);
  const surfaces = [bg, panel, sidebar, input, accentSoft];
  return {
    bg,
    panel,
    sidebar,
    input,
    text,
    muted: readableOn(mixColors(bg, text, 0.65), surfaces),
    border: mixColors(bg, text, 0.17),
    'border-strong': mixColors(bg, text, 0.32),
    hover: mixColors(bg, other, 0.12),
    'map-dot': mixColors(bg, text, 0.2),
    accent: readableOn(primary, surfaces),
    'accent-soft': accentSoft,
    'graph-node': readableOn(primary, surfaces),
    'graph-block': readableOn(secondary, surfaces),
    'graph-edge': mixColors(bg, text, 0.4),
    success: readableOn(successColor, surfaces),
    shadow: text === white ? '0 8px 28px #00000030' : '0 8px 28px #00000012',
  };
}

function paletteTokens(colors: WorkspaceColors, theme: EffectiveTheme): Record<PaletteTokenName, string> {
  const dark = theme === 'dark';
  const base = dark ? '#171c24' : white;
  const { primary, secondary, avatar } = colors;
  const brandInk = inkFor(primary);
  return {
    brand: primary,
    'brand-hover': mixColors(primary, brandInk === white ? black : white, 0.12),
    'brand-ink': brandInk,
    accent: adjustForTheme(primary, dark),
    'accent-soft': mixColors(base, primary, dark ? 0.22 : 0.1),
    'graph-node': adjustForTheme(primary, dark),
    'graph-block': adjustForTheme(secondary, dark),
    'graph-edge': mixColors(base, secondary, 0.55),
    'logo-bg': avatar,
    'logo-ink': inkFor(avatar),
  };
}

export interface WorkspaceColorStyle {
  /** Tokens to set on the root; every other token of `workspaceColorTokenNames` is cleared. */
  readonly tokens: Readonly<Partial<Record<TokenName, string>>>;
  readonly customBackground: boolean;
  /** The colour scheme forced by a custom background, or undefined to follow the theme. */
  readonly colorScheme: EffectiveTheme | undefined;
}

/** What the root carries for a colour choice (or none) under the effective theme. */
export function workspaceColorStyle(
  colors: WorkspaceColors | null | undefined,
  theme: EffectiveTheme,
): WorkspaceColorStyle {
  if (!colors) return { tokens: {}, customBackground: false, colorScheme: undefined };
  const tokens: Partial<Record<TokenName, string>> = paletteTokens(colors, theme);
  if (colors.background === undefined) return { tokens, customBackground: false, colorScheme: undefined };
  Object.assign(tokens, backgroundShades(colors.background, colors.primary, colors.secondary));
  return {
    tokens,
    customBackground: true,
    colorScheme: inkFor(colors.background) === white ? 'dark' : 'light',
  };
}
