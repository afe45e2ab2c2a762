// Colours of the graph view: the theme's tokens as the view reads them, the blend used by hover
// highlighting, and the recolouring of a built graph. No DOM here: the view hands in a reader of
// the root's custom properties.
import type { ThoughtGraph } from './buildThoughtGraph';

/** The theme colours the graph draws with, each a hex colour. */
export interface GraphTheme {
  /** `--graph-node`: thought nodes. */
  node: string;
  /** `--graph-block`: block nodes. */
  block: string;
  /** `--graph-edge`: link and block edges, and the renderer's default edge colour. */
  edge: string;
  /** `--border-strong`: shared-tag edges. */
  tagEdge: string;
  /** `--text`: label ink. */
  text: string;
  /** `--bg`: label halo and the colour other elements fade towards. */
  bg: string;
  /** `--accent`: the highlight. */
  accent: string;
  /** `--muted`. */
  muted: string;
}

const themeProperties: Readonly<Record<keyof GraphTheme, string>> = {
  node: '--graph-node',
  block: '--graph-block',
  edge: '--graph-edge',
  tagEdge: '--border-strong',
  text: '--text',
  bg: '--bg',
  accent: '--accent',
  muted: '--muted',
};

/**
 * Stand-ins for a token that is missing or not a hex colour (the stylesheet not yet applied, a
 * hand-edited colour): the light set, so the graph is never drawn in colours WebGL cannot parse.
 */
export const fallbackGraphTheme: Readonly<GraphTheme> = Object.freeze({
  node: '#527eb8',
  block: '#7e9cba',
  edge: '#a4b8ce',
  tagEdge: '#c4cfdc',
  text: '#263449',
  bg: '#f5f7fa',
  accent: '#315f9b',
  muted: '#5f6c80',
});

const hexColor = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

export function isGraphColor(value: string): boolean {
  return hexColor.test(value);
}

/** Reads the theme from the root's custom properties; `read` is e.g. a computed style's getPropertyValue. */
export function readGraphTheme(read: (property: string) => string): GraphTheme {
  const theme = { ...fallbackGraphTheme };
  for (const key of Object.keys(themeProperties) as (keyof GraphTheme)[]) {
    const value = read(themeProperties[key]).trim();
    if (isGraphColor(value)) theme[key] = value;
  }
  return theme;
}

export function sameGraphTheme(a: GraphTheme, b: GraphTheme): boolean {
  return (Object.keys(themeProperties) as (keyof GraphTheme)[]).every((key) => a[key] === b[key]);
}

function channels(color: string): [number, number, number] | null {
  if (!hexColor.test(color)) return null;
  const digits = color.length === 4 ? [...color.slice(1)].map((d) => d + d).join('') : color.slice(1);
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)) as [number, number, number];
}

// The overrides blend a handful of theme colours by the same few fractions for every node and edge
// of every redraw; remembering the results spares thousands of parses per frame. Bounded, as the
// fractions pass through many values while the highlight eases.
const mixed = new Map<string, string>();
const MIXED_LIMIT = 4096;

/**
 * Blends colour `a` towards `b` by `fraction`, channel by channel: round(a + (b − a) × fraction),
 * written as # and six lower-case hex digits. Both colours are # and 3 or 6 hex digits (3 digits
 * are doubled). A colour in any other form leaves `a` as it is rather than drawing garbage.
 */
export function mixColor(a: string, b: string, fraction: number): string {
  const key = `${a} ${b} ${fraction}`;
  let result = mixed.get(key);
  if (result === undefined) {
    result = blend(a, b, fraction);
    if (mixed.size >= MIXED_LIMIT) mixed.clear();
    mixed.set(key, result);
  }
  return result;
}

function blend(a: string, b: string, fraction: number): string {
  const from = channels(a);
  const to = channels(b);
  if (!from || !to || !Number.isFinite(fraction)) return a;
  return `#${from
    .map((channel, i) => {
      const value = Math.round(channel + (to[i]! - channel) * fraction);
      return Math.min(255, Math.max(0, value)).toString(16).padStart(2, '0');
    })
    .join('')}`;
}

/** Gives every node and edge its theme colour: blocks and tag edges apart, the rest alike. */
export function recolourGraph(graph: ThoughtGraph, theme: GraphTheme): void {
  graph.updateEachNodeAttributes(
    (_key, attributes) => {
      attributes.color = attributes.kind === 'block' ? theme.block : theme.node;
      return attributes;
    },
    { attributes: ['color'] },
  );
  graph.updateEachEdgeAttributes(
    (_key, attributes) => {
      attributes.color = attributes.kind === 'tag' ? theme.tagEdge : theme.edge;
      return attributes;
    },
    { attributes: ['color'] },
  );
}
