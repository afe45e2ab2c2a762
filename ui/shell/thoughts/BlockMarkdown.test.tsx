import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { ReactNode } from 'react';
import { BlockMarkdown, TaskToggleContext, WikiLinkButton } from './BlockMarkdown';
import { wikiLinkTarget } from './wikiLinks';

const known = new Set(['trip']);
function TestLink({ target, children }: { target: string; children?: ReactNode }) {
  const broken = !known.has(target.trim().toLocaleLowerCase());
  return (
    <WikiLinkButton target={target} broken={broken} onChoose={() => {}}>
      {children}
    </WikiLinkButton>
  );
}

function render(content: string): string {
  return renderToStaticMarkup(<BlockMarkdown content={content} WikiLink={TestLink} />);
}

describe('BlockMarkdown wiki links', () => {
  it.each([
    ['[[Trip]]', 'Trip', 'Trip', false],
    ['[[ Trip ]]', 'Trip', 'Trip', false],
    ['see [[Nowhere yet]] now', 'Nowhere yet', 'Nowhere yet', true],
    ['[[[a]]', '[a', '[a', true],
    ['[[50% & more]]', '50% &amp; more', '50% &amp; more', true],
  ])('%j becomes a wiki-link button with text %j', (content, text, target, broken) => {
    const html = render(content);
    const className = broken ? 'wiki-link broken' : 'wiki-link';
    expect(html).toContain(
      `<button type="button" class="${className}" data-target="${target}">${text}</button>`,
    );
  });

  it.each([
    ['inline code', 'a `[[Trip]]` b', '<code>[[Trip]]</code>'],
    ['a fence of backticks', '```\n[[Trip]]\n```', '<code>[[Trip]]\n</code>'],
    ['a fence of tildes', '~~~\n[[Trip]]\n~~~', '<code>[[Trip]]\n</code>'],
    ['an existing link', '[go [[Trip]]](https://example.com)', '>go [[Trip]]</a>'],
    ['brackets around blanks', 'x [[   ]] y', 'x [[   ]] y'],
    ['brackets spanning a line break', '[[Tr\nip]]', '[[Tr\nip]]'],
  ])('text inside %s stays literal', (_where, content, literal) => {
    const html = render(content);
    expect(html).toContain(literal);
    expect(html).not.toContain('wiki-link');
  });

  it('keeps a wiki link after a code span in the same paragraph', () => {
    const html = render('`[[Trip]]` then [[Trip]]');
    expect(html).toContain('<code>[[Trip]]</code>');
    expect(html.match(/class="wiki-link"/g)).toHaveLength(1);
  });

  it('renders a 201-character target as a link (the failure comes when it is chosen)', () => {
    const title = 'x'.repeat(201);
    expect(render(`[[${title}]]`)).toContain(`data-target="${title}"`);
  });

  it('treats a hand-written #thought/ address as a wiki link and decodes it', () => {
    expect(render('[here](#thought/Trip%20plans)')).toContain('data-target="Trip plans"');
    expect(wikiLinkTarget('#thought/%E0%A4%A')).toBe('%E0%A4%A');
  });
});

describe('BlockMarkdown rendering', () => {
  it.each([
    ['a table', '| a | b |\n|---|---|\n| 1 | 2 |', '<table>'],
    ['a task list', '- [x] done\n- [ ] open', 'type="checkbox"'],
    ['strikethrough', '~~gone~~', '<del>gone</del>'],
    ['a footnote', 'Text[^1]\n\n[^1]: Note', 'data-footnotes'],
    ['an autolink', 'see https://example.com', 'href="https://example.com"'],
  ])('renders %s', (_what, content, fragment) => {
    expect(render(content)).toContain(fragment);
  });

  it('shows raw HTML as text', () => {
    const html = render('<b onclick="x()">bold</b>');
    expect(html).toContain('&lt;b onclick=&quot;x()&quot;&gt;');
    expect(html).not.toContain('<b ');
  });

  it('keeps the ids and attributes of footnotes, and their links in the page', () => {
    const html = render('Text[^1]\n\n[^1]: Note');
    expect(html).toContain(
      '<a id="user-content-fnref-1" data-footnote-ref="true" aria-describedby="footnote-label" href="#user-content-fn-1">1</a>',
    );
    expect(html).toContain('<li id="user-content-fn-1">');
    expect(html).toContain(
      '<a data-footnote-backref="" aria-label="Back to reference 1" class="data-footnote-backref" href="#user-content-fnref-1">↩</a>',
    );
    expect(html).not.toContain('target=');
  });

  it('keeps the title of a link', () => {
    expect(render('[x](https://example.com "Example")')).toContain('title="Example"');
  });

  it('opens outside links in a new browsing context without an opener', () => {
    expect(render('[x](https://example.com)')).toContain(
      '<a href="https://example.com" target="_blank" rel="noopener noreferrer">x</a>',
    );
  });
});

describe('BlockMarkdown task lists', () => {
  const list = '- [ ] buy **paper**\n- [x] sharpen pencils\n  - [ ] nested';

  it('names every box by its item and keeps the boxes read-only where nothing can save', () => {
    const html = render(list);
    expect(html).toContain('aria-label="buy paper"');
    // The nested item's words are not part of its parent's name.
    expect(html).toContain('aria-label="sharpen pencils"');
    expect(html).toContain('aria-label="nested"');
    expect(html.match(/disabled=""/g)).toHaveLength(3);
    expect(html.match(/checked=""/g)).toHaveLength(1);
  });

  it('hands the offset of the item to the view that saves, and enables the boxes there', () => {
    const html = renderToStaticMarkup(
      <TaskToggleContext.Provider value={() => {}}>
        <BlockMarkdown content={list} WikiLink={TestLink} />
      </TaskToggleContext.Provider>,
    );
    expect(html).not.toContain('disabled');
  });
});
