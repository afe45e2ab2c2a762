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

/** A workspace file the adapter left out of its listing, and why; it is never written. */
export interface SkippedFile {
  path: string;
  /** One of the reasons below, as a sentence. */
  reason: string;
}

/** Every readable workspace file, and the ones left out. */
export interface WorkspaceListing {
  files: FileMap;
  skipped: SkippedFile[];
}

/** The current state of a few files: texts, the ones that are gone, the ones that cannot be read. */
export interface FilesRead {
  files: FileMap;
  missing: string[];
  skipped: SkippedFile[];
}

/** Workspace paths another program changed; a path ending in "/" stands for that whole folder. */
export type ChangeListener = (paths: readonly string[]) => void;

export interface FileBackend {
  /** Every workspace file the adapter can see, path to full text. */
  list(): Promise<FileMap>;
  /** The same listing with the files it left out and why. Persistence loads through it. */
  listWithSkipped?(): Promise<WorkspaceListing>;
  /**
   * Every workspace file as its bytes, unreadable ones included, where the adapter can read
   * bytes; the backup archive takes them so that nothing is lost or re-encoded on the way.
   */
  readBytes?(): Promise<Record<string, Uint8Array>>;
  /** Applies the batch as one unit, or fails with a message and changes nothing. */
  commit(changes: readonly FileChange[]): Promise<void>;
  /** Where the workspace is stored, for display. */
  location(): Promise<string>;
  /**
   * Problems the storage found and handled by itself since it started (the desktop host's
   * recovery of a save cut short), one sentence each; adapters without any leave it out.
   */
  warnings?(): Promise<string[]>;
  /** Reads only the named files, where the adapter can; otherwise the page lists everything. */
  read?(paths: readonly string[]): Promise<FilesRead>;
  /**
   * Calls `listener` whenever other programs change workspace files, where the adapter can watch
   * them (the desktop host); returns the way to stop. Without it the page checks on focus.
   */
  watch?(listener: ChangeListener): () => void;
}

// Why a file was left out of a listing. The host sends the same sentences word for word.
export const NOT_UTF8 = 'The file is not UTF-8 text. Save it as UTF-8 in a text editor to open it here.';
export const SYMBOLIC_LINK = 'Symbolic links are not supported in workspace storage';
export const NOT_A_FILE = 'This is a folder or a special file, not a regular file.';
export const UNREADABLE = 'The file cannot be read. Check its permissions.';

export const CANNOT_READ_EXISTING = 'Cannot read existing file';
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

/**
 * Checks an answer that holds a listing with its left-out files, `{ files, skipped }`; a plain
 * file map (from a host that does not report them) counts as a listing that left nothing out.
 */
export function checkListing(value: unknown, source: string): WorkspaceListing {
  if (value !== null && typeof value === 'object' && !Array.isArray(value) && 'files' in value) {
    const { files, skipped } = value as { files: unknown; skipped?: unknown };
    if (!Array.isArray(skipped ?? [])) throw new Error(`${source} did not return its skipped files`);
    const entries = (skipped ?? []) as unknown[];
    for (const entry of entries) {
      const { path, reason } = (entry ?? {}) as { path?: unknown; reason?: unknown };
      if (typeof path !== 'string' || typeof reason !== 'string') {
        throw new Error(`${source} returned a skipped file without its path and reason`);
      }
    }
    return { files: checkFileMap(files, source), skipped: entries as SkippedFile[] };
  }
  return { files: checkFileMap(value, source), skipped: [] };
}

/** Checks the answer of a read of named files before anything trusts it. */
export function checkFilesRead(value: unknown, source: string): FilesRead {
  const { files, missing, skipped } = (value ?? {}) as {
    files?: unknown;
    missing?: unknown;
    skipped?: unknown;
  };
  const listing = checkListing({ files, skipped }, source);
  if (!Array.isArray(missing) || missing.some((path) => typeof path !== 'string')) {
    throw new Error(`${source} did not say which files are missing`);
  }
  return { ...listing, missing: missing as string[] };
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
