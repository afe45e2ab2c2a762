// Lines of a builder change preview. The lines are produced in English from two workspace
// snapshots; a Russian interface translates their fixed prefixes, the layout labels and the
// handful of value words a layout line can hold, and keeps titles and tags as written.

import type { Language } from './language';
import { translateMessage } from './messages';
import { countWithText } from './plurals';
import { translate } from './translate';

export const previewValueWords: ReadonlyMap<string, string> = new Map([
  ['true', 'да'],
  ['false', 'нет'],
  ['none', 'нет'],
  ['thoughts', 'Мысли'],
  ['graph', 'Граф'],
  ['builder', 'ИИ-конструктор'],
  ['comfortable', 'просторная'],
  ['compact', 'компактная'],
  ['light', 'светлая'],
  ['dark', 'тёмная'],
  ['system', 'как в системе'],
]);

type LineRule = (line: string) => string | undefined;

// A prefix whose rest is a title or a list of titles and tags: the rest stays exactly as written.
function prefixRule(english: string, russian: string): LineRule {
  return (line) => (line.startsWith(english) ? russian + line.slice(english.length) : undefined);
}

const deletion = /^Delete Thought: ([\s\S]*) \(([0-9]+) blocks?\)$/;

const deletionRule: LineRule = (line) => {
  const match = deletion.exec(line);
  if (!match) return undefined;
  const [, title = '', digits = '0'] = match;
  return `Удалить мысль: ${title} (${countWithText(digits, Number(digits), 'block', 'ru')})`;
};

// Tried in this order before the generic "label: values" form, so a title such as "true" in a
// rename line is never taken for a value word.
const lineRules: readonly LineRule[] = [
  prefixRule('Create Thought: ', 'Создать мысль: '),
  deletionRule,
  prefixRule('Rename Thought: ', 'Переименовать мысль: '),
  prefixRule('Tags · ', 'Теги · '),
  prefixRule('Links · ', 'Связи · '),
];

const asciiWord = /[A-Za-z0-9_]+/g;

export function translatePreview(line: string, language: Language): string {
  if (language !== 'ru') return line;
  for (const rule of lineRules) {
    const translated = rule(line);
    if (translated !== undefined) return translated;
  }
  const colon = line.indexOf(': ');
  if (colon < 0) return translateMessage(line, language);
  const label = translate(line.slice(0, colon), language);
  const values = line.slice(colon + 2).replace(asciiWord, (word) => previewValueWords.get(word) ?? word);
  return `${label}: ${values}`;
}
