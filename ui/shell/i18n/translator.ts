// The Translator a view obtains for the workspace's current language. A view takes a new one
// whenever the language changes, which re-renders the whole interface in that language; each
// language has exactly one instance, so its identity is stable between renders.

import { checkLanguage, localeFor, type Language, type Locale } from './language';
import { translateError, translateMessage } from './messages';
import { countText, type CountedNoun } from './plurals';
import { translatePreview } from './preview';
import { translate, type TextParams } from './translate';

export interface Translator {
  readonly language: Language;
  /** The locale tag for dates and plural rules: `en-US` or `ru-RU`. */
  readonly locale: Locale;
  /** The interface text for an English text, with `{name}` placeholders filled from params. */
  t(text: string, params?: TextParams): string;
  /** A number followed by the noun in the right form. */
  count(value: number, noun: CountedNoun): string;
  /** A whole sentence that may carry variable parts. */
  message(text: string): string;
  /** A failure message for display; never a raw English sentence in a Russian interface. */
  errorText(text: string): string;
  /** One line of a builder change preview. */
  preview(line: string): string;
}

function createTranslator(language: Language): Translator {
  return Object.freeze({
    language,
    locale: localeFor(language),
    t: (text: string, params?: TextParams) => translate(text, language, params),
    count: (value: number, noun: CountedNoun) => countText(value, noun, language),
    message: (text: string) => translateMessage(text, language),
    errorText: (text: string) => translateError(text, language),
    preview: (line: string) => translatePreview(line, language),
  });
}

const translators: Readonly<Record<Language, Translator>> = {
  en: createTranslator('en'),
  ru: createTranslator('ru'),
};

export function getTranslator(language: Language): Translator {
  return translators[checkLanguage(language)];
}
