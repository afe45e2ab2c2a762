// Puts the appearance on the document root: the effective theme and the root font size, and the
// workspace colour tokens. The values come from the pure functions beside this file; this part
// only writes them, so it stays small enough to trust without a browser.

import { rootFontSize } from './theme';
import { customBackgroundAttribute, themeAttribute, tokenProperty, type EffectiveTheme } from './tokens';
import { workspaceColorStyle, workspaceColorTokenNames, type WorkspaceColors } from './workspaceColors';

/** The part of the root element this needs; `document.documentElement` fits. */
export interface AppearanceRoot {
  readonly style: {
    setProperty(name: string, value: string): void;
    removeProperty(name: string): string;
  };
  setAttribute(name: string, value: string): void;
  removeAttribute(name: string): void;
}

function documentRoot(): AppearanceRoot {
  if (typeof document === 'undefined') throw new Error('There is no document to apply the appearance to.');
  return document.documentElement;
}

/** Sets the theme attribute (which selects the built-in token set) and the root font size. */
export function applyThemeAndFontScale(
  theme: EffectiveTheme,
  fontScale: number,
  root: AppearanceRoot = documentRoot(),
): void {
  const fontSize = rootFontSize(fontScale);
  root.setAttribute(themeAttribute, theme);
  root.style.setProperty('font-size', fontSize);
}

/**
 * Recolours the root for the workspace colours (or clears them, leaving the built-in set). The
 * tokens are computed before anything is touched, so a bad colour leaves the root as it was.
 */
export function applyWorkspaceColors(
  colors: WorkspaceColors | null | undefined,
  theme: EffectiveTheme,
  root: AppearanceRoot = documentRoot(),
): void {
  const { tokens, customBackground, colorScheme } = workspaceColorStyle(colors, theme);
  for (const name of workspaceColorTokenNames) root.style.removeProperty(tokenProperty(name));
  for (const name of workspaceColorTokenNames) {
    const value = tokens[name];
    if (value !== undefined) root.style.setProperty(tokenProperty(name), value);
  }
  if (customBackground) root.setAttribute(customBackgroundAttribute, 'true');
  else root.removeAttribute(customBackgroundAttribute);
  if (colorScheme === undefined) root.style.removeProperty('color-scheme');
  else root.style.setProperty('color-scheme', colorScheme);
}
