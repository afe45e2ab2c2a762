// Contents of the right panel beside the thought view, always in this order whatever the order of
// the layout's widget list: properties, backlinks, local graph, then linking.
import { LocalGraphWidget } from '../../graph/LocalGraphWidget';
import { useAppStore } from '../store';
import { BacklinksSection } from './BacklinksSection';
import { LinkThoughtSection } from './LinkThoughtSection';
import { PropertiesSection } from './PropertiesSection';
import './rightPanel.css';

export function RightPanelContents() {
  const thought = useAppStore((state) => state.thoughts.find((candidate) => candidate.id === state.selected));
  const widgets = useAppStore((state) => state.workspace.layout.rightPanel.widgets);
  if (!thought) return null;
  return (
    <div className="right-panel-contents" data-testid="right-panel-contents">
      {widgets.includes('properties') && <PropertiesSection thought={thought} />}
      {widgets.includes('backlinks') && <BacklinksSection thought={thought} />}
      {widgets.includes('localGraph') && <LocalGraphWidget thought={thought} />}
      <LinkThoughtSection thought={thought} />
    </div>
  );
}
