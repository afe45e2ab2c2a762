import { describe, expect, it } from 'vitest';
import { densityClassName, fontScaleChoices, fontScaleLabel, resolveTheme, rootFontSize } from './theme';

describe('resolveTheme', () => {
  it.each([
    ['system', true, 'dark'],
    ['system', false, 'light'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
  ] as const)('%s with the system preferring dark %s is %s', (choice, prefersDark, effective) => {
    expect(resolveTheme(choice, prefersDark)).toBe(effective);
  });

  it('refuses an unknown theme', () => {
    expect(() => resolveTheme('auto' as never, false)).toThrow('Unknown theme "auto"');
  });
});

describe('rootFontSize', () => {
  it.each([
    [0.85, '11.9px'],
    [1, '14px'],
    [1.15, '16.1px'],
    [1.3, '18.2px'],
    [1.07, '14.98px'],
  ])('for scale %f is %s', (scale, size) => {
    expect(rootFontSize(scale)).toBe(size);
  });

  it.each([0, -1, Number.NaN, Number.POSITIVE_INFINITY])('refuses the scale %f', (scale) => {
    expect(() => rootFontSize(scale)).toThrow('A font scale must be a positive number');
  });
});

describe('fontScaleLabel', () => {
  it('writes the offered scales as rounded percentages', () => {
    expect(fontScaleChoices.map(fontScaleLabel)).toEqual(['85%', '100%', '115%', '130%']);
  });
});

describe('densityClassName', () => {
  it('prefixes the density', () => {
    expect([densityClassName('comfortable'), densityClassName('compact')]).toEqual([
      'density-comfortable',
      'density-compact',
    ]);
  });
});
