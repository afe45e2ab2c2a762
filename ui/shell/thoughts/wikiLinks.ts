// Wiki links in rendered Markdown: a remark step that turns `[[title]]` in plain text runs into
// links to "#thought/<title>", and the helpers that read such an address back.
import { defaultUrlTransform } from 'react-markdown';
import { wikiLinkMatches } from '../../model/wikiLinkScan';

export const WIKI_LINK_PREFIX = '#thought/';

/** The few Markdown syntax-tree fields this step reads or writes. */
export interface MarkdownNode {
  type: string;
  value?: string;
  url?: string;
  title?: string | null;
  children?: MarkdownNode[];
}

/** Nodes whose text is not plain prose: their contents stay exactly as written. */
const LITERAL_PARENTS: ReadonlySet<string> = new Set(['link', 'linkReference']);

/** The address of a wiki link to a (trimmed) title. */
export function wikiLinkAddress(title: string): string {
  return WIKI_LINK_PREFIX + encodeURIComponent(title);
}

export function isWikiLinkAddress(href: string | undefined): href is string {
  return href !== undefined && href.startsWith(WIKI_LINK_PREFIX);
}

/** The target title of a wiki-link address: the rest percent-decoded, or as written when it does not decode. */
export function wikiLinkTarget(href: string): string {
  const raw = href.slice(WIKI_LINK_PREFIX.length);
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

/** A text run split into plain text and wiki links, or null when it holds none. */
export function splitWikiLinks(value: string): MarkdownNode[] | null {
  if (!value.includes('[[')) return null;
  const parts: MarkdownNode[] = [];
  let last = 0;
  // The model's own scan, so a link that renders is a link the graph and backlinks see.
  for (const match of wikiLinkMatches(value)) {
    const title = match.title.trim();
    // Brackets around blanks name no thought (the model ignores them too), so they stay text
    // rather than becoming a link with no visible words.
    if (title === '') continue;
    const { start, end } = match;
    if (start > last) parts.push({ type: 'text', value: value.slice(last, start) });
    parts.push({
      type: 'link',
      url: wikiLinkAddress(title),
      title: null,
      children: [{ type: 'text', value: title }],
    });
    last = end;
  }
  if (parts.length === 0) return null;
  if (last < value.length) parts.push({ type: 'text', value: value.slice(last) });
  return parts;
}

function transform(node: MarkdownNode): void {
  const children = node.children;
  if (!children || LITERAL_PARENTS.has(node.type)) return;
  // Code and inline code are leaves holding `value`, not text children, so they are never split.
  for (let i = 0; i < children.length; i += 1) {
    const child = children[i]!;
    if (child.type === 'text' && child.value !== undefined) {
      const parts = splitWikiLinks(child.value);
      if (parts) {
        children.splice(i, 1, ...parts);
        i += parts.length - 1;
      }
    } else {
      transform(child);
    }
  }
}

/** The remark step: wiki links in every text run outside code and existing links. */
export function remarkWikiLinks() {
  return (tree: MarkdownNode): void => transform(tree);
}

/**
 * The address a rendered link or image keeps: relative addresses and the schemes http, https,
 * irc, ircs, mailto and xmpp; anything else becomes empty. This is the renderer's own default
 * rule, named here so the views and the tests use the one definition.
 */
export function allowedAddress(address: string): string {
  return defaultUrlTransform(address);
}

/** Addresses the desktop host may hand to the system's browser: web addresses only. */
export function isWebAddress(address: string): boolean {
  return /^https?:\/\//i.test(address);
}
