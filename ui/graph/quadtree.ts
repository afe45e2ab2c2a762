// Barnes–Hut quadtree over bodies held in parallel coordinate arrays.
//
// The tree is rebuilt at every sub-step, so it lives in flat typed arrays that are reused from one
// build to the next: a build allocates nothing once the buffers have grown to fit. A cell owns a
// contiguous run of `order` (the indices of its bodies); its children are stored next to each other,
// so a cell needs only its first child and the number of children.

/** Deepest level a cell may sit at; cells there are leaves however many bodies they hold. */
export const QUADTREE_MAX_DEPTH = 18;
/** Cells smaller than this are leaves: bodies this close are treated as one clump. */
export const QUADTREE_MIN_SIZE = 0.0001;

export class Quadtree {
  /** Number of cells in use; cell 0 is the root when it is not 0. */
  cellCount = 0;
  /** Left and top corner and side of each cell. */
  cellX = new Float64Array(0);
  cellY = new Float64Array(0);
  cellSize = new Float64Array(0);
  /** Centre of mass: the mean position of the cell's bodies (every body weighs 1). */
  cellCx = new Float64Array(0);
  cellCy = new Float64Array(0);
  /** Number of bodies in the cell; they are `order[cellStart]` to `order[cellStart + cellMass - 1]`. */
  cellMass = new Int32Array(0);
  cellStart = new Int32Array(0);
  /** Index of the first child and number of non-empty children; 0 children marks a leaf. */
  cellFirstChild = new Int32Array(0);
  cellChildCount = new Int32Array(0);
  cellDepth = new Uint8Array(0);
  /** Body indices grouped by cell; within a cell they keep ascending index order. */
  order = new Int32Array(0);
  private scratch = new Int32Array(0);
  private quadrant = new Uint8Array(0);
  private readonly cursor = new Int32Array(4);

  /** Bodies held by a leaf cell, in ascending index order (for inspection and tests). */
  bodiesOf(cell: number): number[] {
    const start = this.cellStart[cell] ?? 0;
    return Array.from(this.order.subarray(start, start + (this.cellMass[cell] ?? 0)));
  }

  /** Child cells of a cell, in quadrant order. */
  childrenOf(cell: number): number[] {
    const first = this.cellFirstChild[cell] ?? 0;
    return Array.from({ length: this.cellChildCount[cell] ?? 0 }, (_, k) => first + k);
  }

  reserveBodies(count: number): void {
    if (this.order.length >= count) return;
    this.order = new Int32Array(count);
    this.scratch = new Int32Array(count);
    this.quadrant = new Uint8Array(count);
  }

  private allocateCells(count: number): number {
    const first = this.cellCount;
    const needed = first + count;
    if (needed > this.cellX.length) this.growCells(Math.max(needed, this.cellX.length * 2, 64));
    this.cellCount = needed;
    return first;
  }

  private growCells(capacity: number): void {
    const grow = <T extends Float64Array | Int32Array | Uint8Array>(old: T, make: (n: number) => T): T => {
      const next = make(capacity);
      next.set(old);
      return next;
    };
    const f64 = (n: number) => new Float64Array(n);
    const i32 = (n: number) => new Int32Array(n);
    this.cellX = grow(this.cellX, f64);
    this.cellY = grow(this.cellY, f64);
    this.cellSize = grow(this.cellSize, f64);
    this.cellCx = grow(this.cellCx, f64);
    this.cellCy = grow(this.cellCy, f64);
    this.cellMass = grow(this.cellMass, i32);
    this.cellStart = grow(this.cellStart, i32);
    this.cellFirstChild = grow(this.cellFirstChild, i32);
    this.cellChildCount = grow(this.cellChildCount, i32);
    this.cellDepth = grow(this.cellDepth, (n) => new Uint8Array(n));
  }

