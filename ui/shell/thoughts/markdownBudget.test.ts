import { describe, expect, it } from 'vitest';
import { isFormattable, MARKDOWN_LIMITS } from './markdownBudget';

const { nesting, columns, cells, length } = MARKDOWN_LIMITS;
const nestedList = (depth: number) =>
  Array.from({ length: depth }, (_, i) => `${'  '.repeat(i)}- item`).join('\n');
const row = (cells: number) => `|${' a |'.repeat(cells)}`;

describe('isFormattable', () => {
  it.each([
    [
      'ordinary Markdown',
      '# Title\n\nSome *emphasis*, a [link](https://example.com) and `code`.\n\n- one\n- two',
    ],
    ['quotes at the nesting limit', `${'>'.repeat(nesting)} deep`],
    ['quotes with blanks between', `${'> '.repeat(nesting)}deep`],
    ['a list at the nesting limit', nestedList(nesting)],
    ['a paragraph of a thousand delimiters', '*a'.repeat(1_000)],
    ['many paragraphs of a few delimiters each', '*a* _b_ [c] `d`\n\n'.repeat(2_000)],
    ['a list of links, one item each', '- [link](https://example.com)\n'.repeat(3_000)],
    ['a table at the cell limit', Array.from({ length: cells / 10 }, () => row(9)).join('\n')],
    ['a table at the column limit', `${row(columns - 1)}\n${row(columns - 1).replace(/a/g, '-')}`],
    ['delimiters inside a fence', `\`\`\`\n${'*['.repeat(10_000)}\n\`\`\``],
    ['deep indentation inside a fence', `~~~\n${' '.repeat(500)}x\n~~~`],
    ['delimiters in a fence that never closes', `\`\`\`\n${'*a'.repeat(2_000)}`],
    ['text of the limit length', 'x'.repeat(length)],
  ])('takes %s', (_what, text) => {
    expect(isFormattable(text)).toBe(true);
  });

  it.each([
    ['quotes one deeper than the limit', `${'>'.repeat(nesting + 1)} deep`],
    ['three thousand quotes', `${'>'.repeat(3_000)} x`],
    ['a list one deeper than the limit', nestedList(nesting + 2)],
    ['twenty thousand emphasis openers', '*a'.repeat(20_000)],
    ['a line of forty thousand link openings', '[['.repeat(40_000)],
    ['backticks that never close', '`a'.repeat(2_000)],
    ['angle brackets', '<a '.repeat(2_000)],
    ['a row of too many cells', row(columns + 1)],
    ['a table of too many cells in all', Array.from({ length: cells / 10 + 1 }, () => row(9)).join('\n')],
    ['text one longer than the limit', 'x'.repeat(length + 1)],
    ['delimiters after a closed fence', `\`\`\`\ncode\n\`\`\`\n${'*a'.repeat(2_000)}`],
  ])('refuses %s', (_what, text) => {
    expect(isFormattable(text)).toBe(false);
  });

  it('counts the squares of the paragraphs: two paragraphs of 800 are too much', () => {
    expect(isFormattable(`${'*a'.repeat(800)}\n\n${'*a'.repeat(100)}`)).toBe(true);
    expect(isFormattable(`${'*a'.repeat(800)}\n\n${'*a'.repeat(800)}`)).toBe(false);
  });
});
