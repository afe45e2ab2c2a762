// Rendering one block's Markdown as the thought view does, for the shapes that once froze or
// crashed the view and for the most expensive texts still formatted (each at a limit of the
// budget), beside an ordinary 4 KB note as the reference. Median of several renders each; the
// view keeps what it rendered, so every render here starts from a fresh text.
import { createElement, type ReactNode } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { BlockMarkdown, WikiLinkButton } from '../../ui/shell/thoughts/BlockMarkdown';
import { isFormattable, MARKDOWN_LIMITS } from '../../ui/shell/thoughts/markdownBudget';
import { median, ms, random, WORDS } from './support';

function Link({ target, children }: { target: string; children?: ReactNode }) {
  return createElement(WikiLinkButton, { target, broken: false, onChoose: () => undefined }, children);
}

function ordinaryNote(bytes: number): string {
  const next = random(11);
  const word = () => WORDS[Math.floor(next() * WORDS.length)]!;
  let text = '# Notes\n\n';
  while (text.length < bytes) {
    const roll = next();
    if (roll < 0.1) text += `\n- ${word()} [[${word()}]] *${word()}*\n`;
    else if (roll < 0.15) text += `\n> ${word()} ${word()}\n\n`;
    else if (roll < 0.2) text += ` [${word()}](https://example.com/${word()}) `;
    else if (roll < 0.25) text += ` \`${word()}\` `;
    else if (roll < 0.3) text += ` **${word()}** `;
    else text += ` ${word()}`;
  }
  return text;
}

const { nesting, columns, cells } = MARKDOWN_LIMITS;
const cases: [string, string][] = [
  ['reference: an ordinary 4 KB note', ordinaryNote(4_096)],
  ['reference: an ordinary 64 KB note', ordinaryNote(65_536)],
  ['3,000 nested quotes', `${'>'.repeat(3_000)} x`],
  ['a list 1,000 levels deep', Array.from({ length: 1_000 }, (_, i) => `${'  '.repeat(i)}- a`).join('\n')],
  ['*a × 20,000', '*a'.repeat(20_000)],
  ['[[ × 40,000 (80 KB)', '[['.repeat(40_000)],
  ['a table of 5,000 columns', `|${'a|'.repeat(5_000)}\n|${'-|'.repeat(5_000)}\n|${'b|'.repeat(5_000)}`],
  ['limit: quotes nested 32 deep', `${'>'.repeat(nesting)} x`],
  [
    'limit: a list 32 levels deep',
    Array.from({ length: nesting }, (_, i) => `${'  '.repeat(i)}- a`).join('\n'),
  ],
  ['limit: *a × 1,000 in one paragraph', '*a'.repeat(1_000)],
  ['limit: [ × 1,000 in one paragraph', '['.repeat(1_000)],
  ['limit: ` × 1,000 in one paragraph', '`a'.repeat(1_000)],
  [
    'limit: 4,000 cells, 64 columns',
    [
      `|${'a|'.repeat(columns - 1)}`,
      `|${'-|'.repeat(columns - 1)}`,
      ...Array.from({ length: Math.floor(cells / columns) - 2 }, () => `|${'b|'.repeat(columns - 1)}`),
    ].join('\n'),
  ],
  ['limit: 100,000 characters of prose', ordinaryNote(99_000)],
];

export function run(): void {
  const rounds = 5;
  for (const [name, text] of cases) {
    const times: number[] = [];
    for (let round = 0; round < rounds; round += 1) {
      // A trailing blank of a different length per round: the same shape, never a cached text.
      const fresh = text + ' '.repeat(round + 1);
      const start = performance.now();
      renderToStaticMarkup(createElement(BlockMarkdown, { content: fresh, WikiLink: Link }));
      times.push(performance.now() - start);
    }
    const shown = isFormattable(text) ? 'formatted ' : 'plain text';
    console.log(`${name.padEnd(38)} ${shown} ${ms(median(times)).padStart(12)}  (${text.length} chars)`);
  }
}
