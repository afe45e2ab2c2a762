// Restoring an earlier version goes through the normal commit with the current text as the
// expected content, so the restore is refused when the file changed behind the app's back, and
// the text it replaces is itself backed up and can be restored in turn.
import type { WorkspacePersistence } from '../persistence';
import { SAVE_IN_PROGRESS, type AppStore } from '../store/appStore';
import { parseThought } from '../thoughtFile';

/**
 * Writes `text` back to `path`. A thought file goes through the store like any edit (the thought
 * is replaced by its earlier version, or comes back if it was deleted) and is opened; any other
 * file is committed as it stands against the text last read, then the workspace is read again.
 */
export async function restoreVersion(
  store: AppStore,
  persistence: WorkspacePersistence,
  path: string,
  text: string,
): Promise<void> {
  if (path.startsWith('thoughts/')) {
    const restored = parseThought(text);
    const { thoughts, workspace } = store.getState();
    const index = thoughts.findIndex((thought) => thought.id === restored.id);
    const next =
      index < 0 ? [...thoughts, restored] : thoughts.map((thought, i) => (i === index ? restored : thought));
    await store.getState().commit({ thoughts: next, workspace });
    store.getState().open(restored.id);
    return;
  }
  if (store.getState().busy) throw new Error(SAVE_IN_PROGRESS);
  const expected = persistence.raw[path] ?? null;
  await persistence.files.commit([{ path, content: text, expected }]);
  await store.getState().load();
}
