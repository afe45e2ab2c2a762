export { chooseFileBackend, type AdapterChoice } from './chooseFileBackend';
export {
  BROWSER_STORAGE_LOCATION,
  FILES_CHANGED_OUTSIDE,
  NOT_A_FILE,
  NOT_UTF8,
  SYMBOLIC_LINK,
  UNREADABLE,
  toError,
  type FileBackend,
  type FileChange,
  type FileMap,
  type SkippedFile,
  type WorkspaceListing,
} from './fileBackend';
export { FolderFileBackend, type StorageFolderHandle } from './folderFileBackend';
export { HostFileBackend, type InvokeCommand } from './hostFileBackend';
export { IndexedDbFileBackend } from './indexedDbFileBackend';
export { MemoryFileBackend } from './memoryFileBackend';
