// Browser mode: the workspace lives in a folder of the browser's origin-private storage, or in a
// folder the user picked. The browser offers no multi-file transaction, so a commit checks every
// expected text before its first write and, if a write fails, writes the old texts back.
import { splitWorkspacePath, INVALID_WORKSPACE_PATH } from '../pathPolicy';
import {
  BROWSER_STORAGE_LOCATION,
  CANNOT_READ_EXISTING,
  FILES_CHANGED_OUTSIDE,
  NOT_A_FILE,
  NOT_UTF8,
  UNREADABLE,
  toError,
} from './fileBackend';
import type { FileBackend, FileChange, FileMap, SkippedFile, WorkspaceListing } from './fileBackend';

// The few parts of the File System Access API this adapter uses, typed here because the
// TypeScript DOM library does not type folder iteration. Real handles have all of them.
export interface StorageWritable {
  write(data: string): Promise<void>;
  close(): Promise<void>;
  abort(reason?: unknown): Promise<void>;
}

export interface StorageFileHandle {
  readonly kind: 'file';
  readonly name: string;
  getFile(): Promise<{ arrayBuffer(): Promise<ArrayBuffer> }>;
  createWritable(options?: { keepExistingData?: boolean }): Promise<StorageWritable>;
}

export interface StorageFolderHandle {
  readonly kind: 'directory';
  readonly name: string;
  getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<StorageFolderHandle>;
  getFileHandle(name: string, options?: { create?: boolean }): Promise<StorageFileHandle>;
  removeEntry(name: string): Promise<void>;
  values(): AsyncIterable<StorageFileHandle | StorageFolderHandle>;
}

const DATE = '[0-9]{4}-[0-9]{2}-[0-9]{2}';
const listedFolders: readonly (readonly [string, (name: string) => boolean])[] = [
  ['thoughts', (name) => name.endsWith('.md')],
  ['journal', (name) => name.endsWith('.md')],
  ['tasks', (name) => new RegExp(`^${DATE}\\.json$`).test(name)],
  ['.kavilo', (name) => ['layout.json', 'workspace.json', 'settings.json', 'builder.json'].includes(name)],
];

/** The origin-private storage's folder "KaviloWorkspace", created on first use. */
async function privateWorkspaceFolder(): Promise<StorageFolderHandle> {
  const top = (await navigator.storage.getDirectory()) as unknown as StorageFolderHandle;
  return top.getDirectoryHandle('KaviloWorkspace', { create: true });
}

export class FolderFileBackend implements FileBackend {
  private root: StorageFolderHandle | undefined;
  /** Whether the user picked the folder, rather than it living in the browser's storage. */
  readonly external: boolean;

  constructor(
    picked?: StorageFolderHandle,
    private readonly openPrivate: () => Promise<StorageFolderHandle> = privateWorkspaceFolder,
  ) {
    this.root = picked;
    this.external = picked !== undefined;
  }

  async dir(): Promise<StorageFolderHandle> {
    this.root ??= await this.openPrivate();
    return this.root;
  }

  async list(): Promise<FileMap> {
    return (await this.listWithSkipped()).files;
  }

  /**
   * Every workspace file as text, read as bytes and decoded as strict UTF-8 with a byte order mark
   * kept, as the host does; a file that is not UTF-8, cannot be read or is a folder is left out
   * and named with the reason.
   */
  async listWithSkipped(): Promise<WorkspaceListing> {
    const files: FileMap = {};
    const skipped: SkippedFile[] = [];
    for (const entry of await this.readEntries()) {
      if (entry.bytes === undefined) {
        skipped.push({ path: entry.path, reason: entry.reason });
        continue;
      }
      try {
        files[entry.path] = strictUtf8.decode(entry.bytes);
      } catch {
        skipped.push({ path: entry.path, reason: NOT_UTF8 });
      }
    }
    return { files, skipped };
  }

  /** Every readable workspace file as its bytes, whatever their encoding. */
  async readBytes(): Promise<Record<string, Uint8Array>> {
    const files: Record<string, Uint8Array> = {};
    for (const entry of await this.readEntries()) {
      if (entry.bytes !== undefined) files[entry.path] = entry.bytes;
    }
    return files;
  }

