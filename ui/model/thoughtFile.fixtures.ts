// Generators of thoughts and thought files for the property tests of the thought file format.
// Test support only: nothing in the application imports this file.
import fc from 'fast-check';
import { ESCAPED_BLOCK_START } from './thoughtFile';

/** Texts that YAML, Markdown or the block markers treat specially. */
export const TRICKY_TEXTS = [
  'true',
  'false',
  'True',
  'FALSE',
  'null',
  'Null',
  'NULL',
  '~',
  '123',
  '-1',
  '+12',
  '007',
  '1e5',
  '1E-5',
  '.5',
  '3.',
  '0x1F',
  '0o17',
  '.inf',
  '-.Inf',
  '.nan',
  'yes',
  'no',
  'on',
  'off',
  '1_000',
  '12:30',
  '2025-03-01',
  '2025-03-01T09:30:00.000Z',
  '',
  ' ',
  '  ',
  '\t',
  '-',
  '?',
  ':',
  '- ',
  '-x',
  '- x',
  '? x',
  '?x',
  ':x',
  '#',
  '# x',
  'a #b',
  'a#b',
  'a: b',
  'a:b',
  'a:',
  'Notes:',
  '---',
  '...',
  '--- x',
  '---x',
  '%YAML 1.2',
  '@a',
  '`a',
  '&a',
  '*a',
  '!a',
  '!!str',
  '|',
  '>',
  '|-',
  '[a]',
  '[]',
  '{}',
  '{a: b}',
  ',',
  'a, b',
  "'",
  '"',
  '"quoted"',
  "'single'",
  'it\'s "x"',
  "it's",
  'say "hi"',
  '\\',
  '\\n',
  '\\"',
  '\n',
  '\n\n',
  '\r',
  ' \n',
  '\n ',
  '\t\n',
  'a\n',
  '\na',
  'a\n\nb',
  'a \nb',
  'a\n b',
  'a\n#b',
  'a\u0007b',
  '\u0000',
  '\u001b',
  '\u007f',
  '\u0085',
  '\u00a0',
  '\u2028',
  '\u2029',
  '\ufeff',
  '\ufffe',
  '😀',
  '\ud800',
  '\udc00x',
  'Без названия',
  'Заметки: глава 1',
  '中文 タイトル',
  'العربية',
  '<!-- kavilo:block ',
  '<!-- kavilo:block',
  '<!-- kavilo:block {"id":"x"} -->',
  '<!-- kavilo:end -->',
  '\n<!-- kavilo:end -->\n',
  '\n<!-- kavilo:end -->',
  '<!-- kavilo:end --> trailing',
  '---\n',
  '\n---\n',
  '\n---',
  '} -->',
  '[[Deep Work]]',
  '*emphasis* and `code`',
  'x'.repeat(100),
  'word '.repeat(40).trim(),
  'a'.repeat(78) + ' b',
  'long title with spaces, commas: and more text that goes on past eighty columns',
];

const word = fc.constantFrom(
  'alpha',
  'beta',
  'Gamma',
  'delta',
  'ёж',
  'x',
  '42',
  'a-b',
  'c_d',
  'e.f',
  '(g)',
  'h/i',
);

/** Any text, weighted towards the tricky ones and their combinations. */
export const trickyText: fc.Arbitrary<string> = fc.oneof(
  { weight: 3, arbitrary: fc.constantFrom(...TRICKY_TEXTS) },
  { weight: 2, arbitrary: fc.string({ maxLength: 30 }) },
  { weight: 1, arbitrary: fc.string({ unit: 'grapheme', maxLength: 20 }) },
  { weight: 1, arbitrary: fc.string({ unit: 'binary', maxLength: 20 }) },
  {
    weight: 3,
    arbitrary: fc
      .array(
        fc.tuple(
          fc.oneof(fc.constantFrom(...TRICKY_TEXTS), word, fc.string({ maxLength: 6 })),
          fc.constantFrom('', ' ', ' ', '\n', ': ', ' #', '\t', '  '),
        ),
        { minLength: 1, maxLength: 12 },
      )
      .map((parts) => parts.map(([a, b]) => a + b).join('')),
  },
  { weight: 1, arbitrary: fc.array(word, { minLength: 10, maxLength: 40 }).map((w) => w.join(' ')) },
);

const hex = (length: number) =>
  fc.string({ unit: fc.constantFrom(...'0123456789abcdefABCDEF'), minLength: length, maxLength: length });

