// Hostile Markdown, generated from vectors × encodings × contexts: whatever a block holds, the
// rendered output has no script-capable element, no event attribute and no address outside the
// allowlist.
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { ReactNode } from 'react';
import { BlockMarkdown, WikiLinkButton } from './BlockMarkdown';

/** Ways of writing the scheme `javascript:` that a browser (or a Markdown parser) may decode. */
const schemeSpellings = [
  'javascript:',
  'JaVaScRiPt:',
  ' javascript:',
  '&#106;avascript:',
  '&#x6A;avascript:',
  '&#0000106;avascript:',
  'javascript&#58;',
  'javascript&colon;',
  'java&#9;script:',
  'java&#10;script:',
  'java&#x0D;script:',
  '&#1;javascript:',
  'javascript\\:',
  '%6Aavascript:',
];
const otherSchemes = [
  'vbscript:',
  'data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==#',
  'file:',
  'blob:',
];
const payload = 'alert(1)';

/** How an address can reach the renderer from Markdown. */
const addressContexts: ((address: string) => string)[] = [
  (a) => `[click](${a})`,
  (a) => `[click](<${a}>)`,
  (a) => `![pic](${a})`,
  (a) => `[click][r]\n\n[r]: ${a}`,
  (a) => `<${a}>`,
  (a) => `<a href="${a}">raw</a>`,
];

const htmlVectors = [
  '<script>alert(1)</script>',
  '<img src=x onerror=alert(1)>',
  '<svg onload=alert(1)><circle/></svg>',
  '<svg><script>alert(1)</script></svg>',
  '<iframe src="javascript:alert(1)"></iframe>',
  '<iframe srcdoc="<script>alert(1)</script>"></iframe>',
  '<object data="javascript:alert(1)"></object>',
  '<embed src="data:text/html,<script>alert(1)</script>">',
  '<body onload=alert(1)>',
  '<details open ontoggle=alert(1)>',
  '<input autofocus onfocus=alert(1)>',
  '<form action="javascript:alert(1)"><button>go</button></form>',
  '<meta http-equiv="refresh" content="0;url=javascript:alert(1)">',
  '<base href="javascript:alert(1)//">',
  '<style>*{background:url(javascript:alert(1))}</style>',
  '<math><mtext><a href="javascript:alert(1)">m</a></mtext></math>',
  '<a href="javascript:alert(1)" onmouseover="alert(1)">a</a>',
  '<div style="background:url(javascript:alert(1))">d</div>',
  '<!--<script>alert(1)</script>-->',
  '<scr<script>ipt>alert(1)</script>',
];

/** Where raw HTML can sit in a Markdown document. */
const htmlContexts: ((html: string) => string)[] = [
  (h) => h,
  (h) => `text ${h} text`,
  (h) => `| a |\n|---|\n| ${h} |`,
  (h) => `- item ${h}`,
  (h) => `> ${h}`,
  (h) => `Note[^1]\n\n[^1]: ${h}`,
  (h) => `*${h}*`,
  (h) => `[[${h}]]`,
];

/**
 * Shapes that once crashed or froze the view: deep nesting blew the stack, and the parser's work
 * grew with the square of some delimiters. Each is shown as plain text, quickly.
 */
const stressInputs: [string, string][] = [
  ['3,000 nested quotes', `${'>'.repeat(3_000)} x`],
  ['a list 1,000 levels deep', Array.from({ length: 1_000 }, (_, i) => `${'  '.repeat(i)}- a`).join('\n')],
  ['20,000 emphasis openers', '*a'.repeat(20_000)],
  ['20,000 underscores', '_a'.repeat(20_000)],
  ['a line of 40,000 link openings', '[['.repeat(40_000)],
  ['50,000 brackets', '['.repeat(50_000)],
  ['emphasis nested 5,000 deep', `${'*'.repeat(5_000)}a${'*'.repeat(5_000)}`],
  ['20,000 unclosed code spans', '`a'.repeat(20_000)],
  ['20,000 angle brackets', '<a '.repeat(20_000)],
  ['a table of 5,000 columns', `|${'a|'.repeat(5_000)}\n|${'-|'.repeat(5_000)}\n|${'b|'.repeat(5_000)}`],
  ['5,000 link references', `${'[a]: b\n'.repeat(5_000)}${'[a]'.repeat(5_000)}`],
  ['a hostile payload nested 3,000 deep', `${'>'.repeat(3_000)} <script>alert(1)</script>`],
];

