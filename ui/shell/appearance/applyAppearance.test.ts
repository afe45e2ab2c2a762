import { describe, expect, it } from 'vitest';
import { applyThemeAndFontScale, applyWorkspaceColors, type AppearanceRoot } from './applyAppearance';
import { defaultWorkspaceColors } from './workspaceColors';

// Stands in for document.documentElement: its own style properties and attributes.
function fakeRoot() {
  const style = new Map<string, string>();
  const attributes = new Map<string, string>();
  const root: AppearanceRoot = {
    style: {
      setProperty: (name, value) => void style.set(name, value),
      removeProperty: (name) => {
        const old = style.get(name) ?? '';
        style.delete(name);
        return old;
      },
    },
    setAttribute: (name, value) => void attributes.set(name, value),
    removeAttribute: (name) => void attributes.delete(name),
  };
  return { root, style, attributes };
}

describe('applyWorkspaceColors', () => {
  it('sets the palette tokens and leaves the rest to the built-in set', () => {
    const { root, style, attributes } = fakeRoot();
    style.set('font-size', '14px');
    applyWorkspaceColors(defaultWorkspaceColors, 'light', root);
    expect(style.get('--brand-hover')).toBe('#2f5484');
    expect(style.get('--accent-soft')).toBe('#ebeff5');
    expect(style.has('--bg')).toBe(false);
    expect(style.has('color-scheme')).toBe(false);
    expect(attributes.size).toBe(0);
    expect(style.get('font-size')).toBe('14px');
  });

  it('marks a custom background and forces its colour scheme, then clears everything again', () => {
    const { root, style, attributes } = fakeRoot();
    applyWorkspaceColors({ ...defaultWorkspaceColors, background: '#171c24' }, 'light', root);
    expect(style.get('--bg')).toBe('#171c24');
    expect(style.get('--panel')).toBe('#161a22');
    expect(style.get('--accent')).toBe('#7592b8');
    expect(style.get('color-scheme')).toBe('dark');
    expect(attributes.get('data-custom-background')).toBe('true');

    applyWorkspaceColors(defaultWorkspaceColors, 'dark', root);
    expect(style.has('--bg')).toBe(false);
    expect(style.has('color-scheme')).toBe(false);
    expect(attributes.has('data-custom-background')).toBe(false);
    expect(style.get('--accent')).toBe('#a2b5cf');

    applyWorkspaceColors(undefined, 'dark', root);
    expect(style.size).toBe(0);
  });

  it('leaves the root as it was when a colour is malformed', () => {
    const { root, style } = fakeRoot();
    applyWorkspaceColors(defaultWorkspaceColors, 'light', root);
    const before = new Map(style);
    expect(() =>
      applyWorkspaceColors({ ...defaultWorkspaceColors, secondary: 'teal' }, 'light', root),
    ).toThrow('Invalid color "teal"');
    expect(style).toEqual(before);
  });
});

describe('applyThemeAndFontScale', () => {
  it('names the effective theme on the root and scales the root font size', () => {
    const { root, style, attributes } = fakeRoot();
    applyThemeAndFontScale('dark', 1.15, root);
    expect(attributes.get('data-theme')).toBe('dark');
    expect(style.get('font-size')).toBe('16.1px');
  });
});
