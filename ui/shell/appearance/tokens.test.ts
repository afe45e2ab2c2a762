import { describe, expect, it } from 'vitest';
import { builtInTokenCss, builtInTokens, tokenVar } from './tokens';

describe('builtInTokenCss', () => {
  it('puts the light set on the root and the dark set under the dark theme attribute', () => {
    const css = builtInTokenCss();
    const darkStart = css.indexOf(":root[data-theme='dark']");
    expect(css.indexOf(':root {')).toBe(0);
    expect(darkStart).toBeGreaterThan(0);
    const [light, dark] = [css.slice(0, darkStart), css.slice(darkStart)];
    expect(light).toContain('--shadow: 0 8px 28px #253e6010;');
    expect(light).toContain('color-scheme: light;');
    expect(dark).toContain('--graph-edge: #516781;');
    expect(dark).toContain('color-scheme: dark;');
    for (const [name, value] of Object.entries(builtInTokens.dark))
      expect(dark).toContain(`--${name}: ${value};`);
  });
});

describe('tokenVar', () => {
  it.each([
    ['bg', 'var(--bg)'],
    ['brand-ink', 'var(--brand-ink, #fff)'],
    ['logo-bg', 'var(--logo-bg, var(--brand))'],
    ['logo-ink', 'var(--logo-ink, #fff)'],
  ] as const)('reads %s as %s', (name, css) => {
    expect(tokenVar(name)).toBe(css);
  });
});
