// Keeps the document in step with the workspace: the theme attribute and root font size, the
// colour tokens and the language attribute. `system` follows the operating system live.

import { useLayoutEffect, useSyncExternalStore } from 'react';
import { applyDocumentLanguage } from '../i18n';
import { useAppStore } from '../store';
import { applyThemeAndFontScale, applyWorkspaceColors } from './applyAppearance';
import { subscribeToSystemTheme, systemPrefersDark } from './systemTheme';
import { resolveTheme } from './theme';
import type { EffectiveTheme } from './tokens';

const subscribe = (onChange: () => void) => subscribeToSystemTheme(onChange);
const snapshot = () => systemPrefersDark();

export function useSystemPrefersDark(): boolean {
  return useSyncExternalStore(subscribe, snapshot, () => false);
}

/** The theme the document shows now: the layout's choice, with `system` resolved. */
export function useEffectiveTheme(): EffectiveTheme {
  const choice = useAppStore((state) => state.workspace.layout.appearance.theme);
  return resolveTheme(choice, useSystemPrefersDark());
}

export function useDocumentAppearance(): void {
  const theme = useEffectiveTheme();
  const fontScale = useAppStore((state) => state.workspace.layout.appearance.fontScale);
  const colors = useAppStore((state) => state.workspace.layout.appearance.colors);
  const language = useAppStore((state) => state.workspace.language);

  // Layout effects: the document changes before the browser paints, so no frame shows the old look.
  useLayoutEffect(() => applyThemeAndFontScale(theme, fontScale), [theme, fontScale]);
  useLayoutEffect(() => applyWorkspaceColors(colors, theme), [colors, theme]);
  useLayoutEffect(() => applyDocumentLanguage(document, language), [language]);
}