  private async readEntries(): Promise<ReadEntry[]> {
    const root = await this.dir();
    const read: ReadEntry[] = [];
    for (const [folderName, admits] of listedFolders) {
      const folder = await root.getDirectoryHandle(folderName, { create: true });
      const entries: StorageFileHandle[] = [];
      for await (const entry of folder.values()) {
        if (!admits(entry.name)) continue;
        if (entry.kind === 'file') entries.push(entry);
        else read.push({ path: `${folderName}/${entry.name}`, reason: NOT_A_FILE });
      }
      // One file at a time costs a round trip each: read many at once, but keep the folder's
      // order, which decides which of two files with one id wins.
      const contents = await readAll(entries);
      entries.forEach((entry, i) => {
        const bytes = contents[i];
        const path = `${folderName}/${entry.name}`;
        read.push(bytes === undefined ? { path, reason: UNREADABLE } : { path, bytes });
      });
    }
    return read;
  }

  async write(path: string, content: string | null): Promise<void> {
    const pieces = splitWorkspacePath(path);
    // The host's path shape, so that no name can climb out of the workspace folder.
    if (!pieces) throw new Error(INVALID_WORKSPACE_PATH);
    const folder = await (await this.dir()).getDirectoryHandle(pieces.folder, { create: true });
    if (content === null) {
      await folder.removeEntry(pieces.name);
      return;
    }
    const file = await folder.getFileHandle(pieces.name, { create: true });
    const stream = await file.createWritable();
    try {
      await stream.write(content);
    } catch (error) {
      // Aborting drops the half-written copy; the file keeps its old text.
      await stream.abort().catch(() => undefined);
      throw error;
    }
    await stream.close();
  }

  async commit(changes: readonly FileChange[]): Promise<void> {
    for (const { path } of changes) {
      if (!splitWorkspacePath(path)) throw new Error(INVALID_WORKSPACE_PATH);
    }
    const { files: current, skipped } = await this.listWithSkipped();
    const unreadable = new Set(skipped.map(({ path }) => path));
    for (const { path, expected } of changes) {
      // A file that could not be read cannot be proved unchanged either: it is never written.
      if (unreadable.has(path)) throw new Error(CANNOT_READ_EXISTING);
      const onDisk = Object.hasOwn(current, path) ? current[path] : null;
      if (onDisk !== expected) throw new Error(FILES_CHANGED_OUTSIDE);
    }
    const written: FileChange[] = [];
    for (const change of changes) {
      try {
        await this.write(change.path, change.content);
      } catch (failure) {
        await this.undo(written, failure);
        throw toError(failure);
      }
      written.push(change);
    }
  }

  /** Writes back the expected texts, last written first; a failure here is the one reported. */
  private async undo(written: readonly FileChange[], cause: unknown): Promise<void> {
    for (const change of [...written].reverse()) {
      try {
        await this.write(change.path, change.expected);
      } catch (failure) {
        throw toError(failure, toError(cause).message);
      }
    }
  }

  async location(): Promise<string> {
    return this.external && this.root ? `Local folder - ${this.root.name}` : BROWSER_STORAGE_LOCATION;
  }
}

const READS_AT_ONCE = 64;

// Exactly the host's reading: invalid bytes refuse the file instead of becoming U+FFFD, and a
// byte order mark stays part of the text (a save would otherwise drop it unnoticed).
const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

type ReadEntry = { path: string; bytes: Uint8Array } | { path: string; bytes?: undefined; reason: string };

/** The bytes of each file, or undefined for one that could not be read. */
async function readAll(entries: StorageFileHandle[]): Promise<(Uint8Array | undefined)[]> {
  const contents = new Array<Uint8Array | undefined>(entries.length);
  let next = 0;
  const reader = async () => {
    while (next < entries.length) {
      const index = next++;
      try {
        const file = await (entries[index] as StorageFileHandle).getFile();
        contents[index] = new Uint8Array(await file.arrayBuffer());
      } catch {
        contents[index] = undefined;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(READS_AT_ONCE, entries.length) }, reader));
  return contents;
}
