import { describe, expect, it } from 'vitest';
import { CORE_EXPIRED, CORE_PENDING_FIRST, CORE_UNAVAILABLE } from './coreClient';
import { coreFailureText, coreText, failureMessage } from './coreTexts';

describe('coreFailureText', () => {
  it.each([
    {
      message: CORE_UNAVAILABLE,
      en: CORE_UNAVAILABLE,
      ru: 'Core недоступен. Проверьте службу или SSH-туннель. Локальные заметки сохранены.',
    },
    { message: CORE_EXPIRED, en: CORE_EXPIRED, ru: 'Подключение истекло. Создайте новый одноразовый код.' },
    { message: CORE_PENDING_FIRST, en: CORE_PENDING_FIRST, ru: 'Сначала повторите незавершённый запрос.' },
    { message: '', en: 'Core request failed.', ru: 'Не удалось выполнить запрос к Core.' },
    { message: 'Failed to fetch', en: 'Failed to fetch', ru: 'Не удалось выполнить запрос к Core.' },
  ])('shows "$message" as its English text or its Russian translation', ({ message, en, ru }) => {
    expect(coreFailureText(message, 'en')).toBe(en);
    expect(coreFailureText(message, 'ru')).toBe(ru);
  });
});

describe('failureMessage', () => {
  it('takes the sentence of an error and nothing from other values', () => {
    expect(failureMessage(new Error(CORE_EXPIRED))).toBe(CORE_EXPIRED);
    expect(failureMessage('raw text')).toBe('');
    expect(failureMessage(undefined)).toBe('');
  });
});

describe('coreText', () => {
  it('picks the text of the language', () => {
    expect(coreText('memoryPilot', 'en')).toBe('Memory pilot');
    expect(coreText('memoryPilot', 'ru')).toBe('Пилот памяти');
  });
});
