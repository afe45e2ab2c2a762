// The adapter is chosen once, when the page starts.
import { isDesktopHost } from '../../host/bridge';
import type { FileBackend } from './fileBackend';
import { FolderFileBackend } from './folderFileBackend';
import { HostFileBackend } from './hostFileBackend';
import { IndexedDbFileBackend } from './indexedDbFileBackend';

export interface AdapterChoice {
  /** Running inside the desktop host. */
  desktop: boolean;
  /** A mobile build of the interface; this desktop build never is one. */
  mobile: boolean;
}

export function chooseFileBackend(
  choice: AdapterChoice = { desktop: isDesktopHost(), mobile: false },
): FileBackend {
  if (choice.desktop) return new HostFileBackend();
  if (choice.mobile) return new IndexedDbFileBackend();
  return new FolderFileBackend();
}
