import { UndirectedGraph } from 'graphology';
import { describe, expect, it } from 'vitest';
import { fallbackGraphTheme, mixColor } from './graphColors';
import {
  easeHover,
  edgeOverride,
  highlight,
  idleHover,
  isEasing,
  nodeOverride,
  type HoverState,
} from './hoverHighlight';

// a - b - c, and d on its own.
const graph = new UndirectedGraph();
for (const key of ['a', 'b', 'c', 'd']) graph.addNode(key);
graph.addEdgeWithKey('ab', 'a', 'b');
graph.addEdgeWithKey('bc', 'b', 'c');

const theme = { ...fallbackGraphTheme, accent: '#ff0000', bg: '#ffffff' };

function at(amount: number, node = 'b'): HoverState {
  return { ...highlight(idleHover, graph, node), amount };
}

describe('highlight', () => {
  it('records the neighbours and edges of the highlighted node and aims for 1', () => {
    const state = highlight(idleHover, graph, 'b');
    expect(state).toMatchObject({ node: 'b', amount: 0, target: 1 });
    expect([...state.neighbours].sort()).toEqual(['a', 'c']);
    expect([...state.edges].sort()).toEqual(['ab', 'bc']);
  });

  it('keeps a cleared node drawn while the amount eases back, and forgets it at 0', () => {
    let state = highlight(at(1), graph, null);
    expect(state).toMatchObject({ node: 'b', amount: 1, target: 0 });
    for (let frame = 0; frame < 60 && state.node !== null; frame++) state = easeHover(state, 1 / 60);
    expect(state).toBe(idleHover);
  });

  it('ignores a node the graph does not hold', () => {
    expect(highlight(idleHover, graph, 'zz')).toBe(idleHover);
  });
});

describe('easeHover', () => {
  it.each([
    // dt, amount after one frame from 0 towards 1
    [1 / 60, 1 - Math.exp(-22 / 60)],
    [0.05, 1 - Math.exp(-22 * 0.05)],
    // Frames longer than 0.05 s count as 0.05 s.
    [1, 1 - Math.exp(-22 * 0.05)],
    [-1, 0],
    [Number.NaN, 0],
  ])('after a frame of %s s the amount is %s', (dt, expected) => {
    expect(easeHover(highlight(idleHover, graph, 'b'), dt).amount).toBeCloseTo(expected, 12);
  });

  it('snaps to the target within 0.005 and then stops', () => {
    const state = easeHover(at(0.996), 0.001);
    expect(state.amount).toBe(1);
    expect(isEasing(state)).toBe(false);
    expect(isEasing(at(0.99))).toBe(true);
  });

  it('jumps to the target at once with reduced motion', () => {
    expect(easeHover(at(0.2), 0, true).amount).toBe(1);
    expect(easeHover(highlight(at(0.8), graph, null), 0, true)).toBe(idleHover);
  });
});

describe('nodeOverride', () => {
  const look = { color: '#000000', size: 10 };

  it.each([
    // key, amount, colour, size, zIndex, forceLabel, labelOpacity, labelBold
    ['b', 0.5, mixColor('#000000', '#ff0000', 0.5), 10.6, 2, true, 1, true],
    ['b', 1, '#ff0000', 11.2, 2, true, 1, true],
    ['a', 0.5, '#000000', 10, 1, false, 1, false],
    ['a', 0.6, '#000000', 10, 1, true, 1, false],
    ['d', 0.5, mixColor('#000000', '#ffffff', 0.43), 10, 0, false, 0.53, false],
    ['d', 1, mixColor('#000000', '#ffffff', 0.86), 10, 0, false, 0.06, false],
  ] as const)(
    'gives %s at v = %s colour %s, size %s, z-index %s, forced label %s, opacity %s, bold %s',
    (key, amount, color, size, zIndex, forceLabel, labelOpacity, labelBold) => {
      const override = nodeOverride(key, look, at(amount), theme);
      expect(override).toMatchObject({ color, zIndex, forceLabel, labelBold });
      expect(override.size).toBeCloseTo(size, 12);
      expect(override.labelOpacity).toBeCloseTo(labelOpacity, 12);
    },
  );

  it('leaves every node as it is without a highlight', () => {
    expect(nodeOverride('d', look, idleHover, theme)).toMatchObject({ ...look, zIndex: 0, labelOpacity: 1 });
  });

  it('still shows the highlighted label, not bold, at v = 0', () => {
    expect(nodeOverride('b', look, at(0), theme)).toMatchObject({ forceLabel: true, labelBold: false });
  });
});

describe('edgeOverride', () => {
  const look = { color: '#000000', size: 1 };

  it.each([
    ['ab', 0.5, mixColor('#000000', '#ff0000', 0.5), 1.25, 1],
    ['bc', 1, '#ff0000', 1.5, 1],
  ])(
    'brings %s, touching the highlighted node, towards the accent at v = %s',
    (key, amount, color, size, zIndex) => {
      expect(edgeOverride(key, look, at(amount), theme)).toEqual({ color, size, zIndex });
    },
  );

  it('fades an edge elsewhere towards the background by 0.92 v', () => {
    expect(edgeOverride('ab', look, at(0.5, 'd'), theme)).toEqual({
      color: mixColor('#000000', '#ffffff', 0.46),
      size: 1,
      zIndex: 0,
    });
  });
});
