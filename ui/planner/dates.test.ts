import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { addDays, dateFromKey, dateKey, isValidDateKey, monthGrid } from './dates';

// Local dates must not slip to the UTC day: run in a zone far from UTC, with daylight saving.
let zone: string | undefined;
beforeEach(() => {
  zone = process.env.TZ;
  process.env.TZ = 'America/Los_Angeles';
});
afterEach(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

describe('isValidDateKey', () => {
  it.each([
    ['2024-02-29', true],
    ['2025-06-01', true],
    ['1000-01-01', true],
    ['9999-12-31', true],
    ['2024-02-30', false],
    ['2023-02-29', false],
    ['2024-13-01', false],
    ['2024-00-10', false],
    ['2024-04-31', false],
    ['2024-2-01', false],
    ['2024-02-1', false],
    ['0999-01-01', false],
    ['0000-01-01', false],
    ['2024/02/01', false],
    [' 2024-02-01', false],
    ['2024-02-01.md', false],
    ['', false],
  ])('%s → %s', (text, valid) => {
    expect(isValidDateKey(text)).toBe(valid);
  });
});

describe('dateKey', () => {
  it('names the local day, not the UTC one', () => {
    // 05:30 UTC on 1 June is still 31 May in Los Angeles.
    expect(dateKey(new Date('2025-06-01T05:30:00.000Z'))).toBe('2025-05-31');
    expect(dateKey(new Date(2025, 0, 9, 23, 59))).toBe('2025-01-09');
  });
});

describe('dateFromKey', () => {
  it.each(['2025-03-09', '2025-11-02', '2024-02-29'])(
    'gives noon of %s, even on a day-light saving change',
    (key) => {
      const date = dateFromKey(key);
      expect([date.getHours(), date.getMinutes()]).toEqual([12, 0]);
      expect(dateKey(date)).toBe(key);
    },
  );
});

describe('addDays', () => {
  it.each([
    ['2025-03-08', 1, '2025-03-09'],
    ['2025-03-09', 1, '2025-03-10'],
    ['2024-12-31', 1, '2025-01-01'],
    ['2024-03-01', -1, '2024-02-29'],
    ['2025-06-01', -7, '2025-05-25'],
  ])('%s %i day(s) → %s', (key, days, expected) => {
    expect(addDays(key, days)).toBe(expected);
  });
});

describe('monthGrid', () => {
  it('shows June 2025 from Monday 26 May to Sunday 6 July', () => {
    const days = monthGrid(dateFromKey('2025-06-17'));
    expect(days).toHaveLength(42);
    expect(dateKey(days[0])).toBe('2025-05-26');
    expect(days[0]?.getDay()).toBe(1);
    expect(dateKey(days[41])).toBe('2025-07-06');
    expect(days[41]?.getDay()).toBe(0);
    // Consecutive days, one per cell, across the change to daylight saving time too.
    expect(new Set(days.map((day) => dateKey(day))).size).toBe(42);
  });

  it.each([
    ['a month starting on a Monday', '2025-09-10', '2025-09-01'],
    ['a month starting on a Sunday', '2025-06-01', '2025-05-26'],
    ['March with the change to summer time', '2025-03-31', '2025-02-24'],
  ])('starts %s on the right Monday', (_, key, first) => {
    expect(dateKey(monthGrid(dateFromKey(key))[0])).toBe(first);
  });
});
