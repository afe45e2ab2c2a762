// Date formats of the thought views. Building a formatter costs far more than using one, and a
// thought of two hundred blocks would build one per block, so they are made once per locale.
type FormatName = 'blockTime' | 'startedDay' | 'date';

const options: Record<FormatName, Intl.DateTimeFormatOptions> = {
  // Short month, day number, two-digit hour and minute.
  blockTime: { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' },
  // Long month name and day number.
  startedDay: { month: 'long', day: 'numeric' },
  // The locale's default date.
  date: {},
};

const formatters = new Map<string, Intl.DateTimeFormat>();

/** A timestamp in one of the views' formats, in the interface locale. */
export function formatDate(timestamp: string, name: FormatName, locale: string): string {
  const key = `${locale}|${name}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, options[name]);
    formatters.set(key, formatter);
  }
  return formatter.format(new Date(timestamp));
}
