// The storage adapter the page reads and writes the workspace through. Where the workspace lives
// (the desktop host, a folder of the browser's private storage, a picked folder, a browser
// database) is the adapter's business; persistence, journal, tasks and backups see only this.

/** Workspace path to the file's whole text, in the order the adapter listed the files. */
export type FileMap = Record<string, string>;

/** One entry of a commit batch. `content` null deletes; `expected` null means "believed absent". */
export interface FileChange {
  path: string;
  content: string | null;
  expected: string | null;
}

export interface FileBackend {
  /** Every workspace file the adapter can see, path to full text. */
  list(): Promise<FileMap>;
  /** Applies the batch as one unit, or fails with a message and changes nothing. */
  commit(changes: readonly FileChange[]): Promise<void>;
  /** Where the workspace is stored, for display. */
  location(): Promise<string>;
  /**
   * Problems the storage found and handled by itself since it started (the desktop host's
   * recovery of a save cut short), one sentence each; adapters without any leave it out.
   */
  warnings?(): Promise<string[]>;
}

export const FILES_CHANGED_OUTSIDE = 'Files changed outside Kavilo. Reload the workspace before saving.';
export const BROWSER_STORAGE_LOCATION = 'Browser storage - export a backup in Settings';

/**
 * An Error for whatever an adapter failed with. The host rejects with its sentence as a plain
 * string; the sentence is kept word for word so the translator can match it.
 */
export function toError(reason: unknown, fallback = 'Could not save file. Check disk space.'): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string' && reason !== '') return new Error(reason);
  if (reason !== null && typeof reason === 'object' && 'message' in reason) {
    const { message } = reason as { message: unknown };
    if (typeof message === 'string' && message !== '') return new Error(message);
  }
  return new Error(fallback);
}

/** Checks that a listing is a map of texts before anything trusts it. */
export function checkFileMap(value: unknown, source: string): FileMap {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw new Error(`${source} did not return a file listing`);
  }
  for (const [path, text] of Object.entries(value)) {
    if (typeof text !== 'string') throw new Error(`${source} returned no text for ${path}`);
  }
  return value as FileMap;
}
