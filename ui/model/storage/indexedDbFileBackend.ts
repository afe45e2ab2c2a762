// Mobile builds keep the workspace in a browser database: one object store, path to text. This
// desktop build never chooses it; it is kept so both builds share one persistence.
import { INVALID_WORKSPACE_PATH, isAllowedWorkspacePath } from '../pathPolicy';
import {
  BROWSER_STORAGE_LOCATION,
  CANNOT_READ_EXISTING,
  FILES_CHANGED_OUTSIDE,
  UNREADABLE,
} from './fileBackend';
import type { FileBackend, FileChange, FileMap, SkippedFile, WorkspaceListing } from './fileBackend';

const DATABASE = 'kavilo-mobile-files-v1';
const STORE = 'files';
const BLOCKED = 'Close other Kavilo tabs and try again.';
const READ_ABORTED = 'Cannot read local storage';
const WRITE_FAILED = 'Could not save file. Check disk space.';

export class IndexedDbFileBackend implements FileBackend {
  private opening: Promise<IDBDatabase> | undefined;

  // The browser's database is looked up when first used, not when the adapter is made.
  constructor(private readonly factory?: IDBFactory) {}

  /** Opens the database once and shares it; another page's version change closes it for reopening. */
  private open(): Promise<IDBDatabase> {
    this.opening ??= new Promise<IDBDatabase>((resolve, reject) => {
      const request = (this.factory ?? indexedDB).open(DATABASE, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onblocked = () => reject(new Error(BLOCKED));
      request.onerror = () => reject(request.error ?? new Error(READ_ABORTED));
      request.onsuccess = () => {
        const db = request.result;
        db.onversionchange = () => {
          db.close();
          this.opening = undefined;
        };
        resolve(db);
      };
    }).catch((error: unknown) => {
      this.opening = undefined;
      throw error;
    });
    return this.opening;
  }

  async list(): Promise<FileMap> {
    return (await this.listWithSkipped()).files;
  }

  /** The texts, and the entries under a workspace path that hold something other than text. */
  async listWithSkipped(): Promise<WorkspaceListing> {
    const db = await this.open();
    return new Promise<WorkspaceListing>((resolve, reject) => {
      const transaction = db.transaction(STORE, 'readonly');
      const files: FileMap = {};
      const skipped: SkippedFile[] = [];
      const cursor = transaction.objectStore(STORE).openCursor();
      cursor.onsuccess = () => {
        const entry = cursor.result;
        if (!entry) return;
        const path = entry.key;
        if (typeof path === 'string' && isAllowedWorkspacePath(path)) {
          if (typeof entry.value === 'string') files[path] = entry.value;
          else skipped.push({ path, reason: UNREADABLE });
        }
        entry.continue();
      };
      transaction.oncomplete = () => resolve({ files, skipped });
      transaction.onabort = () => reject(transaction.error ?? new Error(READ_ABORTED));
    });
  }

  async commit(changes: readonly FileChange[]): Promise<void> {
    if (changes.length === 0) return;
    const paths = new Set(changes.map(({ path }) => path));
    if (paths.size !== changes.length || changes.some(({ path }) => !isAllowedWorkspacePath(path))) {
      throw new Error(INVALID_WORKSPACE_PATH);
    }
    const db = await this.open();
    await new Promise<void>((resolve, reject) => {
      const transaction = db.transaction(STORE, 'readwrite');
      const store = transaction.objectStore(STORE);
      let conflict = false;
      let unreadable = false;
      let pending = changes.length;
      for (const { path, expected } of changes) {
        const read = store.get(path);
        read.onsuccess = () => {
          if (conflict || unreadable) return;
          const stored: unknown = read.result;
          // Something other than text is never overwritten, as a file that cannot be read.
          if (stored !== undefined && typeof stored !== 'string') {
            unreadable = true;
            transaction.abort();
            return;
          }
          if ((stored ?? null) !== expected) {
            conflict = true;
            transaction.abort();
            return;
          }
          pending -= 1;
          // Every read came first; only now is anything put or deleted, inside the same transaction.
          if (pending === 0) {
            for (const { path: target, content } of changes) {
              if (content === null) store.delete(target);
              else store.put(content, target);
            }
          }
        };
      }
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => {
        if (conflict) reject(new Error(FILES_CHANGED_OUTSIDE));
        else if (unreadable) reject(new Error(CANNOT_READ_EXISTING));
        else reject(transaction.error ?? new Error(WRITE_FAILED));
      };
    });
  }

  async location(): Promise<string> {
    return BROWSER_STORAGE_LOCATION;
  }
}
