import { describe, expect, it } from 'vitest';
import { clampPanelWidth, dragWidth, keyWidth, type PanelSide } from './panelGeometry';

describe('keyWidth', () => {
  it.each([
    ['sidebar', 280, 'ArrowRight', 290],
    ['sidebar', 280, 'ArrowLeft', 270],
    ['sidebar', 205, 'ArrowLeft', 200],
    ['sidebar', 280, 'End', 420],
    ['sidebar', 280, 'Home', 200],
    ['rightPanel', 440, 'ArrowLeft', 440],
    ['rightPanel', 440, 'ArrowRight', 430],
    ['rightPanel', 270, 'Home', 220],
    ['sidebar', 280, 'Enter', undefined],
  ] as const)('%s at %i with %s gives %s', (side, width, key, expected) => {
    expect(keyWidth(side, width, key)).toBe(expected);
  });
});

describe('dragWidth', () => {
  it.each([
    ['sidebar', 280, 100, 1100, 420],
    ['sidebar', 280, 500, 430.6, 211],
    ['rightPanel', 270, 900, 850, 320],
    ['rightPanel', 270, 900, 1900, 220],
  ] as const)('%s from %i dragged from x %i to %f is %i', (side, start, from, to, expected) => {
    expect(dragWidth(side, start, from, to)).toBe(expected);
  });
});

describe('clampPanelWidth', () => {
  it.each<[PanelSide, number, number]>([
    ['sidebar', 199.4, 200],
    ['sidebar', 300.5, 301],
    ['rightPanel', Number.NaN, 220],
    ['rightPanel', 10_000, 440],
  ])('%s %f becomes %i', (side, width, expected) => {
    expect(clampPanelWidth(side, width)).toBe(expected);
  });
});
