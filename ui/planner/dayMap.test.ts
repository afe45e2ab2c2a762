import { describe, expect, it } from 'vitest';
import { DayMap } from './dayMap';

describe('DayMap', () => {
  it('changes a day into a new map and leaves the old one as it was', () => {
    const before = DayMap.from([
      ['2025-01-01', 'a'],
      ['2025-01-02', 'b'],
    ]);
    const after = before.with('2025-01-02', 'B').with('2025-01-03', 'c');
    expect([...before.entries()]).toEqual([
      ['2025-01-01', 'a'],
      ['2025-01-02', 'b'],
    ]);
    expect([...after.entries()]).toEqual([
      ['2025-01-01', 'a'],
      ['2025-01-02', 'B'],
      ['2025-01-03', 'c'],
    ]);
    expect([before.size, after.size]).toEqual([2, 3]);
    expect([after.has('2025-01-03'), before.has('2025-01-03'), after.get('2025-01-04')]).toEqual([
      true,
      false,
      undefined,
    ]);
  });

  it('keeps every value through many changes, across the folding of its recent changes', () => {
    let map = DayMap.empty<number>();
    const kept: DayMap<number>[] = [];
    for (let n = 0; n < 300; n += 1) {
      map = map.with(`day-${n % 120}`, n);
      kept.push(map);
    }
    expect(map.size).toBe(120);
    expect(map.get('day-0')).toBe(240);
    expect(map.get('day-119')).toBe(239);
    // An old version still answers with what it held then.
    expect(kept[130]?.get('day-0')).toBe(120);
    expect(kept[130]?.get('day-119')).toBe(119);
    expect(kept[130]?.size).toBe(120);
  });
});
