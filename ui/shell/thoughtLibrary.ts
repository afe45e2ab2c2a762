// The search of the narrow-window thought library: a thought matches when its title and the
// text of its blocks contain the search text, compared in the interface locale's lower case.

/** The parts of a thought the search reads. */
export interface Searchable {
  readonly title: string;
  readonly blocks: readonly { readonly content: string }[];
}

export function thoughtSearchText(thought: Searchable): string {
  return `${thought.title} ${thought.blocks.map((block) => block.content).join(' ')}`;
}

export function filterThoughts<T extends Searchable>(
  thoughts: readonly T[],
  query: string,
  locale: string,
): T[] {
  const needle = query.toLocaleLowerCase(locale);
  if (needle === '') return [...thoughts];
  return thoughts.filter((thought) => thoughtSearchText(thought).toLocaleLowerCase(locale).includes(needle));
}
