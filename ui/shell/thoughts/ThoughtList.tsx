// Sidebar slot: the search box and the grouped thought list.
export function ThoughtList() {
  return <div data-testid="thought-list" />;
}
