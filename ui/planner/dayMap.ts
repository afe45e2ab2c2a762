// An immutable map from date key to a day's value that can be changed one day at a time without
// copying every other day. A workspace keeps years of days, and the journal writes one day per
// pass while the person types: copying thousands of entries for each write would make typing cost
// grow with the journal's age. Recent changes sit in a small overlay over a shared base; the
// overlay is folded into a new base only once it has grown, so that cost is spread thin.
import type { DateKey } from './dates';

const OVERLAY_LIMIT = 64;

export class DayMap<V> {
  private constructor(
    private readonly base: ReadonlyMap<DateKey, V>,
    private readonly overlay: ReadonlyMap<DateKey, V>,
  ) {}

  static empty<V>(): DayMap<V> {
    return new DayMap<V>(new Map(), new Map());
  }

  static from<V>(entries: Iterable<readonly [DateKey, V]>): DayMap<V> {
    return new DayMap<V>(new Map(entries), new Map());
  }

  get(key: DateKey): V | undefined {
    return this.overlay.has(key) ? this.overlay.get(key) : this.base.get(key);
  }

  has(key: DateKey): boolean {
    return this.overlay.has(key) || this.base.has(key);
  }

  /** A map with the day set to `value`; this one is left as it was. */
  with(key: DateKey, value: V): DayMap<V> {
    const overlay = new Map(this.overlay);
    overlay.set(key, value);
    if (overlay.size <= OVERLAY_LIMIT) return new DayMap(this.base, overlay);
    const base = new Map(this.base);
    for (const [day, text] of overlay) base.set(day, text);
    return new DayMap(base, new Map());
  }

  get size(): number {
    let size = this.base.size;
    for (const key of this.overlay.keys()) if (!this.base.has(key)) size += 1;
    return size;
  }

  /** Every day with its value: the base's days in their order, then days only the overlay has. */
  *entries(): IterableIterator<[DateKey, V]> {
    for (const key of this.base.keys()) yield [key, this.get(key) as V];
    for (const [key, value] of this.overlay) if (!this.base.has(key)) yield [key, value];
  }
}
