// Main view `thoughts` when a thought is selected: heading, blocks and the composer.
export function ThoughtView() {
  return <div data-testid="thought-view" />;
}
