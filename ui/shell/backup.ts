// The backup archive: a zip with one entry per workspace file, named by the UTC date of the
// export. Pure: reading the files and offering the download live in exportBackup.

import { strToU8, zipSync, type Zippable } from 'fflate';

export const backupMediaType = 'application/zip';

/** "KaviloWorkspace-YYYY-MM-DD.zip", the date in UTC so the name does not depend on the time zone. */
export function backupArchiveName(now: Date): string {
  return `KaviloWorkspace-${now.toISOString().slice(0, 10)}.zip`;
}

/**
 * Every file of the map as a Deflate (level 6) entry named by its workspace path, in the map's
 * order, each stamped with the moment of the export. An empty map gives a valid empty archive.
 */
export function buildBackupArchive(files: Readonly<Record<string, string>>, now: Date): Uint8Array {
  const entries: Zippable = {};
  for (const [path, text] of Object.entries(files)) {
    entries[path] = strToU8(text);
  }
  return zipSync(entries, { level: 6, mtime: now });
}
