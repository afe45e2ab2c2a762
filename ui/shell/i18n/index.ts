export { aiConnectionSetupHint, dictionaryKeys, hasDictionaryEntry } from './dictionary';
export { applyDocumentLanguage } from './documentLanguage';
export { checkLanguage, isLanguage, languages, localeFor, type Language, type Locale } from './language';
export { genericRussianFailure } from './messages';
export { countedNouns, type CountedNoun } from './plurals';
export { translate, type TextParams } from './translate';
export { getTranslator, type Translator } from './translator';
