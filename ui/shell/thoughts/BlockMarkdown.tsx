// A block's text as Markdown with the GitHub extensions. Raw HTML stays text and link addresses
// pass the renderer's own allowlist: never add rehype-raw or a looser URL transform here. Text the
// renderer cannot show in bounded time, or at all, is shown as written with a notice, so no block
// can freeze or take down the view.
import {
  Component,
  createContext,
  memo,
  useContext,
  type ComponentProps,
  type ComponentType,
  type MouseEvent,
  type ReactElement,
  type ReactNode,
} from 'react';
import Markdown, { type Components, type ExtraProps } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { isDesktopHost, openExternalUrl } from '../../host/bridge';
import { usePair } from '../useTranslator';
import { isFormattable } from './markdownBudget';
import { reveal } from './reveal';
import { isWebAddress, isWikiLinkAddress, remarkWikiLinks, wikiLinkTarget } from './wikiLinks';

/** What a wiki link is drawn as; the caller decides how it learns whether the target exists. */
export type WikiLinkComponent = ComponentType<{ target: string; children?: ReactNode }>;

export interface BlockMarkdownProps {
  content: string;
  WikiLink: WikiLinkComponent;
}

/** A wiki link as a button: accent-coloured, with a dashed line under it when nothing is there. */
export function WikiLinkButton({
  target,
  broken,
  onChoose,
  children,
}: {
  target: string;
  broken: boolean;
  onChoose: (target: string) => void;
  children?: ReactNode;
}) {
  return (
    <button
      type="button"
      className={broken ? 'wiki-link broken' : 'wiki-link'}
      data-target={target}
      onClick={() => onChoose(target)}
    >
      {children}
    </button>
  );
}

const remarkPlugins = [remarkGfm, remarkWikiLinks];

/** A block's text exactly as written, under a short notice saying why it is not formatted. */
function PlainBlock({ content }: { content: string }) {
  const pair = usePair();
  return (
    <div className="block-markdown block-plain" data-testid="block-plain">
      <p className="block-plain-notice">
        {pair(
          'Shown as plain text: this block could not be formatted.',
          'Показано как обычный текст: этот блок не удалось отформатировать.',
        )}
      </p>
      <div className="block-plain-text">{content}</div>
    </div>
  );
}

/**
 * Catches a failure while the rendered Markdown is drawn and shows the text plainly instead, so
 * one block cannot take the whole interface down. A new text gets a new attempt.
 */
class BlockBoundary extends Component<
  { content: string; children: ReactNode },
  { content: string; failed: boolean }
> {
  override state = { content: this.props.content, failed: false };

  static getDerivedStateFromProps(
    props: { content: string },
    state: { content: string; failed: boolean },
  ): { content: string; failed: boolean } | null {
    return props.content === state.content ? null : { content: props.content, failed: false };
  }

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override render() {
    return this.state.failed ? <PlainBlock content={this.props.content} /> : this.props.children;
  }
}

/**
 * Footnote references and their back links point into the same block. The same ids repeat in every
 * block with footnotes, and neither the desktop host nor a new browser tab can follow such an
 * address, so the target is looked up inside the block and scrolled to.
 */
function followInBlock(event: MouseEvent<HTMLAnchorElement>, href: string): void {
  event.preventDefault();
  let id = href.slice(1);
  try {
    id = decodeURIComponent(id);
  } catch {
    // Kept as written.
  }
  const block = event.currentTarget.closest('.block-markdown');
  const target = block?.querySelector(`[id="${CSS.escape(id)}"]`);
  if (target) reveal(target, 'center');
}

/**
 * Ticks or clears the task item that starts at an offset of the shown text. Provided by the view
 * that can save the text; without it the boxes are shown read-only.
 */
export const TaskToggleContext = createContext<((offset: number) => void) | null>(null);

interface TaskItem {
  readonly offset: number;
  readonly label: string;
}

const TaskItemContext = createContext<TaskItem | null>(null);

type HastNode = NonNullable<ExtraProps['node']> | { type: string; value?: string; children?: unknown[] };

/** The words of a task item, without those of lists nested in it: the name of its box. */
function itemText(node: HastNode): string {
  if ('value' in node && typeof node.value === 'string') return node.value;
  if ('tagName' in node && (node.tagName === 'ul' || node.tagName === 'ol')) return '';
  const children = 'children' in node && Array.isArray(node.children) ? (node.children as HastNode[]) : [];
  return children.map(itemText).join('');
}

