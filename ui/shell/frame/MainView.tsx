// The main view switch: each subsystem's view in the main area.

import { BuilderView } from '../../builder/BuilderView';
import { GraphView } from '../../graph/GraphView';
import { JournalView, TasksView } from '../../planner';
import { useAppStore } from '../store';
import { ThoughtView } from '../thoughts/ThoughtView';
import { WelcomeScreen } from '../WelcomeScreen';

/** Whether the selection names a thought that still exists; a removed one counts as none. */
export function useHasSelectedThought(): boolean {
  return useAppStore(
    (state) => state.selected !== null && state.thoughts.some((t) => t.id === state.selected),
  );
}

export function MainView() {
  const view = useAppStore((state) => state.view);
  const hasThought = useHasSelectedThought();
  switch (view) {
    case 'thoughts':
      return hasThought ? <ThoughtView /> : <WelcomeScreen />;
    case 'graph':
      return <GraphView />;
    case 'tasks':
      return <TasksView />;
    case 'journal':
    case 'calendar':
      // Keyed by the view, so switching between journal and calendar starts the view afresh.
      return <JournalView key={view} mode={view} />;
    default:
      return <BuilderView />;
  }
}
