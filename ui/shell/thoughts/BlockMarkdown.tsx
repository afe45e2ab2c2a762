// A block's text as Markdown with the GitHub extensions. Raw HTML stays text and link addresses
// pass the renderer's own allowlist: never add rehype-raw or a looser URL transform here.
import { memo, useMemo, type ComponentType, type MouseEvent, type ReactNode } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { isDesktopHost, openExternalUrl } from '../../host/bridge';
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

function BlockMarkdownView({ content, WikiLink }: BlockMarkdownProps) {
  const components = useMemo<Components>(
    () => ({
      a({ href, children }: { href?: string; children?: ReactNode }) {
        if (isWikiLinkAddress(href)) return <WikiLink target={wikiLinkTarget(href)}>{children}</WikiLink>;
        const address = href ?? '';
        return (
          <a
            href={address}
            target="_blank"
            rel="noopener noreferrer"
            onClick={(event) => followExternal(event, address)}
          >
            {children}
          </a>
        );
      },
      img({ src, alt }: { src?: string; alt?: string }) {
        // A refused address leaves no source at all rather than one pointing back at the page.
        return <img src={src === '' ? undefined : src} alt={alt ?? ''} />;
      },
    }),
    [WikiLink],
  );
  return (
    <div className="block-markdown">
      <Markdown remarkPlugins={remarkPlugins} components={components}>
        {content}
      </Markdown>
    </div>
  );
}

export const BlockMarkdown = memo(BlockMarkdownView);
