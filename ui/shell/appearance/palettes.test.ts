import { describe, expect, it } from 'vitest';
import { isHexColor } from './colors';
import {
  backgroundSwatches,
  choosePalette,
  isPaletteChosen,
  isSwatchChosen,
  paletteBackground,
  paletteName,
  themeDefaultBackground,
  workspacePalettes,
} from './palettes';
import { defaultWorkspaceColors } from './workspaceColors';

describe('workspacePalettes and backgroundSwatches', () => {
  it('hold 16 palettes with distinct names and 12 swatches, every colour well formed', () => {
    expect(workspacePalettes).toHaveLength(16);
    expect(new Set(workspacePalettes.map((p) => p.englishName)).size).toBe(16);
    expect(new Set(workspacePalettes.map((p) => p.russianName)).size).toBe(16);
    expect(backgroundSwatches).toHaveLength(12);
    const colors = [...workspacePalettes.flatMap((p) => [p.primary, p.secondary]), ...backgroundSwatches];
    expect(colors.filter((color) => !isHexColor(color) || color !== color.toLowerCase())).toEqual([]);
  });

  it('start with the default palette, which matches the default colours', () => {
    const [first] = workspacePalettes;
    expect(first && paletteName(first, 'en')).toBe('Quiet blue');
    expect(first && paletteName(first, 'ru')).toBe('Тихий синий');
    expect(first && isPaletteChosen(defaultWorkspaceColors, first)).toBe(true);
  });
});

describe('choosePalette', () => {
  const quietBlue = workspacePalettes[0]!;
  const sage = workspacePalettes[1]!;
  const working = { primary: '#111111', secondary: '#222222', avatar: '#abcdef' };

  it.each([
    ['light', '#e7ecf2'],
    ['dark', '#192434'],
  ] as const)('in the %s theme brings the background %s and keeps the logo colour', (theme, background) => {
    expect(choosePalette(working, quietBlue, theme)).toEqual({
      primary: '#355f96',
      secondary: '#7e9cba',
      avatar: '#abcdef',
      background,
    });
    expect(paletteBackground(quietBlue.primary, theme)).toBe(background);
  });

  it('marks the chosen palette whatever the colours’ case', () => {
    const chosen = { ...working, primary: '#496B59', secondary: '#99A77B' };
    expect(workspacePalettes.filter((p) => isPaletteChosen(chosen, p))).toEqual([sage]);
  });
});

describe('isSwatchChosen', () => {
  it('is pressed only for the working background', () => {
    const working = { ...defaultWorkspaceColors, background: '#F7EFDF' };
    expect(backgroundSwatches.filter((swatch) => isSwatchChosen(working, swatch))).toEqual(['#f7efdf']);
    expect(backgroundSwatches.some((swatch) => isSwatchChosen(defaultWorkspaceColors, swatch))).toBe(false);
  });
});

describe('themeDefaultBackground', () => {
  it('is the built-in background of the theme', () => {
    expect([themeDefaultBackground('light'), themeDefaultBackground('dark')]).toEqual(['#f5f7fa', '#171c24']);
  });
});
