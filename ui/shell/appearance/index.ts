export { applyThemeAndFontScale, applyWorkspaceColors, type AppearanceRoot } from './applyAppearance';
export {
  adjustForTheme,
  contrastRatio,
  inkFor,
  isHexColor,
  mixColors,
  readableOn,
  relativeLuminance,
} from './colors';
export {
  backgroundSwatches,
  choosePalette,
  isPaletteChosen,
  isSwatchChosen,
  paletteBackground,
  paletteName,
  themeDefaultBackground,
  workspacePalettes,
  type WorkspacePalette,
} from './palettes';
export { subscribeToSystemTheme, systemPrefersDark } from './systemTheme';
export {
  densities,
  densityClassName,
  densityMetrics,
  fontScaleChoices,
  fontScaleLabel,
  resolveTheme,
  rootFontSize,
  rootFontSizePx,
  themeChoices,
  type Density,
  type ThemeChoice,
} from './theme';
export {
  blockFontFamily,
  builtInTokenCss,
  builtInTokens,
  customBackgroundAttribute,
  interfaceFontFamily,
  themeAttribute,
  tokenProperty,
  tokenVar,
  type EffectiveTheme,
  type TokenName,
} from './tokens';
export {
  backgroundShades,
  defaultWorkspaceColors,
  workspaceColorStyle,
  workspaceColorTokenNames,
  type WorkspaceColors,
} from './workspaceColors';
