import { describe, expect, it } from 'vitest';
import { genericRussianFailure } from './messages';
import { translate } from './translate';
import { getTranslator } from './translator';

const en = getTranslator('en');
const ru = getTranslator('ru');

describe('getTranslator', () => {
  it('gives one stable translator per language with its locale', () => {
    expect(getTranslator('ru')).toBe(ru);
    expect([en.language, en.locale, ru.language, ru.locale]).toEqual(['en', 'en-US', 'ru', 'ru-RU']);
  });

  it('refuses an unknown language with a clear message', () => {
    expect(() => getTranslator('de' as never)).toThrow(
      'Unknown interface language "de"; expected "en" or "ru".',
    );
  });
});

describe('t', () => {
  it.each([
    ['{done}/{total} subtasks', { done: 2, total: 5 }, '2/5 subtasks', 'Подзадачи: 2/5'],
    ['Open {name}', undefined, 'Open {name}', 'Открыть {name}'],
    ['Delete “{name}”?', { name: 'Plans' }, 'Delete “Plans”?', 'Удалить «Plans»?'],
    ['Delete {name}', { name: null }, 'Delete {name}', 'Удалить {name}'],
    ['Delete {name}', { other: 'x' }, 'Delete {name}', 'Удалить {name}'],
    [
      '{done} of {total} completed',
      { done: 1234567, total: 0 },
      '1234567 of 0 completed',
      'Выполнено 1234567 из 0',
    ],
    ['Untitled Thought', undefined, 'Untitled Thought', 'Без названия'],
    ['Not a key {x}', { x: 'y' }, 'Not a key y', 'Not a key y'],
    ['Saving…', undefined, 'Saving…', 'Сохранение…'],
    ['Saving...', undefined, 'Saving...', 'Saving...'],
  ])('%s with %o', (text, params, english, russian) => {
    expect(en.t(text, params)).toBe(english);
    expect(ru.t(text, params)).toBe(russian);
  });

  it('ignores names inherited from Object.prototype', () => {
    expect(en.t('{constructor} {toString}', {})).toBe('{constructor} {toString}');
  });

  it('is available as a plain operation with an explicit language', () => {
    expect(translate('Untitled Thought', 'ru')).toBe('Без названия');
    expect(translate('Rename {name}', 'ru', { name: 'Plans' })).toBe('Переименовать Plans');
    expect(() => translate('Close', 'fr' as never)).toThrow('Unknown interface language "fr"');
  });
});

describe('count', () => {
  it.each([
    [1, 'thought', '1 мысль'],
    [2, 'thought', '2 мысли'],
    [5, 'thought', '5 мыслей'],
    [11, 'thought', '11 мыслей'],
    [21, 'thought', '21 мысль'],
    [22, 'thought', '22 мысли'],
    [12, 'block', '12 блоков'],
    [104, 'block', '104 блока'],
    [111, 'connection', '111 связей'],
    [0, 'connection', '0 связей'],
    [1.5, 'block', '1.5 блоков'],
  ] as const)('in Russian %d %s is %s', (value, noun, expected) => {
    expect(ru.count(value, noun)).toBe(expected);
  });

  it.each([
    [0, 'connection', '0 connections'],
    [1, 'connection', '1 connection'],
    [2, 'block', '2 blocks'],
    [21, 'thought', '21 thoughts'],
  ] as const)('in English %d %s is %s', (value, noun, expected) => {
    expect(en.count(value, noun)).toBe(expected);
  });

  it('refuses an unknown noun and a number that is not finite', () => {
    expect(() => ru.count(2, 'idea' as never)).toThrow(
      'Unknown counted noun "idea"; expected one of thought, block, connection.',
    );
    expect(() => en.count(Number.NaN, 'block')).toThrow('A counted number must be finite, got NaN.');
  });
});

