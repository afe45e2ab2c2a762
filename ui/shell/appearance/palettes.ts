// The colour editor's choices: named palettes of primary and secondary colours, and background
// swatches. Palette names are shown in the interface language.

import type { Language } from '../i18n/language';
import { mixColors } from './colors';
import type { EffectiveTheme } from './tokens';
import type { WorkspaceColors } from './workspaceColors';

export interface WorkspacePalette {
  readonly russianName: string;
  readonly englishName: string;
  readonly primary: string;
  readonly secondary: string;
}

function palette(
  russianName: string,
  englishName: string,
  primary: string,
  secondary: string,
): WorkspacePalette {
  return Object.freeze({ russianName, englishName, primary, secondary });
}

export const workspacePalettes: readonly WorkspacePalette[] = Object.freeze([
  palette('Тихий синий', 'Quiet blue', '#355f96', '#7e9cba'),
  palette('Шалфей', 'Sage', '#496b59', '#99a77b'),
  palette('Океан', 'Ocean', '#286b7a', '#8aaeb6'),
  palette('Терракота', 'Terracotta', '#9a5844', '#b59a73'),
  palette('Чернила', 'Ink', '#464b62', '#9c9fb7'),
  palette('Роза', 'Rose', '#945b72', '#c59a9c'),
  palette('Лес', 'Forest', '#32665b', '#7c9c89'),
  palette('Лаванда', 'Lavender', '#74628e', '#a69cbb'),
  palette('Карамель', 'Caramel', '#86613e', '#b9a480'),
  palette('Арктика', 'Arctic', '#4b7186', '#99b7bd'),
  palette('Вино', 'Wine', '#854959', '#b69186'),
  palette('Графит', 'Graphite', '#525c66', '#99a3ad'),
  palette('Олива', 'Olive', '#656d43', '#ada77f'),
  palette('Глина', 'Clay', '#8d665b', '#baa89b'),
  palette('Индиго', 'Indigo', '#4b6096', '#8e9ec5'),
  palette('Мята', 'Mint', '#377969', '#8db8a6'),
]);

export const backgroundSwatches: readonly string[] = Object.freeze([
  '#f5f7fa',
  '#f7efdf',
  '#e6efdf',
  '#dceff0',
  '#e5eafa',
  '#f0e3ee',
  '#ead9c7',
  '#ffffff',
  '#171c24',
  '#1c3028',
  '#182e3b',
  '#302437',
]);

/** The background the colour field shows while the working copy has none. */
export function themeDefaultBackground(theme: EffectiveTheme): string {
  return theme === 'dark' ? '#171c24' : '#f5f7fa';
}

export function paletteName(choice: WorkspacePalette, language: Language): string {
  return language === 'ru' ? choice.russianName : choice.englishName;
}

function sameColor(a: string | undefined, b: string | undefined): boolean {
  return a !== undefined && b !== undefined && a.toLowerCase() === b.toLowerCase();
}

/** A palette shows as chosen when the working primary and secondary are its colours. */
export function isPaletteChosen(working: WorkspaceColors, choice: WorkspacePalette): boolean {
  return sameColor(working.primary, choice.primary) && sameColor(working.secondary, choice.secondary);
}

export function isSwatchChosen(working: WorkspaceColors, swatch: string): boolean {
  return sameColor(working.background, swatch);
}

/** The soft background a palette brings along: its primary mixed into the theme's base. */
export function paletteBackground(primary: string, theme: EffectiveTheme): string {
  return theme === 'dark' ? mixColors('#111318', primary, 0.22) : mixColors('#ffffff', primary, 0.12);
}

/** The working copy after choosing a palette; the logo colour stays as it was. */
export function choosePalette(
  working: WorkspaceColors,
  choice: WorkspacePalette,
  theme: EffectiveTheme,
): WorkspaceColors {
  return {
    primary: choice.primary,
    secondary: choice.secondary,
    avatar: working.avatar,
    background: paletteBackground(choice.primary, theme),
  };
}