function TaskCheckbox({ checked }: { checked: boolean }) {
  const toggle = useContext(TaskToggleContext);
  const item = useContext(TaskItemContext);
  return (
    <input
      type="checkbox"
      className="task-box"
      checked={checked}
      disabled={!toggle || !item}
      aria-label={item?.label}
      onChange={() => {
        if (toggle && item) toggle(item.offset);
      }}
    />
  );
}

function followExternal(event: MouseEvent<HTMLAnchorElement>, href: string): void {
  // An emptied (refused) address would reopen the app itself; it does nothing instead.
  if (href === '') {
    event.preventDefault();
    return;
  }
  if (!isDesktopHost()) return;
  // The web view must never navigate away from the app; the system browser takes web addresses.
  event.preventDefault();
  if (isWebAddress(href)) void openExternalUrl(href).catch(() => undefined);
}

function componentsWith(WikiLink: WikiLinkComponent): Components {
  return {
    // Ids, titles and the footnotes' data and aria attributes pass on; the renderer makes them
    // from Markdown alone, never from raw HTML.
    a({ node: _node, href, children, ...attributes }: ComponentProps<'a'> & ExtraProps) {
      if (isWikiLinkAddress(href)) return <WikiLink target={wikiLinkTarget(href)}>{children}</WikiLink>;
      const address = href ?? '';
      if (address.startsWith('#')) {
        return (
          <a {...attributes} href={address} onClick={(event) => followInBlock(event, address)}>
            {children}
          </a>
        );
      }
      return (
        <a
          {...attributes}
          href={address}
          target="_blank"
          rel="noopener noreferrer"
          onClick={(event) => followExternal(event, address)}
        >
          {children}
        </a>
      );
    },
    // A footnote's item keeps its id, which the references and back links point at.
    li({ node, className, children, ...attributes }: ComponentProps<'li'> & ExtraProps) {
      const offset = node?.position?.start.offset;
      const task = className?.split(' ').includes('task-list-item') && offset !== undefined;
      if (!task || !node) {
        return (
          <li {...attributes} className={className}>
            {children}
          </li>
        );
      }
      const label = itemText(node).replace(/\s+/g, ' ').trim();
      return (
        <li {...attributes} className={className}>
          <TaskItemContext.Provider value={{ offset, label }}>{children}</TaskItemContext.Provider>
        </li>
      );
    },
    input({ type, checked }) {
      // Markdown makes inputs only for task items; anything else stays an inert box.
      if (type !== 'checkbox') return <input type={type} disabled />;
      return <TaskCheckbox checked={checked === true} />;
    },
    img({ src, alt }: { src?: string; alt?: string }) {
      // A refused address leaves no source at all rather than one pointing back at the page.
      return <img src={src === '' ? undefined : src} alt={alt ?? ''} />;
    },
  };
}

// Parsing is the expensive part of showing a thought, and the same texts are shown again and
// again (reopening a thought, a save that changed one block). The rendered tree of a text depends
// only on the text and the link component, so it is kept, for the most recently shown texts.
const RENDERED_MAX = 3_000;

interface RenderCache {
  components: Components;
  rendered: Map<string, ReactElement>;
}

const cacheByLink = new WeakMap<WikiLinkComponent, RenderCache>();

function renderMarkdown(content: string, WikiLink: WikiLinkComponent): ReactElement {
  let cache = cacheByLink.get(WikiLink);
  if (!cache) {
    cache = { components: componentsWith(WikiLink), rendered: new Map() };
    cacheByLink.set(WikiLink, cache);
  }
  const { rendered, components } = cache;
  const hit = rendered.get(content);
  if (hit) {
    // Re-inserted so the map's order stays least recently used first.
    rendered.delete(content);
    rendered.set(content, hit);
    return hit;
  }
  // The synchronous renderer is a plain function of its options (no hooks), so its result can be
  // kept; so is the plain rendering of a text it cannot take, which is not tried again.
  let element: ReactElement;
  if (!isFormattable(content)) {
    element = <PlainBlock content={content} />;
  } else {
    try {
      element = (
        <div className="block-markdown">{Markdown({ children: content, remarkPlugins, components })}</div>
      );
    } catch {
      element = <PlainBlock content={content} />;
    }
  }
  rendered.set(content, element);
  if (rendered.size > RENDERED_MAX) rendered.delete(rendered.keys().next().value!);
  return element;
}

function BlockMarkdownView({ content, WikiLink }: BlockMarkdownProps) {
  return <BlockBoundary content={content}>{renderMarkdown(content, WikiLink)}</BlockBoundary>;
}

export const BlockMarkdown = memo(BlockMarkdownView);
