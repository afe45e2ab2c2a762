import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { Thought } from '../../model/records';
import { titleAfterFirstBlock } from './firstBlockTitle';
import { toggleTaskAt } from './blockEdits';
import { plainText, searchSnippet, searchSnippetParts } from './searchSnippet';
import { linkChoices } from './linkChoices';
import { firstOfGroups, groupThoughts, ThoughtGrouping } from './thoughtGroups';
import { allowedAddress, isWebAddress, splitWikiLinks } from './wikiLinks';

function thought(fields: Partial<Thought> & { contents?: string[] } = {}): Thought {
  const { contents = [], ...rest } = fields;
  return {
    id: crypto.randomUUID(),
    title: 'Untitled Thought',
    createdAt: '2025-03-01T09:00:00.000Z',
    updatedAt: '2025-03-01T09:00:00.000Z',
    parentId: null,
    tags: [],
    links: [],
    blocks: contents.map((content) => ({
      id: crypto.randomUUID(),
      content,
      createdAt: '2025-03-01T09:00:00.000Z',
      updatedAt: '2025-03-01T09:00:00.000Z',
    })),
    ...rest,
  };
}

describe('groupThoughts', () => {
  // Local midnights: the day boundaries must follow the user's clock, including a daylight-saving
  // change (New York moved its clocks forward on 9 March 2025).
  const previousZone = process.env.TZ;
  process.env.TZ = 'America/New_York';
  const now = new Date(2025, 2, 10, 15, 0); // 10 March, local afternoon
  process.env.TZ = previousZone;

  it.each([
    ['2025-03-10T04:00:00.000Z', 'Today'], // local midnight of 10 March (EDT, UTC−4)
    ['2025-03-10T03:59:59.999Z', 'Yesterday'],
    ['2025-03-09T05:00:00.000Z', 'Yesterday'], // local midnight of 9 March was still EST, UTC−5
    ['2025-03-09T04:59:59.999Z', 'Older'],
    ['2025-03-11T01:00:00.000Z', 'Today'], // later today, local evening
  ])('puts %s under %s', (updatedAt, group) => {
    process.env.TZ = 'America/New_York';
    try {
      const groups = groupThoughts([thought({ updatedAt })], now);
      expect(groups.map((g) => g.name)).toEqual([group]);
    } finally {
      process.env.TZ = previousZone;
    }
  });

  it('orders groups Today, Yesterday, Older and each by updatedAt descending, leaving out empty groups', () => {
    const now = new Date(2025, 5, 15, 12);
    const at = (day: number, hour: number) => new Date(2025, 5, day, hour).toISOString();
    const a = thought({ title: 'a', updatedAt: at(15, 9) });
    const b = thought({ title: 'b', updatedAt: at(15, 11) });
    const c = thought({ title: 'c', updatedAt: at(1, 11) });
    const d = thought({ title: 'd', updatedAt: at(3, 11) });
    const groups = groupThoughts([a, c, b, d], now);
    expect(groups.map((g) => [g.name, g.thoughts.map((t) => t.title)])).toEqual([
      ['Today', ['b', 'a']],
      ['Older', ['d', 'c']],
    ]);
  });
});

describe('ThoughtGrouping', () => {
  const now = new Date(2025, 5, 15, 12);
  // Few distinct timestamps across the three groups, so ties (decided by list order) are common.
  const stamps = [
    [15, 11],
    [15, 9],
    [14, 20],
    [14, 8],
    [3, 11],
    [1, 11],
    [16, 1],
  ].map(([day, hour]) => new Date(2025, 5, day!, hour).toISOString());
  type Step = { kind: 'edit' | 'add' | 'delete'; at: number; stamp: number };
  const stepArb: fc.Arbitrary<Step> = fc.record({
    kind: fc.constantFrom('edit', 'edit', 'edit', 'add', 'delete'),
    at: fc.nat(),
    stamp: fc.nat({ max: stamps.length - 1 }),
  });

  it('groups every list as groupThoughts does, while records are replaced, added and removed', () => {
    fc.assert(
      fc.property(
        fc.array(fc.nat({ max: stamps.length - 1 }), { maxLength: 12 }),
        fc.array(fc.array(stepArb, { minLength: 1, maxLength: 3 }), { maxLength: 12 }),
        (initial, saves) => {
          let list = initial.map((stamp, n) => thought({ title: `t${n}`, updatedAt: stamps[stamp] }));
          const grouping = new ThoughtGrouping();
          expect(grouping.update(list, now)).toEqual(groupThoughts(list, now));
          for (const steps of saves) {
            const next = list.slice();
            for (const { kind, at, stamp } of steps) {
              const updatedAt = stamps[stamp]!;
              if (kind === 'add' || next.length === 0) next.push(thought({ updatedAt }));
              else if (kind === 'delete') next.splice(at % next.length, 1);
              else next[at % next.length] = { ...next[at % next.length]!, updatedAt };
            }
            list = next;
            const groups = grouping.update(list, now);
            expect(groups).toEqual(groupThoughts(list, now));
            // Records are reused, never copied.
            const records = new Set(list);
            expect(groups.every((group) => group.thoughts.every((t) => records.has(t)))).toBe(true);
          }
        },
      ),
      { numRuns: 120 },
    );
  });

  it('regroups when the day has changed', () => {
    const grouping = new ThoughtGrouping();
    const list = [thought({ updatedAt: new Date(2025, 5, 15, 9).toISOString() })];
    expect(grouping.update(list, now).map((g) => g.name)).toEqual(['Today']);
    expect(grouping.update(list, new Date(2025, 5, 16, 9)).map((g) => g.name)).toEqual(['Yesterday']);
  });
});

