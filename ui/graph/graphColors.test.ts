import { describe, expect, it } from 'vitest';
import { newThought } from '../model/records';
import { buildThoughtGraph } from './buildThoughtGraph';
import { fallbackGraphTheme, mixColor, readGraphTheme, recolourGraph, type GraphTheme } from './graphColors';

describe('mixColor', () => {
  it.each([
    ['#000000', '#ffffff', 0.5, '#808080'],
    ['#000000', '#ffffff', 0, '#000000'],
    ['#000000', '#ffffff', 1, '#ffffff'],
    ['#fff', '#000', 0.25, '#bfbfbf'],
    ['#ABCDEF', '#abcdef', 0.3, '#abcdef'],
    ['#527eb8', '#315f9b', 0.5, '#426faa'], // halves round up,
    ['#102030', '#f5f7fa', 0.86, '#d5d9de'],
  ])('blends %s towards %s by %s into %s', (a, b, fraction, expected) => {
    expect(mixColor(a, b, fraction)).toBe(expected);
  });

  it.each([
    ['rgb(0, 0, 0)', '#ffffff'],
    ['#12345', '#ffffff'],
    ['#000000', 'white'],
  ])('leaves %s as it is when either colour is not hex (%s)', (a, b) => {
    expect(mixColor(a, b, 0.5)).toBe(a);
  });
});

describe('readGraphTheme', () => {
  it('reads every token, trims it, and stands in for values that are missing or not hex', () => {
    const values: Record<string, string> = {
      '--graph-node': ' #8cafd9',
      '--graph-block': '#7994ae',
      '--graph-edge': 'var(--x)',
      '--border-strong': '#47596e',
      '--text': '#e0e7f0',
      '--bg': '',
      '--accent': '#9ebee8',
    };
    const theme = readGraphTheme((property) => values[property] ?? '');
    expect(theme).toEqual<GraphTheme>({
      node: '#8cafd9',
      block: '#7994ae',
      edge: fallbackGraphTheme.edge,
      tagEdge: '#47596e',
      text: '#e0e7f0',
      bg: fallbackGraphTheme.bg,
      accent: '#9ebee8',
      muted: fallbackGraphTheme.muted,
    });
  });
});

describe('recolourGraph', () => {
  it('paints blocks and tag edges apart from thoughts and the other edges', () => {
    const a = { ...newThought('A'), tags: ['x'] };
    const b = { ...newThought('B'), tags: ['x'] };
    const c = {
      ...newThought('C'),
      blocks: [
        { id: crypto.randomUUID(), content: 'see [[A]]', createdAt: a.createdAt, updatedAt: a.createdAt },
      ],
    };
    const graph = buildThoughtGraph([a, b, c], true, true);
    const theme = {
      ...fallbackGraphTheme,
      node: '#111111',
      block: '#222222',
      edge: '#333333',
      tagEdge: '#444444',
    };
    recolourGraph(graph, theme);
    const nodeColours = graph.mapNodes((_key, attributes) => [attributes.kind, attributes.color]);
    expect(new Map(nodeColours as [string, string][])).toEqual(
      new Map([
        ['thought', '#111111'],
        ['block', '#222222'],
      ]),
    );
    const edgeColours = graph.mapEdges((_key, attributes) => `${attributes.kind} ${attributes.color}`).sort();
    expect(edgeColours).toEqual(['block #333333', 'link #333333', 'tag #444444']);
  });
});