function corpus(): string[] {
  const inputs: string[] = [];
  for (const scheme of [...schemeSpellings, ...otherSchemes]) {
    for (const context of addressContexts) inputs.push(context(scheme + payload));
  }
  for (const html of htmlVectors) for (const context of htmlContexts) inputs.push(context(html));
  for (const [, input] of stressInputs) inputs.push(input);
  return inputs;
}

const allowedTags = new Set([
  'div',
  'p',
  'a',
  'img',
  'em',
  'strong',
  'del',
  'code',
  'pre',
  'ul',
  'ol',
  'li',
  'blockquote',
  'table',
  'thead',
  'tbody',
  'tr',
  'th',
  'td',
  'input',
  'h1',
  'h2',
  'h3',
  'h4',
  'h5',
  'h6',
  'hr',
  'br',
  'sup',
  'section',
  'button',
]);
const allowedSchemes = /^(https?|ircs?|mailto|xmpp)$/i;

function decodeAttribute(value: string): string {
  return value
    .replace(/&#x([0-9a-f]+);/gi, (_m, hex: string) => String.fromCodePoint(parseInt(hex, 16)))
    .replace(/&#([0-9]+);/g, (_m, dec: string) => String.fromCodePoint(parseInt(dec, 10)))
    .replace(/&quot;/g, '"')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&amp;/g, '&');
}

/** The scheme a browser would see: control characters and blanks removed as URL parsing does. */
function schemeOf(address: string): string | null {
  const cleaned = [...address].filter((ch) => ch.charCodeAt(0) > 0x20).join('');
  const match = /^([a-z][a-z0-9+.-]*):/i.exec(cleaned);
  return match ? match[1]! : null;
}

function problemsIn(html: string): string[] {
  const problems: string[] = [];
  for (const [, tag] of html.matchAll(/<([a-zA-Z][\w-]*)/g)) {
    if (!allowedTags.has(tag!.toLowerCase())) problems.push(`element <${tag}>`);
  }
  for (const [tag] of html.matchAll(/<[a-zA-Z][^>]*>/g)) {
    for (const [, name] of tag.matchAll(/\s([a-zA-Z-]+)=/g)) {
      if (/^on/i.test(name!) || /^(style|srcdoc|formaction|action)$/i.test(name!))
        problems.push(`attribute ${name}`);
    }
    for (const [, , value] of tag.matchAll(/\s(href|src)="([^"]*)"/g)) {
      const scheme = schemeOf(decodeAttribute(value!));
      if (scheme !== null && !allowedSchemes.test(scheme)) problems.push(`address scheme ${scheme}`);
    }
  }
  return problems;
}

function TestLink({ target, children }: { target: string; children?: ReactNode }) {
  return (
    <WikiLinkButton target={target} broken onChoose={() => {}}>
      {children}
    </WikiLinkButton>
  );
}

function render(content: string): string {
  return renderToStaticMarkup(<BlockMarkdown content={content} WikiLink={TestLink} />);
}

describe('Markdown safety corpus', () => {
  const inputs = corpus();

  it('holds at least a hundred hostile inputs', () => {
    expect(inputs.length).toBeGreaterThanOrEqual(100);
  });

  // Thousands of renders: allowed more than the default time on a busy machine.
  it('renders every one of them inertly', () => {
    const failures = inputs
      .map((input) => ({ input, problems: problemsIn(render(input)) }))
      .filter(({ problems }) => problems.length > 0);
    expect(failures).toEqual([]);
  }, 60_000);

  it('recognises an unsafe rendering (the checker itself works)', () => {
    expect(problemsIn('<a href="java&#9;script:alert(1)" onclick="x">a</a><svg></svg>')).toEqual([
      'element <svg>',
      'attribute onclick',
      'address scheme javascript',
    ]);
  });

  it.each(stressInputs)('shows %s as plain text under a notice', (_what, input) => {
    const html = render(input);
    expect(html).toContain('data-testid="block-plain"');
    expect(html).toContain('Shown as plain text: this block could not be formatted.');
    expect(problemsIn(html)).toEqual([]);
  });

  it.each([
    ['[x](javascript&#58;alert(1))', 'href=""'],
    ['[x](&#106;avascript:alert(1))', 'href=""'],
    ['![x](data:image/png;base64,AAAA)', '<img alt="x"/>'],
    ['[x](mailto:a@example.com)', 'href="mailto:a@example.com"'],
    ['[x](../notes/a.md)', 'href="../notes/a.md"'],
  ])('leaves %j with %s', (input, attribute) => {
    expect(render(input)).toContain(attribute);
  });
});
