// What choosing a wiki link does: open the first thought of that title, or offer to create it.
import { normalizeTitle, resolveWikiLink } from '../../model/links';
import type { Thought } from '../../model/records';
import { linkIndexFor } from './linkIndexCache';

export interface WikiLinkServices {
  thoughts(): readonly Thought[];
  open(thoughtId: string): void;
  prompt(
    title: string,
    initial?: string,
    danger?: boolean,
    description?: string,
  ): Promise<string | null | undefined>;
  createThought(title: string): Promise<unknown>;
}

/**
 * Fails with "Linked titles must contain 1–200 characters." for a blank or over-long target;
 * opens the first thought in list order whose title is the same; otherwise asks and, on "yes",
 * creates a thought of that title (which opens it).
 */
export async function followWikiLink(target: string, services: WikiLinkServices): Promise<void> {
  const resolved = resolveWikiLink(services.thoughts(), target);
  if (resolved.kind === 'open') {
    services.open(resolved.thought.id);
    return;
  }
  const answer = await services.prompt(
    `Create “${resolved.title}”?`,
    undefined,
    false,
    'This linked Thought does not exist yet.',
  );
  if (answer === 'yes') await services.createThought(resolved.title);
}

/**
 * Whether a wiki-link target names an existing thought. The link index answers from its title
 * table, which follows each save instead of being built again for every new list.
 */
export function hasThoughtTitled(thoughts: readonly Thought[], target: string): boolean {
  return linkIndexFor(thoughts).hasTitle(normalizeTitle(target));
}
