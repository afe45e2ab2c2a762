import { describe, expect, it } from 'vitest';
import { dictionaryEntries, dictionaryKeys, hasDictionaryEntry, russianText } from './dictionary';

function placeholdersOf(text: string): string[] {
  return [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((match) => match[1] ?? '').sort();
}

describe('dictionaryEntries', () => {
  // 287 entries, one host error ("File name is too long"), 13 for the warning banner's files left
  // out at load and their reasons, and 2 for the graph's captions on a large workspace.
  it('holds 303 distinct English keys', () => {
    expect(dictionaryEntries).toHaveLength(303);
    expect(new Set(dictionaryKeys).size).toBe(303);
  });

  it('gives every key a Russian text that is actually Russian', () => {
    const untranslated = dictionaryEntries.filter(
      ([english, russian]) => russian.trim() === '' || russian === english || !/[А-Яа-яЁё]/.test(russian),
    );
    expect(untranslated).toEqual([]);
  });

  it('keeps the same placeholders in both languages', () => {
    const mismatched = dictionaryEntries.filter(
      ([english, russian]) => placeholdersOf(english).join() !== placeholdersOf(russian).join(),
    );
    expect(mismatched).toEqual([]);
  });

  it('has no keys or texts with stray surrounding blanks', () => {
    const padded = dictionaryEntries.flat().filter((text) => text !== text.trim());
    expect(padded).toEqual([]);
  });

  it('matches keys exactly, typographic characters included', () => {
    expect(hasDictionaryEntry('Let’s reopen your workspace.')).toBe(true);
    expect(hasDictionaryEntry("Let's reopen your workspace.")).toBe(false);
    expect(russianText('Kavilo is thinking…')).toBe('Kavilo думает…');
    expect(russianText('Kavilo is thinking...')).toBeUndefined();
  });
});