describe('message', () => {
  it.each([
    ['Delete “Plans”?', 'Удалить «Plans»?'],
    ['Create “Two\nlines”?', 'Создать «Two\nlines»?'],
    [
      'This removes 3 blocks from the workspace. This action cannot be undone.',
      'Будут удалены 3 блока. Это действие нельзя отменить.',
    ],
    [
      'This removes 21 blocks from the workspace. This action cannot be undone.',
      'Будут удалены 21 блок. Это действие нельзя отменить.',
    ],
    [
      'This removes 1 block from the workspace. This action cannot be undone.',
      'Будут удалены 1 блок. Это действие нельзя отменить.',
    ],
    [
      'Could not read thoughts/a.md. Original file preserved.',
      'Не удалось прочитать thoughts/a.md. Исходный файл сохранён.',
    ],
    [
      'Cannot read thoughts/huge.md. It is larger than 128 MiB.',
      'Не удалось прочитать thoughts/huge.md. Файл больше 128 МиБ.',
    ],
    [
      'Cannot save journal/2024-01-01.md. It is larger than 128 MiB.',
      'Не удалось сохранить journal/2024-01-01.md. Файл больше 128 МиБ.',
    ],
    [
      'Could not save file. Check disk space. Original files are retained in .kavilo/backups.',
      'Не удалось сохранить файл. Проверьте свободное место на диске. Исходные файлы сохранены в .kavilo/backups.',
    ],
    [
      'Cannot create temporary save file. No files were changed.',
      'Не удалось создать временный файл для сохранения. Файлы не изменены.',
    ],
    [
      'Could not delete file. Some new files could not be removed.',
      'Не удалось удалить файл. Некоторые новые файлы не удалось удалить.',
    ],
    ['File name is too long. No files were changed.', 'Слишком длинное имя файла. Файлы не изменены.'],
    ['Local folder - /home/me/KaviloWorkspace', 'Локальная папка — /home/me/KaviloWorkspace'],
    ['Invalid arguments for create_thought', 'Некорректные параметры инструмента create_thought'],
    ['Invalid arguments for create-thought', 'Invalid arguments for create-thought'],
    [
      'AI provider returned HTTP 429. Too many requests.\nRetry later.',
      'Провайдер ИИ вернул HTTP 429. Проверьте модель, API-ключ и квоту. Для ошибок 502/503/504 проверьте подключение через VPN или прокси.',
    ],
    ['AI provider returned HTTP 5xx.', 'AI provider returned HTTP 5xx.'],
    ['Delete {name}', 'Удалить {name}'],
    ['Something else entirely', 'Something else entirely'],
  ])('in Russian %j', (text, expected) => {
    expect(ru.message(text)).toBe(expected);
    expect(en.message(text)).toBe(text);
  });

  it('prefers a dictionary entry over the patterns', () => {
    // "Delete “{name}”?" is both a key and the shape of the first pattern; the key wins untouched.
    expect(ru.message('Delete “{name}”?')).toBe('Удалить «{name}»?');
  });
});

describe('errorText', () => {
  it.each([
    ['Workspace is busy', 'Пространство занято', 'Workspace is busy'],
    ['Invalid arguments for link_thoughts', 'Некорректные параметры инструмента link_thoughts', null],
    ['Disk on fire', genericRussianFailure, 'Disk on fire'],
    ['', genericRussianFailure, ''],
    ['Ошибка записи. Попробуйте ещё раз.', 'Ошибка записи. Попробуйте ещё раз.', null],
    ['Не удалось прочитать файл / Cannot read file', 'Не удалось прочитать файл / Cannot read file', null],
    ['Ёлка failed', 'Ёлка failed', null],
  ])('%j', (text, russian, english) => {
    expect(ru.errorText(text)).toBe(russian);
    expect(en.errorText(text)).toBe(english ?? text);
  });
});

describe('preview', () => {
  it.each([
    ['Default view: thoughts → graph', 'Начальный раздел: Мысли → Граф'],
    ['Sidebar collapsed: false → true', 'Боковая панель свёрнута: нет → да'],
    [
      'Navigation: thoughts / graph / builder → graph / thoughts / builder',
      'Навигация: Мысли / Граф / ИИ-конструктор → Граф / Мысли / ИИ-конструктор',
    ],
    ['Hidden navigation: none → graph, builder', 'Скрытые разделы: нет → Граф, ИИ-конструктор'],
    ['Theme: system → dark', 'Тема: как в системе → тёмная'],
    ['Density: comfortable → compact', 'Плотность: просторная → компактная'],
    ['Font scale: 1 → 1.15', 'Размер шрифта: 1 → 1.15'],
    ['Theme: lightish → darkroom', 'Тема: lightish → darkroom'],
    ['Unknown label: true', 'Unknown label: да'],
    ['Rename Thought: true → false', 'Переименовать мысль: true → false'],
    ['Create Thought: graph', 'Создать мысль: graph'],
    ['Delete Thought: Plans (21 blocks)', 'Удалить мысль: Plans (21 блок)'],
    ['Delete Thought: A (b) (2 blocks)', 'Удалить мысль: A (b) (2 блока)'],
    ['Delete Thought: One (1 block)', 'Удалить мысль: One (1 блок)'],
    ['Delete Thought: Plans (many blocks)', 'Delete Thought: Plans (many blocks)'],
    ['Tags · Plans: a,b → a', 'Теги · Plans: a,b → a'],
    ['Links · none: true → false', 'Связи · none: true → false'],
    ['Workspace is busy', 'Пространство занято'],
  ])('%j', (line, russian) => {
    expect(ru.preview(line)).toBe(russian);
    expect(en.preview(line)).toBe(line);
  });
});
