import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync, strFromU8 } from 'fflate';
import { afterEach, describe, expect, it } from 'vitest';
import { backupArchiveName, buildBackupArchive } from './backup';

// Reads the central directory by hand: fflate's unzip hides the compression method and time.
function centralEntries(zip: Uint8Array): {
  name: string;
  method: number;
  dosTime: number;
  dosDate: number;
  madeBy: number;
  flags: number;
  mode: number;
}[] {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  const end = zip.byteLength - 22;
  expect(view.getUint32(end, true)).toBe(0x06054b50);
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const entries = [];
  for (let i = 0; i < count; i++) {
    expect(view.getUint32(at, true)).toBe(0x02014b50);
    const nameLength = view.getUint16(at + 28, true);
    const extra = view.getUint16(at + 30, true);
    const comment = view.getUint16(at + 32, true);
    entries.push({
      madeBy: view.getUint8(at + 5),
      flags: view.getUint16(at + 8, true),
      mode: view.getUint32(at + 38, true) >>> 16,
      method: view.getUint16(at + 10, true),
      dosTime: view.getUint16(at + 12, true),
      dosDate: view.getUint16(at + 14, true),
      name: strFromU8(zip.subarray(at + 46, at + 46 + nameLength)),
    });
    at += 46 + nameLength + extra + comment;
  }
  return entries;
}

describe('buildBackupArchive', () => {
  const files = {
    'thoughts/plans.md': '---\ntitle: Планы\n---\n\nТекст ✓\n',
    '.kavilo/layout.json': '{\n  "version": 1\n}',
  };
  const now = new Date(2025, 2, 1, 9, 30, 10);

  it('holds exactly the listed files in order, texts identical, deflated, stamped with the export time', () => {
    const zip = buildBackupArchive(files, now);
    const unpacked = unzipSync(zip);
    expect(Object.keys(unpacked)).toEqual(Object.keys(files));
    for (const [path, text] of Object.entries(files))
      expect(strFromU8(unpacked[path] as Uint8Array)).toBe(text);
    const entries = centralEntries(zip);
    expect(entries.map((e) => e.name)).toEqual(Object.keys(files));
    for (const entry of entries) {
      expect(entry.method).toBe(8);
      // DOS date and time in local time: 2025-03-01 09:30:10 (two-second resolution).
      expect(entry.dosDate).toBe(((2025 - 1980) << 9) | (3 << 5) | 1);
      expect(entry.dosTime).toBe((9 << 11) | (30 << 5) | 5);
    }
  });

  it('marks entries as made on Unix, regular files, with UTF-8 names flagged', () => {
    const entries = centralEntries(
      buildBackupArchive({ 'thoughts/a.md': 'a', 'thoughts/Заметка 🧠.md': 'b' }, now),
    );
    expect(entries.map(({ madeBy, mode, flags }) => ({ madeBy, mode, utf8: (flags & 0x800) !== 0 }))).toEqual(
      [
        { madeBy: 3, mode: 0o100644, utf8: false },
        { madeBy: 3, mode: 0o100644, utf8: true },
      ],
    );
  });

  it('stores bytes as they are: a byte order mark and a byte that is not UTF-8 survive', () => {
    const bytes = new Uint8Array([0xef, 0xbb, 0xbf, 0x63, 0x61, 0x66, 0xe9]);
    const unpacked = unzipSync(
      buildBackupArchive({ 'thoughts/old.md': bytes, 'thoughts/bom.md': '\ufeffx' }, now),
    );
    expect(unpacked['thoughts/old.md']).toEqual(bytes);
    expect(unpacked['thoughts/bom.md']).toEqual(new Uint8Array([0xef, 0xbb, 0xbf, 0x78]));
  });

  it('makes a valid empty archive for an empty workspace', () => {
    const zip = buildBackupArchive({}, now);
    expect(unzipSync(zip)).toEqual({});
    expect(centralEntries(zip)).toEqual([]);
  });
});

describe('backupArchiveName', () => {
  it.each([
    ['2025-03-01T23:59:59.000Z', 'KaviloWorkspace-2025-03-01.zip'],
    // 00:30 in Moscow (UTC+3) is still the previous day in UTC.
    ['2025-03-01T00:30:00.000+03:00', 'KaviloWorkspace-2025-02-28.zip'],
  ])('names an export at %s %s', (moment, expected) => {
    expect(backupArchiveName(new Date(moment))).toBe(expected);
  });
});

// Debian's unzip (Info-ZIP) is what people open these archives with on Linux.
const unzip = spawnSync('unzip', ['-v'], { encoding: 'utf8' });

describe.skipIf(unzip.status !== 0)('the backup archive in unzip', () => {
  const folders: string[] = [];
  afterEach(() => folders.splice(0).forEach((folder) => rmSync(folder, { recursive: true, force: true })));

  it('extracts Cyrillic and emoji names as they are, readable files with the same bytes', () => {
    const files = {
      'thoughts/Заметка 🧠.md': '---\ntitle: Заметка\n---\n',
      'journal/2025-03-01.md': 'День 🌤',
      '.kavilo/layout.json': '{}',
      'thoughts/café – ünïcode.md': 'x',
    };
    const folder = mkdtempSync(join(tmpdir(), 'kavilo-backup-'));
    folders.push(folder);
    const archive = join(folder, 'backup.zip');
    writeFileSync(archive, buildBackupArchive(files, new Date()));
    const run = spawnSync('unzip', ['-q', archive, '-d', join(folder, 'out')], { encoding: 'utf8' });
    expect(run.stderr).toBe('');
    expect(run.status).toBe(0);
    for (const [path, text] of Object.entries(files)) {
      const file = join(folder, 'out', path);
      expect(readFileSync(file, 'utf8')).toBe(text);
      expect(statSync(file).mode & 0o777).toBe(0o644);
    }
  });
});
