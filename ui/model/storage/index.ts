export { chooseFileBackend, type AdapterChoice } from './chooseFileBackend';
export {
  BROWSER_STORAGE_LOCATION,
  FILES_CHANGED_OUTSIDE,
  toError,
  type FileBackend,
  type FileChange,
  type FileMap,
} from './fileBackend';
export { FolderFileBackend, type StorageFolderHandle } from './folderFileBackend';
export { HostFileBackend, type InvokeCommand } from './hostFileBackend';
export { IndexedDbFileBackend } from './indexedDbFileBackend';
export { MemoryFileBackend } from './memoryFileBackend';
