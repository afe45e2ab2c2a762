import { describe, expect, it } from 'vitest';
import { buildQuadtree, QUADTREE_MAX_DEPTH, type Quadtree } from './quadtree';
import { accumulateRepulsion, OPENING_CRITERION } from './simulationStep';

const coords = (points: [number, number][]) => ({
  xs: Float64Array.from(points, (p) => p[0]),
  ys: Float64Array.from(points, (p) => p[1]),
});

function leaves(tree: Quadtree, cell = 0): number[] {
  const children = tree.childrenOf(cell);
  return children.length === 0 ? [cell] : children.flatMap((child) => leaves(tree, child));
}

/** Seeded generator so that a failing case can be replayed. */
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe('buildQuadtree', () => {
  it('covers the bounding box and sums mass and centre of mass', () => {
    const { xs, ys } = coords([
      [1, 2],
      [5, 3],
      [2, 8],
    ]);
    const tree = buildQuadtree(xs, ys, 3);
    expect([tree.cellX[0], tree.cellY[0], tree.cellSize[0]]).toEqual([1, 2, 6.001]);
    expect(tree.cellMass[0]).toBe(3);
    expect(tree.cellCx[0]).toBeCloseTo(8 / 3, 12);
    expect(tree.cellCy[0]).toBeCloseTo(13 / 3, 12);
  });

  it('gives a cluster of coinciding bodies a square of 0.011', () => {
    const { xs, ys } = coords([
      [4, 4],
      [4, 4],
    ]);
    expect(buildQuadtree(xs, ys, 2).cellSize[0]).toBeCloseTo(0.011, 15);
  });

  it('splits into non-empty quadrants in order, a body on the midline going right and down', () => {
    // Root spans 0..10.001; midline at 5.0005. Quadrants: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    const { xs, ys } = coords([
      [10, 10],
      [0, 0],
      [5.0005, 0],
      [0, 5.0005],
    ]);
    const tree = buildQuadtree(xs, ys, 4);
    const children = tree.childrenOf(0);
    expect(children.map((c) => tree.bodiesOf(c))).toEqual([[1], [2], [3], [0]]);
    expect(children.map((c) => [tree.cellX[c], tree.cellY[c]])).toEqual([
      [0, 0],
      [5.0005, 0],
      [0, 5.0005],
      [5.0005, 5.0005],
    ]);
  });

  it('omits empty quadrants', () => {
    const { xs, ys } = coords([
      [0, 0],
      [10, 10],
    ]);
    const tree = buildQuadtree(xs, ys, 2);
    expect(tree.childrenOf(0).map((c) => tree.bodiesOf(c))).toEqual([[0], [1]]);
  });

  it.each([
    [
      'the depth limit',
      [
        [0, 0],
        [1e-7, 0],
        [1000, 1000],
      ],
      QUADTREE_MAX_DEPTH,
      [0, 1],
    ],
    [
      'the minimum cell size',
      [
        [3, 3],
        [3, 3],
        [3, 3],
      ],
      7,
      [0, 1, 2],
    ],
  ] as [string, [number, number][], number, number[]][])(
    'stops splitting at %s and keeps the clump in one leaf',
    (_name, points, depth, clumped) => {
      const { xs, ys } = coords(points);
      const tree = buildQuadtree(xs, ys, points.length);
      const clump = leaves(tree).find((cell) => tree.cellMass[cell]! > 1)!;
      expect(tree.cellDepth[clump]).toBe(depth);
      expect(tree.bodiesOf(clump)).toEqual(clumped);
    },
  );

  it('reuses its buffers and forgets the previous build', () => {
    const first = coords([
      [0, 0],
      [1, 1],
      [2, 2],
      [3, 3],
    ]);
    const tree = buildQuadtree(first.xs, first.ys, 4);
    const second = coords([
      [0, 0],
      [9, 9],
    ]);
    buildQuadtree(second.xs, second.ys, 2, tree);
    expect(tree.cellCount).toBe(3);
    expect(leaves(tree).flatMap((cell) => tree.bodiesOf(cell))).toEqual([0, 1]);
  });
});

describe('accumulateRepulsion', () => {
  function exactRepulsion(xs: Float64Array, ys: Float64Array, repulsion: number) {
    const fx = new Float64Array(xs.length);
    const fy = new Float64Array(xs.length);
    const magnitudes = new Float64Array(xs.length);
    for (let b = 0; b < xs.length; b++) {
      for (let o = 0; o < xs.length; o++) {
        if (o === b) continue;
        const dx = xs[b]! - xs[o]!;
        const dy = ys[b]! - ys[o]!;
        const r = Math.hypot(dx, dy);
        const f = (repulsion * 0.14) / (r * r + 0.4);
        fx[b]! += (dx / r) * f;
        fy[b]! += (dy / r) * f;
        magnitudes[b]! += f;
      }
    }
    return { fx, fy, magnitudes };
  }

  it.each([1, 2, 3])('stays within the opening criterion of the exact all-pairs forces (seed %s)', (seed) => {
    const next = random(seed);
    const count = 300;
    // Clustered points: the far field matters, and several cells are taken whole.
    const xs = Float64Array.from({ length: count }, (_, i) => (i % 3) * 25 + next() * 8);
    const ys = Float64Array.from({ length: count }, (_, i) => (i % 5) * 15 + next() * 8);
    const exact = exactRepulsion(xs, ys, 100);
    const fx = new Float64Array(count);
    const fy = new Float64Array(count);
    accumulateRepulsion(buildQuadtree(xs, ys, count), xs, ys, count, 100, fx, fy);
    let worst = 0;
    for (let b = 0; b < count; b++) {
      const error = Math.hypot(fx[b]! - exact.fx[b]!, fy[b]! - exact.fy[b]!);
      worst = Math.max(worst, error / exact.magnitudes[b]!);
    }
    // A cell is taken whole only when its side is below 0.65 of its distance; the monopole error
    // then stays a small fraction of the summed pair forces.
    expect(worst).toBeGreaterThan(0);
    expect(worst).toBeLessThan(OPENING_CRITERION ** 2 / 4);
  });

  it('equals the exact forces when no cell is far enough to be taken whole', () => {
    const { xs, ys } = coords([
      [0, 0],
      [1, 0.5],
      [0.2, 1.7],
    ]);
    const exact = exactRepulsion(xs, ys, 80);
    const fx = new Float64Array(3);
    const fy = new Float64Array(3);
    accumulateRepulsion(buildQuadtree(xs, ys, 3), xs, ys, 3, 80, fx, fy);
    for (let b = 0; b < 3; b++) {
      expect(fx[b]).toBeCloseTo(exact.fx[b]!, 12);
      expect(fy[b]).toBeCloseTo(exact.fy[b]!, 12);
    }
  });
});
