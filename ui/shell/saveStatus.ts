// The one-line save status of the top bar, from the application store and the planner stores.

export type SaveStatus = 'Saving…' | 'Needs attention' | 'Saved locally';

/** What a planner store (journal or tasks) tells the status line. */
export interface PlannerSaveState {
  readonly saving: boolean;
  readonly error: string | null;
}

export interface SaveStatusInput {
  readonly busy: boolean;
  readonly error: string | null;
  readonly view: string;
  readonly journal: PlannerSaveState;
  readonly tasks: PlannerSaveState;
}

/**
 * Saving wins over everything; a planner store's failure counts only while its own view is shown,
 * because elsewhere the person could not see what needs attention.
 */
export function saveStatus(input: SaveStatusInput): SaveStatus {
  if (input.busy || input.journal.saving || input.tasks.saving) return 'Saving…';
  if (input.error !== null && input.error !== '') return 'Needs attention';
  if (input.view === 'tasks' && input.tasks.error) return 'Needs attention';
  if ((input.view === 'journal' || input.view === 'calendar') && input.journal.error)
    return 'Needs attention';
  return 'Saved locally';
}
