// The interface speaks English or Russian. The language is part of the workspace record, so a
// new workspace starts in English and nothing is detected from the operating system.

export const languages = ['en', 'ru'] as const;
export type Language = (typeof languages)[number];

export type Locale = 'en-US' | 'ru-RU';

export function isLanguage(value: unknown): value is Language {
  return value === 'en' || value === 'ru';
}

/** Fails loudly on anything but `en` or `ru`: a wrong language would otherwise show silently as English. */
export function checkLanguage(value: unknown): Language {
  if (isLanguage(value)) return value;
  throw new Error(`Unknown interface language ${JSON.stringify(value)}; expected "en" or "ru".`);
}

/** The tag every locale-aware date and plural rule of the interface runs under. */
export function localeFor(language: Language): Locale {
  return language === 'ru' ? 'ru-RU' : 'en-US';
}
