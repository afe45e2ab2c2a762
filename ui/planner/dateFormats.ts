// Date texts of the planner views, in the interface locale. A formatter costs far more to build
// than to use and the calendar formats 42 days per month shown, so each is built once per locale.
import type { DateKey } from './dates';
import { dateFromKey } from './dates';

type FormatName = 'day' | 'weekday' | 'shortWeekday' | 'month';

const options: Record<FormatName, Intl.DateTimeFormatOptions> = {
  // Day number, long month name and year: "June 3, 2025", "3 июня 2025 г.".
  day: { day: 'numeric', month: 'long', year: 'numeric' },
  weekday: { weekday: 'long' },
  shortWeekday: { weekday: 'short' },
  // The month row of the calendar: "June 2025", "июнь 2025 г.".
  month: { month: 'long', year: 'numeric' },
};

const formatters = new Map<string, Intl.DateTimeFormat>();

export function formatPlannerDate(date: Date | DateKey, name: FormatName, locale: string): string {
  const key = `${locale}|${name}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, options[name]);
    formatters.set(key, formatter);
  }
  return formatter.format(typeof date === 'string' ? dateFromKey(date) : date);
}
