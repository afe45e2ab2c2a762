// Contents of the right panel beside the thought view: properties, backlinks, local graph, links.
export function RightPanelContents() {
  return <div data-testid="right-panel-contents" />;
}