describe('firstOfGroups', () => {
  it('keeps the first thoughts across groups, in order, and leaves out groups with none', () => {
    const [a, b, c] = ['a', 'b', 'c'].map((title) => thought({ title }));
    const groups = [
      { name: 'Today' as const, thoughts: [a!, b!] },
      { name: 'Older' as const, thoughts: [c!] },
    ];
    expect(firstOfGroups(groups, 1)).toEqual([{ name: 'Today', thoughts: [a] }]);
    expect(firstOfGroups(groups, 3)).toEqual(groups);
    expect(firstOfGroups(groups, 0)).toEqual([]);
  });
});

describe('searchSnippet', () => {
  const long = `${'a'.repeat(40)}Needle${'b'.repeat(200)}`;
  it.each([
    [
      'the first block that holds the text, from 28 before it',
      ['nothing here', long],
      'needle',
      long.slice(12, 122),
    ],
    ['the start when the text is near the beginning', ['A needle early'], 'NEEDLE', 'A needle early'],
    ['the tags when no block holds the text', ['x'], 'work', 'home, Work'],
    ['the tags from the start when they do not hold it either', ['x'], 'zzz', 'home, Work'],
    ['blanks searched literally', ['no-blank', 'with blank'], ' ', 'with blank'],
  ])('takes %s', (_what, contents, search, expected) => {
    expect(searchSnippet(thought({ contents, tags: ['home', 'Work'] }), search)).toBe(expected);
  });

  it('cuts the excerpt to 110 characters', () => {
    expect(searchSnippet(thought({ contents: ['x'.repeat(500)] }), 'x')).toHaveLength(110);
  });
});

describe('titleAfterFirstBlock', () => {
  it.each([
    ['Plan for *Monday* [[Trip]] and more words here', 'Plan for Monday Trip and more'],
    ['## Weekly review', 'Weekly review'],
    ['## Weekly review\nWhat went well this week', 'Weekly review'],
    ['#\n\n  ### Later heading  \nbody', 'Later heading'],
    ['`code`   spaced\n\nlines', 'code spaced'],
    ['> - [ ] call the bank today', 'call the bank today'],
    ['1. first step of many', 'first step of many'],
    ['-5 degrees outside', '-5 degrees outside'],
    ['one two three four five six seven', 'one two three four five six'],
    ['#', 'Без названия'],
    ['# *', 'Без названия'],
    ['', 'Без названия'],
    [`${'w'.repeat(69)}😀 more`, 'w'.repeat(69)],
    ['x'.repeat(80), 'x'.repeat(70)],
  ])('names an untitled empty thought from %j as %j', (text, expected) => {
    expect(titleAfterFirstBlock(thought({ title: 'Untitled Thought' }), text, 'Без названия')).toBe(expected);
  });

  it.each([
    ['a thought that already has blocks', thought({ title: 'Untitled Thought', contents: ['first'] })],
    ['a thought the user named', thought({ title: 'Trip notes' })],
    ['a default title with blanks around it', thought({ title: ' Untitled Thought' })],
  ])('keeps the title of %s', (_what, subject) => {
    expect(titleAfterFirstBlock(subject, 'New words', 'Untitled Thought')).toBe(subject.title);
  });

  it('renames a thought carrying the Russian default title', () => {
    expect(titleAfterFirstBlock(thought({ title: 'Без названия' }), 'Привет мир', 'Untitled Thought')).toBe(
      'Привет мир',
    );
  });
});