/** Identifiers of every accepted form, mostly the lower-case version 4 the system creates. */
export const identifier: fc.Arbitrary<string> = fc.oneof(
  { weight: 6, arbitrary: fc.uuid({ version: 4 }) },
  {
    weight: 2,
    arbitrary: fc
      .tuple(
        hex(8),
        hex(4),
        fc.constantFrom(...'12345678'),
        hex(3),
        fc.constantFrom(...'89abAB'),
        hex(3),
        hex(12),
      )
      .map(([a, b, v, c, w, d, e]) => `${a}-${b}-${v}${c}-${w}${d}-${e}`),
  },
  {
    weight: 1,
    arbitrary: fc.constantFrom(
      '00000000-0000-0000-0000-000000000000',
      'ffffffff-ffff-ffff-ffff-ffffffffffff',
    ),
  },
);

/** Timestamps of every accepted form, mostly the three-digit form the system writes. */
export const timestamp: fc.Arbitrary<string> = fc.oneof(
  {
    weight: 4,
    arbitrary: fc
      .date({
        min: new Date('1970-01-01T00:00:00Z'),
        max: new Date('2100-01-01T00:00:00Z'),
        noInvalidDate: true,
      })
      .map((d) => d.toISOString()),
  },
  {
    weight: 1,
    arbitrary: fc
      .tuple(
        fc.date({
          min: new Date('0001-01-01T00:00:00Z'),
          max: new Date('9999-12-31T00:00:00Z'),
          noInvalidDate: true,
        }),
        fc.constantFrom('', '.1', '.12', '.123456', '.000000001'),
      )
      .map(([d, fraction]) => d.toISOString().slice(0, 19) + fraction + 'Z'),
  },
);

const title = trickyText
  .map((text) => (text.trim() === '' ? `${text}t` : text))
  .filter((text) => text.trim().length >= 1 && text.trim().length <= 200);
const tag = trickyText.filter((text) => text.length >= 1 && text.length <= 80);

/**
 * Block contents the format gives back unchanged: anything except a CR LF pair or a final CR
 * (step 1 of reading turns CR LF into LF, also where the content meets the end marker line) and
 * except the escaped marker itself (the escape cannot be undone exactly).
 */
export const content: fc.Arbitrary<string> = fc
  .oneof(
    { weight: 4, arbitrary: trickyText },
    {
      weight: 2,
      arbitrary: fc
        .array(fc.oneof(trickyText, fc.constantFrom('<!-- kavilo:end -->', '<!-- kavilo:block ', '')), {
          maxLength: 8,
        })
        .map((lines) => lines.join('\n')),
    },
    { weight: 1, arbitrary: fc.string({ unit: 'grapheme', maxLength: 300 }) },
  )
  .filter((text) => !text.includes('\r\n') && !text.endsWith('\r') && !text.includes(ESCAPED_BLOCK_START));

const attachmentData = fc
  .tuple(
    fc.constantFrom(
      'image/png',
      'image/jpeg',
      'image/webp',
      'image/gif',
      'audio/webm',
      'audio/ogg',
      'audio/x-wav',
    ),
    fc.constantFrom('', ';codecs=opus', ';codecs=mp4a.40.2,avc1'),
    fc.base64String({ minLength: 4, maxLength: 40 }),
  )
  .map(([type, codecs, payload]) => `data:${type}${codecs};base64,${payload}`);

const attachment = fc.record({
  id: identifier,
  name: trickyText.filter((text) => text.length >= 1 && text.length <= 240),
  data: attachmentData,
});

export const block = fc
  .record(
    {
      id: identifier,
      content,
      attachments: fc.array(attachment, { maxLength: 3 }),
      createdAt: timestamp,
      updatedAt: timestamp,
    },
    { requiredKeys: ['id', 'content', 'createdAt', 'updatedAt'] },
  )
  .map((b) => ({ ...b }));

/** Thoughts that validate, in any key order, with some keys absent and some undeclared keys. */
export const thought = fc
  .record(
    {
      id: identifier,
      title,
      createdAt: timestamp,
      updatedAt: timestamp,
      parentId: fc.option(identifier, { nil: null }),
      tags: fc.array(tag, { maxLength: 5 }),
      links: fc.array(identifier, { maxLength: 4 }),
      blocks: fc.uniqueArray(block, { maxLength: 5, selector: (b) => b.id }),
      extra: fc.string(),
    },
    { requiredKeys: ['id', 'title', 'createdAt', 'updatedAt', 'blocks'] },
  )
  .chain((t) =>
    fc.shuffledSubarray(Object.keys(t), { minLength: Object.keys(t).length }).map((keys) => ({ t, keys })),
  )
  .map(({ t, keys }) => Object.fromEntries(keys.map((key) => [key, (t as Record<string, unknown>)[key]])));
