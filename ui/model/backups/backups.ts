// The earlier versions the host keeps: every commit that replaced or deleted files leaves a copy
// of each old text under `.kavilo/backups/<stamp>/<path>`. This is the page's reading of them:
// the list, one text, the space they take, filtering, differences, and the deletion the person
// asks for. Pure apart from the injected host command; no view imports the bridge directly.
import { diffLines } from 'diff';
import { z } from 'zod';

export type InvokeCommand = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

const backupListSchema = z.array(
  z.object({
    stamp: z.string().regex(/^\d{1,20}$/),
    files: z.array(z.object({ path: z.string(), bytes: z.number().int().nonnegative() })),
  }),
);

export interface BackupFile {
  path: string;
  bytes: number;
}

/** One save that replaced or deleted files; `at` is when it ran. */
export interface Backup {
  stamp: string;
  at: Date;
  files: BackupFile[];
}

/** Nanoseconds since 1970 as text, to the moment they name (to the millisecond). */
export function stampToDate(stamp: string): Date {
  return new Date(Number(BigInt(stamp) / 1_000_000n));
}

/** A moment as the smallest stamp at or after it: backups with smaller stamps are older. */
export function dateToStamp(date: Date): string {
  return (BigInt(Math.max(0, Math.floor(date.getTime()))) * 1_000_000n).toString();
}

export interface BackupSource {
  /** Newest first. */
  list(): Promise<Backup[]>;
  read(stamp: string, path: string): Promise<string>;
  /** Removes the backups older than the stamp; answers what went. */
  deleteBefore(stamp: string): Promise<{ folders: number; bytes: number }>;
}

/** The desktop host's backups, through its commands. */
export function hostBackups(invoke: InvokeCommand): BackupSource {
  return {
    async list() {
      const parsed = backupListSchema.safeParse(await invoke('list_backups'));
      if (!parsed.success) throw new Error('list_backups did not return a list of backups');
      return parsed.data.map((entry) => ({ ...entry, at: stampToDate(entry.stamp) }));
    },
    async read(stamp, path) {
      const text = await invoke('read_backup', { stamp, path });
      if (typeof text !== 'string') throw new Error('read_backup did not return a text');
      return text;
    },
    async deleteBefore(stamp) {
      const answer = z
        .object({ folders: z.number(), bytes: z.number() })
        .safeParse(await invoke('delete_backups', { before: stamp }));
      if (!answer.success) throw new Error('delete_backups did not answer what it removed');
      return answer.data;
    },
  };
}

export function totalBytes(backups: readonly Backup[]): number {
  return backups.reduce((sum, backup) => sum + backup.files.reduce((n, file) => n + file.bytes, 0), 0);
}

/** Backups older than `before`, and the bytes they take: what a deletion would remove. */
export function olderThan(backups: readonly Backup[], before: Date): { count: number; bytes: number } {
  const older = backups.filter((backup) => backup.at.getTime() < before.getTime());
  return { count: older.length, bytes: totalBytes(older) };
}

/**
 * The backups with a file whose path or thought title contains the query (case-insensitive),
 * each keeping only those files; all of them for an empty query. `titles` maps a path to the title
 * of the thought stored there now.
 */
export function filterBackups(
  backups: readonly Backup[],
  query: string,
  titles: ReadonlyMap<string, string>,
  locale?: string,
): Backup[] {
  const needle = query.trim().toLocaleLowerCase(locale);
  if (needle === '') return backups.slice();
  const matches = (path: string) =>
    path.toLocaleLowerCase(locale).includes(needle) ||
    (titles.get(path)?.toLocaleLowerCase(locale).includes(needle) ?? false);
  return backups
    .map((backup) => ({ ...backup, files: backup.files.filter((file) => matches(file.path)) }))
    .filter((backup) => backup.files.length > 0);
}

export type DiffLineKind = 'same' | 'removed' | 'added';

/** Line by line, what turns `earlier` into `current`. */
export function lineDifferences(earlier: string, current: string): { kind: DiffLineKind; text: string }[] {
  const lines: { kind: DiffLineKind; text: string }[] = [];
  for (const part of diffLines(earlier, current)) {
    const kind: DiffLineKind = part.added ? 'added' : part.removed ? 'removed' : 'same';
    const texts = part.value.endsWith('\n') ? part.value.slice(0, -1).split('\n') : part.value.split('\n');
    for (const text of texts) lines.push({ kind, text });
  }
  return lines;
}

/** "12.3 KB"-style size with binary units, the unit words left to the caller's language. */
export function sizeParts(bytes: number): { value: string; unit: 'B' | 'KB' | 'MB' | 'GB' } {
  const units = ['B', 'KB', 'MB', 'GB'] as const;
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return { value: unit === 0 ? String(value) : value.toFixed(1), unit: units[unit] ?? 'GB' };
}

/** The moment `days` days before `now`: "older than 30 days" means saved before it. */
export function daysBefore(days: number, now: Date = new Date()): Date {
  return new Date(now.getTime() - days * 86_400_000);
}
