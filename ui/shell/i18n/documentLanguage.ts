// Keeps the document's language attribute on the interface language, so screen readers, spell
// checking and hyphenation follow it. The start document declares English.

import { checkLanguage, type Language } from './language';

/** The part of a document this needs; a real `Document` fits. */
export interface LanguageDocument {
  readonly documentElement: { lang: string };
}

export function applyDocumentLanguage(doc: LanguageDocument, language: Language): void {
  doc.documentElement.lang = checkLanguage(language);
}
