import { describe, expect, it } from 'vitest';
import { applyDocumentLanguage } from './documentLanguage';

describe('applyDocumentLanguage', () => {
  it('sets the root language attribute to the interface language', () => {
    const doc = { documentElement: { lang: 'en' } };
    applyDocumentLanguage(doc, 'ru');
    expect(doc.documentElement.lang).toBe('ru');
    applyDocumentLanguage(doc, 'en');
    expect(doc.documentElement.lang).toBe('en');
  });

  it('refuses an unknown language and leaves the attribute alone', () => {
    const doc = { documentElement: { lang: 'en' } };
    expect(() => applyDocumentLanguage(doc, 'ru-RU' as never)).toThrow('Unknown interface language "ru-RU"');
    expect(doc.documentElement.lang).toBe('en');
  });
});
