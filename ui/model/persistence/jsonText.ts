// Indented JSON text: every JSON file of the workspace is written this way. Saves find changes by
// comparing texts, so equal data must always give the same text: two-space indent, members in the
// record's own order, absent optional members left out, non-ASCII characters as themselves.

/** The indented JSON text of a value, with no line feed after the last brace. */
export function indentedJson(value: unknown): string {
  const text = JSON.stringify(value, null, 2) as string | undefined;
  if (text === undefined) throw new Error('Only JSON values can be written to a workspace file');
  return text;
}
