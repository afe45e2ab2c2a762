import { describe, expect, it } from 'vitest';
import {
  backgroundShades,
  defaultWorkspaceColors,
  workspaceColorStyle,
  workspaceColorTokenNames,
} from './workspaceColors';

describe('workspaceColorStyle', () => {
  it('is empty without colours, so the built-in set shows through', () => {
    expect(workspaceColorStyle(undefined, 'dark')).toEqual({
      tokens: {},
      customBackground: false,
      colorScheme: undefined,
    });
  });

  it('tints the light theme from the default colours', () => {
    expect(workspaceColorStyle(defaultWorkspaceColors, 'light')).toEqual({
      tokens: {
        brand: '#355f96',
        'brand-hover': '#2f5484',
        'brand-ink': '#ffffff',
        accent: '#355f96',
        'accent-soft': '#ebeff5',
        'graph-node': '#355f96',
        'graph-block': '#566a7f',
        'graph-edge': '#b8c9d9',
        'logo-bg': '#355f96',
        'logo-ink': '#ffffff',
      },
      customBackground: false,
      colorScheme: undefined,
    });
  });

  it('lifts accents and the graph for the dark theme', () => {
    const { tokens } = workspaceColorStyle(defaultWorkspaceColors, 'dark');
    expect(tokens).toMatchObject({
      accent: '#a2b5cf',
      'graph-node': '#a2b5cf',
      'graph-block': '#9bb2c9',
      'accent-soft': '#1e2b3d',
      'graph-edge': '#506277',
    });
  });

  it.each([
    // A light primary takes black ink and lightens further on hover: 240 × 0.88 + 255 × 0.12 = 241.8.
    [{ primary: '#f0e3ee', secondary: '#7e9cba', avatar: '#ffffff' }, '#f2e6f0', '#000000', '#000000'],
    [{ primary: '#355F96', secondary: '#7e9cba', avatar: '#000000' }, '#2f5484', '#ffffff', '#ffffff'],
  ])('derives hover and inks from %o', (colors, hover, brandInk, logoInk) => {
    const { tokens } = workspaceColorStyle(colors, 'light');
    expect([tokens['brand-hover'], tokens['brand-ink'], tokens['logo-ink']]).toEqual([
      hover,
      brandInk,
      logoInk,
    ]);
  });

  it.each([
    ['#f7efdf', 'light'],
    ['#171C24', 'dark'],
  ] as const)(
    'lets a custom background %s decide every surface and the colour scheme %s',
    (background, scheme) => {
      const colors = { ...defaultWorkspaceColors, background };
      const inLight = workspaceColorStyle(colors, 'light');
      const inDark = workspaceColorStyle(colors, 'dark');
      expect(inLight.customBackground).toBe(true);
      expect(inLight.colorScheme).toBe(scheme);
      // The background's shades override the palette's accent tokens, so both themes look alike
      // except for the palette-only tokens that depend on the theme base.
      expect(inLight.tokens).toMatchObject(backgroundShades(background, colors.primary, colors.secondary));
      expect(inDark.tokens.bg).toBe(inLight.tokens.bg);
      expect(inDark.tokens.accent).toBe(inLight.tokens.accent);
    },
  );

  it('touches only tokens it also clears', () => {
    const { tokens } = workspaceColorStyle({ ...defaultWorkspaceColors, background: '#302437' }, 'dark');
    expect(Object.keys(tokens).every((name) => workspaceColorTokenNames.includes(name as never))).toBe(true);
    expect(workspaceColorTokenNames).toHaveLength(22);
  });
});

describe('backgroundShades', () => {
  it('derives a light background’s surfaces, text and readable accents', () => {
    expect(backgroundShades('#f7efdf', '#355f96', '#7e9cba')).toMatchObject({
      text: '#000000',
      panel: '#f7f0e1',
      sidebar: '#f7efe0',
      input: '#f8f0e2',
      muted: '#56544e',
      border: '#cdc6b9',
      accent: '#355f96',
      'accent-soft': '#e0ded6',
      'graph-block': '#4c5d70',
      success: '#376758',
      shadow: '0 8px 28px #00000012',
    });
  });

  it('derives a dark background’s surfaces with white text', () => {
    expect(backgroundShades('#171c24', '#355f96', '#7e9cba')).toMatchObject({
      text: '#ffffff',
      panel: '#161a22',
      accent: '#7592b8',
      'graph-block': '#7e9cba',
      shadow: '0 8px 28px #00000030',
    });
  });

  it('falls back to a neutral soft accent when the tint would not read', () => {
    // On mid-grey #777777 the text is black; the 12 % tint toward a black primary, #696969, gives
    // only 3.8:1 against it, so the soft accent moves away from the text instead.
    const shades = backgroundShades('#777777', '#000000', '#000000');
    expect(shades.text).toBe('#000000');
    expect(shades['accent-soft']).toBe('#878787'); // 119 × 0.88 + 255 × 0.12 = 135.32
  });
});
