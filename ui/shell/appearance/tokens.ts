// The design tokens: named colour properties on the document root that every view draws with.
// Two built-in sets; workspace colours override single tokens on the root element's own style.

export const builtInTokenNames = [
  'bg',
  'sidebar',
  'panel',
  'text',
  'muted',
  'border',
  'border-strong',
  'accent',
  'brand',
  'brand-hover',
  'accent-soft',
  'input',
  'hover',
  'map-dot',
  'graph-node',
  'graph-block',
  'graph-edge',
  'success',
  'shadow',
] as const;
export type BuiltInTokenName = (typeof builtInTokenNames)[number];

// Set only from workspace colours; the built-in sets leave them undefined.
export const colorOnlyTokenNames = ['brand-ink', 'logo-bg', 'logo-ink'] as const;

export type TokenName = BuiltInTokenName | (typeof colorOnlyTokenNames)[number];
export type TokenSet = Readonly<Record<BuiltInTokenName, string>>;
export type EffectiveTheme = 'light' | 'dark';

export const builtInTokens: Readonly<Record<EffectiveTheme, TokenSet>> = {
  light: {
    bg: '#f5f7fa',
    sidebar: '#f1f4f8',
    panel: '#fff',
    text: '#263449',
    muted: '#5f6c80',
    border: '#e2e7ee',
    'border-strong': '#c4cfdc',
    accent: '#315f9b',
    brand: '#355f96',
    'brand-hover': '#2b507f',
    'accent-soft': '#e6edf7',
    input: '#fff',
    hover: '#eaf0f6',
    'map-dot': '#d6dee8',
    'graph-node': '#527eb8',
    'graph-block': '#7e9cba',
    'graph-edge': '#a4b8ce',
    success: '#478572',
    shadow: '0 8px 28px #253e6010',
  },
  dark: {
    bg: '#171c24',
    sidebar: '#1d232d',
    panel: '#202731',
    text: '#e0e7f0',
    muted: '#a3b0c2',
    border: '#303a48',
    'border-strong': '#47596e',
    accent: '#9ebee8',
    brand: '#456b9d',
    'brand-hover': '#517bae',
    'accent-soft': '#293b52',
    input: '#222b37',
    hover: '#293341',
    'map-dot': '#323e4e',
    'graph-node': '#8cafd9',
    'graph-block': '#7994ae',
    'graph-edge': '#516781',
    success: '#83b7a4',
    shadow: '0 8px 28px #080e1826',
  },
};

/** The attribute on the root that names the effective theme; the dark set applies under `dark`. */
export const themeAttribute = 'data-theme';

/** Set on the root while a custom background is in force. */
export const customBackgroundAttribute = 'data-custom-background';

export const interfaceFontFamily = "'Onest Variable', system-ui, sans-serif";
export const blockFontFamily = "'Manrope Variable', system-ui, sans-serif";

/** The custom property that holds a token. */
export function tokenProperty(name: TokenName): `--${TokenName}` {
  return `--${name}`;
}

// Where the built-in sets leave a token undefined, white stands in for the inks and `brand`
// for the logo background.
const fallbacks: Partial<Record<TokenName, string>> = {
  'brand-ink': '#fff',
  'logo-bg': 'var(--brand)',
  'logo-ink': '#fff',
};

/** A CSS value reading a token, with the stand-in for the tokens the built-in sets leave out. */
export function tokenVar(name: TokenName): string {
  const fallback = fallbacks[name];
  return fallback === undefined ? `var(${tokenProperty(name)})` : `var(${tokenProperty(name)}, ${fallback})`;
}

function declarations(set: TokenSet, scheme: EffectiveTheme): string {
  const lines = builtInTokenNames.map((name) => `  ${tokenProperty(name)}: ${set[name]};`);
  return [...lines, `  color-scheme: ${scheme};`].join('\n');
}

/**
 * The stylesheet text of both built-in sets: light on the root unless the theme attribute says
 * dark. Tokens set on the root's own style by workspace colours win over both. Before the
 * interface has set the attribute (the loading screen written into the page), the system's
 * preference chooses.
 */
export function builtInTokenCss(): string {
  const dark = declarations(builtInTokens.dark, 'dark');
  return [
    `:root {\n${declarations(builtInTokens.light, 'light')}\n}`,
    `:root[${themeAttribute}='dark'] {\n${dark}\n}`,
    `@media (prefers-color-scheme: dark) {\n:root:not([${themeAttribute}]) {\n${dark}\n}\n}`,
  ].join('\n\n');
}
