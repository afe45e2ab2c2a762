// Counted nouns: a number followed by the noun in the form the number asks for. English adds an
// "s" to everything but exactly 1; Russian picks one of three forms by the CLDR plural category.

import type { Language } from './language';

export const countedNouns = ['thought', 'block', 'connection'] as const;
export type CountedNoun = (typeof countedNouns)[number];

interface NounForms {
  readonly english: string;
  /** Russian forms for the categories `one`, `few`, and everything else (`many`, `other`). */
  readonly russian: readonly [one: string, few: string, other: string];
}

const nounForms: Readonly<Record<CountedNoun, NounForms>> = {
  thought: { english: 'thought', russian: ['мысль', 'мысли', 'мыслей'] },
  block: { english: 'block', russian: ['блок', 'блока', 'блоков'] },
  connection: { english: 'connection', russian: ['связь', 'связи', 'связей'] },
};

const russianPlurals = new Intl.PluralRules('ru-RU');

function formsOf(noun: CountedNoun): NounForms {
  const forms: NounForms | undefined = Object.hasOwn(nounForms, noun) ? nounForms[noun] : undefined;
  if (!forms) {
    throw new Error(
      `Unknown counted noun ${JSON.stringify(noun)}; expected one of ${countedNouns.join(', ')}.`,
    );
  }
  return forms;
}

/** The Russian form of a noun for a number. */
export function russianNounForm(value: number, noun: CountedNoun): string {
  const [one, few, other] = formsOf(noun).russian;
  const category = russianPlurals.select(value);
  if (category === 'one') return one;
  if (category === 'few') return few;
  return other;
}

/**
 * Writes `numberText` followed by the noun's form for `value`. Kept apart from `countText` so a
 * number matched inside a sentence is repeated exactly as it was written there.
 */
export function countWithText(
  numberText: string,
  value: number,
  noun: CountedNoun,
  language: Language,
): string {
  const word = language === 'ru' ? russianNounForm(value, noun) : englishNounForm(value, noun);
  return `${numberText} ${word}`;
}

function englishNounForm(value: number, noun: CountedNoun): string {
  const { english } = formsOf(noun);
  return value === 1 ? english : `${english}s`;
}

/** A number, one blank and the noun in the right form: "2 blocks", "21 мысль". */
export function countText(value: number, noun: CountedNoun, language: Language): string {
  if (!Number.isFinite(value)) throw new RangeError(`A counted number must be finite, got ${value}.`);
  return countWithText(String(value), value, noun, language);
}