describe('allowedAddress', () => {
  it.each([
    ['https://example.com/a?b#c', 'https://example.com/a?b#c'],
    ['HTTP://EXAMPLE.COM', 'HTTP://EXAMPLE.COM'],
    ['mailto:a@example.com', 'mailto:a@example.com'],
    ['ircs://irc.example.com', 'ircs://irc.example.com'],
    ['xmpp:a@example.com', 'xmpp:a@example.com'],
    ['notes/a.md', 'notes/a.md'],
    ['#thought/Trip', '#thought/Trip'],
    ['/a:b', '/a:b'],
    ['javascript:alert(1)', ''],
    ['JavaScript:alert(1)', ''],
    [' javascript:alert(1)', ''],
    ['java\tscript:alert(1)', ''],
    ['data:image/png;base64,AAAA', ''],
    ['vbscript:x', ''],
    ['file:///etc/passwd', ''],
  ])('%j → %j', (address, kept) => {
    expect(allowedAddress(address)).toBe(kept);
  });

  it.each([
    ['https://example.com', true],
    ['HTTP://example.com', true],
    ['mailto:a@example.com', false],
    ['//example.com', false],
    ['notes/a.md', false],
  ])('hands %j to the system browser: %s', (address, handed) => {
    expect(isWebAddress(address)).toBe(handed);
  });
});

describe('splitWikiLinks', () => {
  it('splits a text run into text and links with trimmed titles and encoded addresses', () => {
    expect(splitWikiLinks('go [[ Trip ]] and [[a/b?]]!')).toEqual([
      { type: 'text', value: 'go ' },
      { type: 'link', url: '#thought/Trip', title: null, children: [{ type: 'text', value: 'Trip' }] },
      { type: 'text', value: ' and ' },
      { type: 'link', url: '#thought/a%2Fb%3F', title: null, children: [{ type: 'text', value: 'a/b?' }] },
      { type: 'text', value: '!' },
    ]);
  });

  it.each(['plain text', '[[  ]]', '[single]', '[[a\nb]]'])('leaves %j alone', (text) => {
    expect(splitWikiLinks(text)).toBeNull();
  });
});

describe('linkChoices', () => {
  it('never offers the thought itself or thoughts already linked, and keeps store order', () => {
    const [a, b, c, d] = ['A', 'B', 'C', 'D'].map((title) => thought({ title }));
    const subject = { ...b!, links: [d!.id] };
    expect(linkChoices(subject, [a!, subject, c!, d!]).map((t) => t.title)).toEqual(['A', 'C']);
  });
});

describe('toggleTaskAt', () => {
  const list = '- [ ] buy paper\n- [x] sharpen pencils\n  * [X] nested done\n3. [ ] numbered';
  it.each([
    ['ticks an open item', 0, '- [x] buy paper\n'],
    ['clears a done item', 16, '- [ ] sharpen pencils\n'],
    ['clears a nested item with a capital X', 40, '  * [ ] nested done\n'],
    ['ticks a numbered item', 58, '3. [x] numbered'],
  ])('%s and leaves the rest of the text as it was', (_what, offset, changedLine) => {
    const toggled = toggleTaskAt(list, offset);
    expect(toggled).not.toBeNull();
    expect(toggled).toContain(changedLine);
    expect(toggled!.length).toBe(list.length);
    const changed = [...list].filter((char, i) => toggled![i] !== char);
    expect(changed).toHaveLength(1);
  });

  it.each([
    ['a plain item', '- just a line', 0],
    ['an offset inside a line', '- [ ] task', 3],
    ['an offset past the end', '- [ ] task', 40],
    ['a box without its bullet', '[ ] task', 0],
  ])('changes nothing at %s', (_what, text, offset) => {
    expect(toggleTaskAt(text, offset)).toBeNull();
  });
});

describe('plainText', () => {
  it.each([
    ['## Weekly **review**', 'Weekly review'],
    ['> - [x] done `now`', 'done now'],
    ['see [the site](https://example.org) and [[Trip plan]]', 'see the site and Trip plan'],
    ['![a cat](data:image/png;base64,xx) sleeps', 'a cat sleeps'],
    ['```js\nlet a_b = 1;\n```', 'let a_b = 1;'],
    ['1. first\n2. ~~second~~', 'first second'],
    ['#hashtag stays', '#hashtag stays'],
  ])('reads %j as %j', (markdown, expected) => {
    expect(plainText(markdown)).toBe(expected);
  });
});

describe('searchSnippetParts', () => {
  it('marks the occurrence in the text as shown, without markup', () => {
    const subject = thought({ contents: ['Plans for **Monday** and [[Trip]]'], tags: [] });
    expect(searchSnippetParts(subject, 'monday')).toEqual({
      before: 'Plans for ',
      match: 'Monday',
      after: ' and Trip',
    });
  });

  it('falls back to the block whose markup holds the text, unmarked', () => {
    const subject = thought({ contents: ['nothing', 'read [this](https://example.org/needle)'] });
    expect(searchSnippetParts(subject, 'needle')).toEqual({ before: 'read this', match: '', after: '' });
  });

  it('cuts a long text 28 characters before the occurrence and marks it inside the excerpt', () => {
    const subject = thought({ contents: [`${'a '.repeat(30)}**Needle** ${'b '.repeat(80)}`] });
    const parts = searchSnippetParts(subject, 'needle');
    expect(parts.before).toHaveLength(28);
    expect(parts.match).toBe('Needle');
    expect(parts.before.length + parts.match.length + parts.after.length).toBe(110);
  });
});
