// Offers the backup archive of every workspace file as a download. Reads through the storage
// adapter directly and leaves the store alone, so it works while a save is running.

import type { FileBackend } from '../model/storage/fileBackend';
import { backupArchiveName, backupMediaType, buildBackupArchive } from './backup';

/** Long enough for the browser to start reading the download before its address goes away. */
const releaseDelayMs = 1000;

export async function exportBackup(files: FileBackend, now: Date = new Date()): Promise<void> {
  // Bytes where the adapter can read them (browser folders), so nothing is re-encoded.
  const archive = buildBackupArchive(files.readBytes ? await files.readBytes() : await files.list(), now);
  const url = URL.createObjectURL(new Blob([archive as Uint8Array<ArrayBuffer>], { type: backupMediaType }));
  const link = document.createElement('a');
  link.href = url;
  link.download = backupArchiveName(now);
  link.rel = 'noopener';
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    window.setTimeout(() => URL.revokeObjectURL(url), releaseDelayMs);
  }
}
