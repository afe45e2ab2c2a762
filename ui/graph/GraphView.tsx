// Main view `graph`.
export function GraphView() {
  return <div data-testid="graph-view" />;
}
