// The plain translation of an interface text: usable anywhere, with the language given explicitly.
// The store uses it at the moment of an action, for example for the title of a new thought.

import { russianText } from './dictionary';
import { checkLanguage, type Language } from './language';

export type TextParamValue = string | number | null | undefined;
export type TextParams = Readonly<Record<string, TextParamValue>>;

const placeholder = /\{([A-Za-z0-9_]+)\}/g;

/**
 * Fills every `{name}` whose parameter has a value. A placeholder without one stays as written,
 * braces included, so a forgotten parameter shows up on screen instead of vanishing.
 */
export function fillPlaceholders(text: string, params?: TextParams): string {
  if (!params) return text;
  return text.replace(placeholder, (whole, name: string) => {
    const value = Object.hasOwn(params, name) ? params[name] : undefined;
    return value === undefined || value === null ? whole : String(value);
  });
}

/** The text to show for an English interface text; a key missing from the table stays English. */
export function translate(text: string, language: Language, params?: TextParams): string {
  const shown = checkLanguage(language) === 'ru' ? (russianText(text) ?? text) : text;
  return fillPlaceholders(shown, params);
}