  /**
   * Fills cell `cell` with the bodies `order[start..end)` and splits it while it holds more than
   * one body, is above the depth limit and not below the minimum size.
   */
  fillCell(
    cell: number,
    xs: Float64Array,
    ys: Float64Array,
    start: number,
    end: number,
    left: number,
    top: number,
    size: number,
    depth: number,
  ): void {
    const order = this.order;
    let sumX = 0;
    let sumY = 0;
    for (let k = start; k < end; k++) {
      const body = order[k]!;
      sumX += xs[body]!;
      sumY += ys[body]!;
    }
    const mass = end - start;
    this.cellX[cell] = left;
    this.cellY[cell] = top;
    this.cellSize[cell] = size;
    this.cellMass[cell] = mass;
    this.cellCx[cell] = mass > 0 ? sumX / mass : 0;
    this.cellCy[cell] = mass > 0 ? sumY / mass : 0;
    this.cellStart[cell] = start;
    this.cellDepth[cell] = depth;
    this.cellFirstChild[cell] = 0;
    this.cellChildCount[cell] = 0;
    if (mass <= 1 || depth >= QUADTREE_MAX_DEPTH || size < QUADTREE_MIN_SIZE) return;

    // A stable counting sort into the four quadrants keeps ascending body order inside each.
    const half = size / 2;
    const midX = left + half;
    const midY = top + half;
    const quadrant = this.quadrant;
    let c0 = 0;
    let c1 = 0;
    let c2 = 0;
    for (let k = start; k < end; k++) {
      const body = order[k]!;
      const q = (xs[body]! >= midX ? 1 : 0) + (ys[body]! >= midY ? 2 : 0);
      quadrant[k] = q;
      if (q === 0) c0++;
      else if (q === 1) c1++;
      else if (q === 2) c2++;
    }
    const c3 = mass - c0 - c1 - c2;
    const cursor = this.cursor;
    cursor[0] = start;
    cursor[1] = start + c0;
    cursor[2] = start + c0 + c1;
    cursor[3] = start + c0 + c1 + c2;
    const scratch = this.scratch;
    for (let k = start; k < end; k++) scratch[cursor[quadrant[k]!]!++] = order[k]!;
    order.set(scratch.subarray(start, end), start);

    const first = this.allocateCells(
      (c0 > 0 ? 1 : 0) + (c1 > 0 ? 1 : 0) + (c2 > 0 ? 1 : 0) + (c3 > 0 ? 1 : 0),
    );
    this.cellFirstChild[cell] = first;
    this.cellChildCount[cell] = this.cellCount - first;
    // Children are filled after all four runs are known, so the shared cursor is free to reuse.
    let child = first;
    let childStart = start;
    if (c0 > 0) this.fillCell(child++, xs, ys, childStart, childStart + c0, left, top, half, depth + 1);
    childStart += c0;
    if (c1 > 0) this.fillCell(child++, xs, ys, childStart, childStart + c1, midX, top, half, depth + 1);
    childStart += c1;
    if (c2 > 0) this.fillCell(child++, xs, ys, childStart, childStart + c2, left, midY, half, depth + 1);
    childStart += c2;
    if (c3 > 0) this.fillCell(child, xs, ys, childStart, end, midX, midY, half, depth + 1);
  }

  /** Rebuilds the tree over the first `count` bodies; the root covers their bounding box. */
  build(xs: Float64Array, ys: Float64Array, count: number): this {
    this.cellCount = 0;
    if (count === 0) return this;
    this.reserveBodies(count);
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    for (let i = 0; i < count; i++) {
      const x = xs[i]!;
      const y = ys[i]!;
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
      this.order[i] = i;
    }
    const size = Math.max(maxX - minX, maxY - minY, 0.01) + 0.001;
    this.fillCell(this.allocateCells(1), xs, ys, 0, count, minX, minY, size, 0);
    return this;
  }
}

/** Builds (or rebuilds, reusing `tree`) the quadtree over the first `count` bodies. */
export function buildQuadtree(
  xs: Float64Array,
  ys: Float64Array,
  count: number,
  tree = new Quadtree(),
): Quadtree {
  return tree.build(xs, ys, count);
}
