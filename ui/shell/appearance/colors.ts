// Colour arithmetic for workspace colours: WCAG relative luminance and contrast, and linear
// mixing. Fixed formulas, so the same settings always give the same tokens. Every colour is "#"
// and six hexadecimal digits; input may use either case, results are lower case.

export type Rgb = readonly [red: number, green: number, blue: number];

const hexColor = /^#[0-9a-fA-F]{6}$/;

export const white = '#ffffff';
export const black = '#000000';

export function isHexColor(value: unknown): value is string {
  return typeof value === 'string' && hexColor.test(value);
}

export function parseHexColor(color: string): Rgb {
  if (!isHexColor(color)) {
    throw new Error(`Invalid color ${JSON.stringify(color)}: expected "#" and six hexadecimal digits.`);
  }
  const channel = (start: number) => Number.parseInt(color.slice(start, start + 2), 16);
  return [channel(1), channel(3), channel(5)];
}

export function formatHexColor([red, green, blue]: Rgb): string {
  return `#${[red, green, blue].map((channel) => channel.toString(16).padStart(2, '0')).join('')}`;
}

function linearChannel(channel: number): number {
  const value = channel / 255;
  return value <= 0.04045 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
}

export function relativeLuminance(color: string): number {
  const [red, green, blue] = parseHexColor(color);
  return 0.2126 * linearChannel(red) + 0.7152 * linearChannel(green) + 0.0722 * linearChannel(blue);
}

/** Black or white, whichever reads on the colour. */
export function inkFor(color: string): string {
  return relativeLuminance(color) > 0.179 ? black : white;
}

/** Per channel a × (1 − f) + b × f, rounded half up. */
export function mixColors(a: string, b: string, fraction: number): string {
  if (!Number.isFinite(fraction) || fraction < 0 || fraction > 1) {
    throw new RangeError(`A mixing fraction must lie between 0 and 1, got ${fraction}.`);
  }
  const from = parseHexColor(a);
  const to = parseHexColor(b);
  const mixed = from.map((channel, index) =>
    Math.round(channel * (1 - fraction) + (to[index] ?? 0) * fraction),
  );
  return formatHexColor(mixed as unknown as Rgb);
}

export function contrastRatio(a: string, b: string): number {
  const first = relativeLuminance(a);
  const second = relativeLuminance(b);
  return (Math.max(first, second) + 0.05) / (Math.min(first, second) + 0.05);
}

/** Lightens a colour for the dark theme, or darkens it for the light one, in steps of 12 %. */
export function adjustForTheme(color: string, dark: boolean): string {
  let adjusted = color.toLowerCase();
  for (let step = 0; step < 20; step += 1) {
    const luminance = relativeLuminance(adjusted);
    if (dark ? luminance >= 0.4 : luminance <= 0.16) break;
    adjusted = mixColors(adjusted, dark ? white : black, 0.12);
  }
  return adjusted;
}

/** WCAG AA for body text. */
export const minimumContrast = 4.5;

/**
 * Moves a colour toward the ink of the first surface until it reaches 4.5:1 against every
 * surface; when the steps run out first, the ink itself.
 */
export function readableOn(color: string, surfaces: readonly string[]): string {
  const [first] = surfaces;
  if (first === undefined) throw new Error('readableOn needs at least one surface.');
  const target = inkFor(first);
  const readable = (candidate: string) =>
    surfaces.every((surface) => contrastRatio(candidate, surface) >= minimumContrast);
  let reached = color.toLowerCase();
  for (let step = 0; step < 60 && !readable(reached); step += 1) {
    reached = mixColors(reached, target, 0.12);
  }
  return readable(reached) ? reached : target;
}
