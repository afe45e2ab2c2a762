// The main view switch. Views whose features have not arrived yet keep an empty frame, so the
// navigation around them already works.

import { GraphView } from '../../graph/GraphView';
import { JournalView, TasksView } from '../../planner';
import { viewLabels, type AppView } from '../navigation';
import { useAppStore } from '../store';
import { ThoughtView } from '../thoughts/ThoughtView';
import { useTranslator } from '../useTranslator';
import { WelcomeScreen } from '../WelcomeScreen';

/** Whether the selection names a thought that still exists; a removed one counts as none. */
export function useHasSelectedThought(): boolean {
  return useAppStore(
    (state) => state.selected !== null && state.thoughts.some((t) => t.id === state.selected),
  );
}

function EmptyView({ view }: { view: AppView }) {
  const { t } = useTranslator();
  return <section className="empty-view" aria-label={t(viewLabels[view])} data-testid={`view-${view}`} />;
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
      return <EmptyView view="builder" />;
  }
}
