// Browser mode: the workspace lives in a folder of the browser's origin-private storage, or in a
// folder the user picked. The browser offers no multi-file transaction, so a commit checks every
// expected text before its first write and, if a write fails, writes the old texts back.
import { splitWorkspacePath, INVALID_WORKSPACE_PATH } from '../pathPolicy';
import { BROWSER_STORAGE_LOCATION, FILES_CHANGED_OUTSIDE, toError } from './fileBackend';
import type { FileBackend, FileChange, FileMap } from './fileBackend';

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
  getFile(): Promise<{ text(): Promise<string> }>;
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
    const root = await this.dir();
    const files: FileMap = {};
    for (const [folderName, admits] of listedFolders) {
      const folder = await root.getDirectoryHandle(folderName, { create: true });
      const entries: StorageFileHandle[] = [];
      for await (const entry of folder.values()) {
        if (entry.kind === 'file' && admits(entry.name)) entries.push(entry);
      }
      // One file at a time costs a round trip each: read many at once, but keep the folder's
      // order, which decides which of two files with one id wins.
      const texts = await readAll(entries);
      entries.forEach((entry, i) => {
        files[`${folderName}/${entry.name}`] = texts[i] as string;
      });
    }
    return files;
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
    const current = await this.list();
    for (const { path, expected } of changes) {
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

async function readAll(entries: StorageFileHandle[]): Promise<string[]> {
  const texts = new Array<string>(entries.length);
  let next = 0;
  const reader = async () => {
    while (next < entries.length) {
      const index = next++;
      texts[index] = await (await (entries[index] as StorageFileHandle).getFile()).text();
    }
  };
  await Promise.all(Array.from({ length: Math.min(READS_AT_ONCE, entries.length) }, reader));
  return texts;
}
