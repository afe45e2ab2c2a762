export { indentedJson } from './jsonText';
export {
  AI_TRANSPORT,
  BUILDER_INVALID,
  BUILDER_PATH,
  DUPLICATE_THOUGHT_IDS,
  LAYOUT_INVALID,
  LAYOUT_PATH,
  SAVING_PAUSED,
  SETTINGS_PATH,
  WORKSPACE_PATH,
  WorkspacePersistence,
  unreadableFileWarning,
  type LoadResult,
  type PersistedState,
} from './workspacePersistence';
