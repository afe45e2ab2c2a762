// The planner: journal, calendar and tasks. The shell shows its views and reads its stores' save
// state; other features add to today's journal through `addToTodaysJournal`.
export { addToTodaysJournal, journalStore, taskStore } from './plannerStores';
export { JournalView, type JournalMode } from './JournalView';
export { TasksView } from './TasksView';
export { takeOutsidePlannerChanges } from './outsideChanges';
