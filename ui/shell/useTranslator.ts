// The Translator for the workspace's language. Each language has one Translator instance, so a
// view re-renders in the new language exactly when the language changes.

import { getTranslator, type Language, type Translator } from './i18n';
import { useAppStore } from './store';

export function useLanguage(): Language {
  return useAppStore((state) => state.workspace.language);
}

export function useTranslator(): Translator {
  return getTranslator(useLanguage());
}

/** Picks the text of an inline English–Russian pair. */
export function usePair(): (english: string, russian: string) => string {
  const language = useLanguage();
  return (english, russian) => (language === 'ru' ? russian : english);
}
