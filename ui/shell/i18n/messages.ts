// Whole sentences that may carry variable parts (confirmation titles, the storage location, tool
// and provider failures), and failure messages for display. Failures reach the page as English
// sentences from the host or the store; a Russian interface never shows one raw.

import { russianText } from './dictionary';
import type { Language } from './language';
import { countWithText } from './plurals';

interface MessagePattern {
  readonly pattern: RegExp;
  readonly russian: (match: RegExpExecArray) => string;
}

function part(match: RegExpExecArray, index: number): string {
  return match[index] ?? '';
}

function russianBlocks(digits: string): string {
  return countWithText(digits, Number(digits), 'block', 'ru');
}

// What the host adds after the sentence of a save step that failed: what its undo left behind.
const undoOutcomes: Readonly<Record<string, string>> = {
  'Original files are retained in .kavilo/backups.': 'Исходные файлы сохранены в .kavilo/backups.',
  'No files were changed.': 'Файлы не изменены.',
  'Some new files could not be removed.': 'Некоторые новые файлы не удалось удалить.',
};

/** The failed step's sentence in Russian, ending with a full stop like the English one. */
function russianStep(step: string): string {
  const russian = russianText(step) ?? russianText(step.replace(/\.$/, ''));
  if (russian === undefined) return step;
  return russian.endsWith('.') ? russian : `${russian}.`;
}

// Tried in this order against the whole text; the first match wins. `[\s\S]` lets a variable
// part span line breaks (a title may hold them).
const messagePatterns: readonly MessagePattern[] = [
  { pattern: /^Delete “([\s\S]*)”\?$/, russian: (m) => `Удалить «${part(m, 1)}»?` },
  { pattern: /^Create “([\s\S]*)”\?$/, russian: (m) => `Создать «${part(m, 1)}»?` },
  {
    pattern: /^This removes ([0-9]+) blocks? from the workspace\. This action cannot be undone\.$/,
    russian: (m) => `Будут удалены ${russianBlocks(part(m, 1))}. Это действие нельзя отменить.`,
  },
  {
    pattern: /^Could not read ([\s\S]*)\. Original file preserved\.$/,
    russian: (m) => `Не удалось прочитать ${part(m, 1)}. Исходный файл сохранён.`,
  },
  {
    pattern: /^Cannot read ([\s\S]*)\. It is larger than ([0-9]+) MiB\.$/,
    russian: (m) => `Не удалось прочитать ${part(m, 1)}. Файл больше ${part(m, 2)} МиБ.`,
  },
  {
    pattern: /^Cannot save ([\s\S]*)\. It is larger than ([0-9]+) MiB\.$/,
    russian: (m) => `Не удалось сохранить ${part(m, 1)}. Файл больше ${part(m, 2)} МиБ.`,
  },
  {
    pattern:
      /^([\s\S]+) (Original files are retained in \.kavilo\/backups\.|No files were changed\.|Some new files could not be removed\.)$/,
    russian: (m) => `${russianStep(part(m, 1))} ${undoOutcomes[part(m, 2)] ?? part(m, 2)}`,
  },
  {
    pattern:
      /^A sync tool kept two versions: ([\s\S]*) and ([\s\S]*)\. Compare them and keep what you need\.$/,
    russian: (m) =>
      `Программа синхронизации сохранила две версии: ${part(m, 1)} и ${part(m, 2)}. Сравните их и оставьте нужное.`,
  },
  { pattern: /^Local folder - ([\s\S]*)$/, russian: (m) => `Локальная папка — ${part(m, 1)}` },
  {
    pattern: /^Invalid arguments for ([A-Za-z0-9_]+)$/,
    russian: (m) => `Некорректные параметры инструмента ${part(m, 1)}`,
  },
  {
    // The provider's own wording after the status is dropped: it is English and unbounded.
    pattern: /^AI provider returned HTTP ([0-9]+)\.[\s\S]*$/,
    russian: (m) =>
      `Провайдер ИИ вернул HTTP ${part(m, 1)}. Проверьте модель, API-ключ и квоту. ` +
      'Для ошибок 502/503/504 проверьте подключение через VPN или прокси.',
  },
];

/** Shown in a Russian interface for an English failure that neither the table nor the patterns know. */
export const genericRussianFailure =
  'Не удалось выполнить действие. Проверьте настройки подключения, доступ к файлам и свободное место на диске. ' +
  'Ваши сохранённые данные остаются на устройстве.';

const cyrillicLetter = /[А-Яа-яЁё]/;

/** A whole sentence for display: the table's text, else the first matching pattern, else the sentence itself. */
export function translateMessage(text: string, language: Language): string {
  if (language !== 'ru') return text;
  const known = russianText(text);
  if (known !== undefined) return known;
  for (const { pattern, russian } of messagePatterns) {
    const match = pattern.exec(text);
    if (match) return russian(match);
  }
  return text;
}

/**
 * A failure message for display. An English failure unknown to the table and the patterns becomes
 * the generic Russian sentence; a text already written (partly) in Russian passes unchanged.
 */
export function translateError(text: string, language: Language): string {
  const shown = translateMessage(text, language);
  if (language !== 'ru' || shown !== text || cyrillicLetter.test(text)) return shown;
  return genericRussianFailure;
}
