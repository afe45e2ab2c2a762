import { describe, expect, it } from 'vitest';
import { replaceWikiLinks, wikiLinkMatches } from './wikiLinkScan';

/** The rule as a regular expression: right on every input, slow on some. */
const RULE = /\[\[([^\]\r\n]+)\]\]/g;

function byRule(text: string) {
  return [...text.matchAll(RULE)].map((m) => ({ start: m.index, end: m.index + m[0].length, title: m[1] }));
}

describe('wikiLinkMatches', () => {
  it.each([
    ['plain [[Trip]] text', [{ start: 6, end: 14, title: 'Trip' }]],
    ['[[[a]]', [{ start: 0, end: 6, title: '[a' }]],
    [
      '[[a]] [[b]]',
      [
        { start: 0, end: 5, title: 'a' },
        { start: 6, end: 11, title: 'b' },
      ],
    ],
    ['[[ ]]', [{ start: 0, end: 5, title: ' ' }]],
    ['[[]]', []],
    ['[[a]b]]', []],
    ['[[a\nb]]', []],
    ['[[a\r]]', []],
    ['[[a]', []],
    ['[[[[a]]]]', [{ start: 0, end: 7, title: '[[a' }]],
    ['[[x [[y]]', [{ start: 0, end: 9, title: 'x [[y' }]],
  ])('%j', (text, expected) => {
    expect([...wikiLinkMatches(text)]).toEqual(expected);
  });

  it('agrees with the rule on every text of up to eight of its characters', () => {
    const alphabet = ['[', ']', 'a', '\n'];
    const disagreements: string[] = [];
    let checked = 0;
    const visit = (text: string) => {
      if (JSON.stringify([...wikiLinkMatches(text)]) !== JSON.stringify(byRule(text)))
        disagreements.push(text);
      checked += 1;
      if (text.length < 8) for (const ch of alphabet) visit(text + ch);
    };
    visit('');
    expect(disagreements).toEqual([]);
    expect(checked).toBe(87_381);
  });

  it('scans a line of forty thousand openings and finds the one link at its end', () => {
    const text = '[['.repeat(40_000) + 'x]]';
    expect([...wikiLinkMatches(text)]).toEqual([
      { start: 0, end: text.length, title: '[['.repeat(39_999) + 'x' },
    ]);
  });
});

describe('replaceWikiLinks', () => {
  it('replaces what the callback changes and keeps the rest as it was', () => {
    const text = 'a [[Old]] b [[keep]] c [[old]]';
    const result = replaceWikiLinks(text, (whole, title) =>
      title.toLowerCase() === 'old' ? '[[New]]' : whole,
    );
    expect(result).toBe('a [[New]] b [[keep]] c [[New]]');
    expect(
      text.replace(RULE, (whole, title: string) => (title.toLowerCase() === 'old' ? '[[New]]' : whole)),
    ).toBe(result);
  });
});
