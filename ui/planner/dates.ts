// Local calendar dates and their keys. A date key names the user's own calendar day, never a UTC
// one, so every step here works on local dates; arithmetic happens at noon, which no change of
// daylight-saving time can push into another day.

/** A local calendar date written YYYY-MM-DD. */
export type DateKey = string;

const two = (value: number): string => String(value).padStart(2, '0');

/**
 * The date key of a local date. The year is written as it is, not padded: a year below 1000 gives
 * a key that never passes `isValidDateKey`, which is how such years are refused.
 */
export function dateKey(date: Date = new Date()): DateKey {
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/** A local date at 12:00 of that day. (`setFullYear` keeps years below 100 from meaning 19xx.) */
function localNoon(year: number, monthIndex: number, day: number): Date {
  const date = new Date(2000, 0, 1, 12);
  date.setFullYear(year, monthIndex, day);
  return date;
}

/** The local date-time at 12:00 of the key's day; an impossible day rolls over as `Date` does. */
export function dateFromKey(key: DateKey): Date {
  const [year = Number.NaN, month = Number.NaN, day = Number.NaN] = key.split('-').map(Number);
  return localNoon(year, month - 1, day);
}

const keyShape = /^\d{4}-\d{2}-\d{2}$/;

/** Whether the text is a date key naming a real day (so no month 13, no 30 February, no year 0999). */
export function isValidDateKey(text: string): boolean {
  return keyShape.test(text) && dateKey(dateFromKey(text)) === text;
}

/** The key `days` days after (or before, when negative) the given one. */
export function addDays(key: DateKey, days: number): DateKey {
  const date = dateFromKey(key);
  return dateKey(localNoon(date.getFullYear(), date.getMonth(), date.getDate() + days));
}

/** Noon of the first day of the month `months` months after the month of `date`. */
export function monthStart(date: Date, months = 0): Date {
  return localNoon(date.getFullYear(), date.getMonth() + months, 1);
}

export const GRID_DAYS = 42;

/** Six weeks of days, from the Monday on or before the first day of the month of `date`. */
export function monthGrid(date: Date): Date[] {
  const first = monthStart(date);
  // getDay counts from Sunday; the grid's weeks start on Monday.
  const lead = (first.getDay() + 6) % 7;
  return Array.from({ length: GRID_DAYS }, (_, index) =>
    localNoon(first.getFullYear(), first.getMonth(), 1 - lead + index),
  );
}

/** Whether two dates lie in the same month of the same year. */
export function sameMonth(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth();
}
