// Whether the Backups place is open, and with which filter: it opens from Settings → Local files
// and from a thought's "Earlier versions", and the shell shows it above everything else.
import { createStore } from 'zustand/vanilla';
import { useStore } from 'zustand';
import { invokeHost, isDesktopHost } from '../../host/bridge';
import { hostBackups, type BackupSource } from '../../model/backups/backups';

interface BackupsPlace {
  open: boolean;
  filter: string;
}

export const backupsPlace = createStore<BackupsPlace>()(() => ({ open: false, filter: '' }));

export function openBackups(filter = ''): void {
  backupsPlace.setState({ open: true, filter });
}

export function closeBackups(): void {
  backupsPlace.setState({ open: false });
}

export function useBackupsPlace(): BackupsPlace {
  return useStore(backupsPlace);
}

/** The backups of this workspace: the desktop host keeps them; browser storage keeps none. */
export const backupSource: BackupSource | null = isDesktopHost() ? hostBackups(invokeHost) : null;
