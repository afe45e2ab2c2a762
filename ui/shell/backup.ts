// The backup archive: a zip with one entry per workspace file, named by the UTC date of the
// export. Pure: reading the files and offering the download live in exportBackup.

import { strToU8, zipSync, type Zippable } from 'fflate';

export const backupMediaType = 'application/zip';

// Made on Unix, as an ordinary file readable by everyone and writable by its owner. With
// fflate's default (made on MS-DOS, no permissions), Info-ZIP's unzip decodes non-ASCII names
// as an old DOS code page; with these, it takes them as the UTF-8 they are marked to be (fflate
// sets the language-encoding flag for every name that is not ASCII).
const madeOnUnix = 3;
const regularFileMode = (0o100644 << 16) >>> 0;

/** "KaviloWorkspace-YYYY-MM-DD.zip", the date in UTC so the name does not depend on the time zone. */
export function backupArchiveName(now: Date): string {
  return `KaviloWorkspace-${now.toISOString().slice(0, 10)}.zip`;
}

/**
 * Every file of the map as a Deflate (level 6) entry named by its workspace path, in the map's
 * order, each stamped with the moment of the export. A text is stored as UTF-8; bytes are stored
 * as they are, so a file that is not UTF-8 survives in the archive. An empty map gives a valid
 * empty archive.
 */
export function buildBackupArchive(
  files: Readonly<Record<string, string | Uint8Array>>,
  now: Date,
): Uint8Array {
  const entries: Zippable = {};
  for (const [path, content] of Object.entries(files)) {
    const data = typeof content === 'string' ? strToU8(content) : content;
    entries[path] = [data, { os: madeOnUnix, attrs: regularFileMode }];
  }
  return zipSync(entries, { level: 6, mtime: now });
}
