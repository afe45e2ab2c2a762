// The search of the narrow-window thought library: a thought matches when its title and the
// text of its blocks contain the search text, compared in the interface locale's lower case.

import type { Thought } from '../model/records';

export function thoughtSearchText(thought: Pick<Thought, 'title' | 'blocks'>): string {
  return `${thought.title} ${thought.blocks.map((block) => block.content).join(' ')}`;
}

export function filterThoughts<T extends Pick<Thought, 'title' | 'blocks'>>(
  thoughts: readonly T[],
  query: string,
  locale: string,
): T[] {
  const needle = query.toLocaleLowerCase(locale);
  if (needle === '') return [...thoughts];
  return thoughts.filter((thought) => thoughtSearchText(thought).toLocaleLowerCase(locale).includes(needle));
}
