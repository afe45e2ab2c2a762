import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  adjustForTheme,
  contrastRatio,
  inkFor,
  minimumContrast,
  mixColors,
  parseHexColor,
  readableOn,
  relativeLuminance,
} from './colors';

describe('relativeLuminance', () => {
  it.each([
    ['#000000', 0],
    ['#ffffff', 1],
    ['#FFFFFF', 1],
    ['#ff0000', 0.2126],
    ['#00ff00', 0.7152],
    ['#0000ff', 0.0722],
    // 10/255 = 0.0392 lies below the 0.04045 knee: linear, 0.0392 / 12.92 per channel.
    ['#0a0a0a', 0.0030353],
    // 128/255 = 0.50196: ((0.50196 + 0.055) / 1.055) ^ 2.4 = 0.21586.
    ['#808080', 0.2158605],
    // 0.2126 × 0.035601 + 0.7152 × 0.114435 + 0.0722 × 0.304987.
    ['#355f96', 0.1114331],
  ])('%s is %f', (color, expected) => {
    expect(relativeLuminance(color)).toBeCloseTo(expected, 6);
  });

  it.each(['355f96', '#355f9', '#355f96a', '#35 f96', '#gg0000', ''])(
    'refuses %j with a clear message',
    (color) => {
      expect(() => relativeLuminance(color)).toThrow(`Invalid color ${JSON.stringify(color)}: expected "#"`);
    },
  );
});

describe('inkFor', () => {
  it.each([
    ['#ffffff', '#000000'],
    ['#000000', '#ffffff'],
    ['#355f96', '#ffffff'],
    ['#f7efdf', '#000000'],
    // #767676 has luminance 0.1811, just over the 0.179 threshold; #757575 has 0.1779.
    ['#767676', '#000000'],
    ['#757575', '#ffffff'],
  ])('%s takes %s', (color, ink) => {
    expect(inkFor(color)).toBe(ink);
  });
});

describe('mixColors', () => {
  it.each([
    ['#000000', '#ffffff', 0.5, '#808080'], // 127.5 rounds half up
    ['#000000', '#050505', 0.1, '#010101'], // 0.5 rounds half up
    ['#ffffff', '#355f96', 0.1, '#ebeff5'], // 244.5 → 245 in the blue channel
    ['#355f96', '#000000', 0.12, '#2f5484'],
    ['#355F96', '#FFFFFF', 0, '#355f96'],
    ['#123456', '#abcdef', 1, '#abcdef'],
  ])('mix(%s, %s, %f) is %s', (a, b, fraction, expected) => {
    expect(mixColors(a, b, fraction)).toBe(expected);
  });

  it('refuses a fraction outside 0 to 1 and a malformed colour', () => {
    expect(() => mixColors('#000000', '#ffffff', 1.5)).toThrow('between 0 and 1, got 1.5');
    expect(() => mixColors('#000000', 'white', 0.5)).toThrow('Invalid color "white"');
  });
});

describe('contrastRatio', () => {
  it('is 21 for black on white in either order, and 1 for a colour on itself', () => {
    expect(contrastRatio('#000000', '#ffffff')).toBeCloseTo(21, 10);
    expect(contrastRatio('#ffffff', '#000000')).toBeCloseTo(21, 10);
    expect(contrastRatio('#355f96', '#355F96')).toBe(1);
  });
});

describe('adjustForTheme', () => {
  it.each([
    ['#355f96', false, '#355f96'], // luminance 0.111 is already dark enough
    ['#7e9cba', false, '#566a7f'],
    ['#355f96', true, '#a2b5cf'],
    ['#7e9cba', true, '#9bb2c9'],
    ['#FFFFFF', true, '#ffffff'],
  ])('%s (dark %s) becomes %s', (color, dark, expected) => {
    expect(adjustForTheme(color, dark)).toBe(expected);
  });
});

describe('readableOn', () => {
  it('keeps a colour that already reads on every surface', () => {
    expect(readableOn('#355f96', ['#ffffff', '#f5f7fa'])).toBe('#355f96');
  });

  it('moves toward the first surface’s ink until every surface reaches 4.5:1', () => {
    // White toward black in 12 % steps: 224, 197, 173, 152, 134, 118 — #767676 reads on both.
    const reached = readableOn('#ffffff', ['#ffffff', '#000000']);
    expect(reached).toBe('#767676');
    expect(contrastRatio(reached, '#ffffff')).toBeGreaterThanOrEqual(minimumContrast);
    expect(contrastRatio(reached, '#000000')).toBeGreaterThanOrEqual(minimumContrast);
  });

  it('answers the ink itself when no colour reads on every surface', () => {
    expect(readableOn('#ffffff', ['#ffffff', '#000000', '#767676'])).toBe('#000000');
  });

  it('either reaches 4.5:1 on every surface or gives the ink of the first', () => {
    const color = fc
      .tuple(
        fc.integer({ min: 0, max: 255 }),
        fc.integer({ min: 0, max: 255 }),
        fc.integer({ min: 0, max: 255 }),
      )
      .map((rgb) => `#${rgb.map((c) => c.toString(16).padStart(2, '0')).join('')}`);
    fc.assert(
      fc.property(color, fc.array(color, { minLength: 1, maxLength: 5 }), (start, surfaces) => {
        const result = readableOn(start, surfaces);
        const readable = surfaces.every((surface) => contrastRatio(result, surface) >= minimumContrast);
        expect(readable || result === inkFor(surfaces[0] ?? '')).toBe(true);
      }),
    );
  });

  it('needs a surface', () => {
    expect(() => readableOn('#355f96', [])).toThrow('readableOn needs at least one surface.');
  });
});

describe('parseHexColor', () => {
  it('reads either case', () => {
    expect(parseHexColor('#0aF0fF')).toEqual([10, 240, 255]);
  });
});
