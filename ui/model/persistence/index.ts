export { indentedJson } from './jsonText';
export { syncConflictOriginal, syncConflictWarning } from './syncConflicts';
export {
  AI_TRANSPORT,
  BUILDER_INVALID,
  BUILDER_PATH,
  DUPLICATE_THOUGHT_IDS,
  LAYOUT_INVALID,
  LAYOUT_PATH,
  SAME_ID_AS_ANOTHER_FILE,
  SAVING_PAUSED,
  SETTINGS_PATH,
  WORKSPACE_PATH,
  WorkspacePersistence,
  unreadableFileWarning,
  type DiskChanges,
  type LoadResult,
  type OutsideConflict,
  type OutsideResult,
  type LoadWarning,
  type PersistedState,
} from './workspacePersistence';
