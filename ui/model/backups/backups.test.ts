import { describe, expect, it } from 'vitest';
import {
  dateToStamp,
  filterBackups,
  hostBackups,
  lineDifferences,
  olderThan,
  sizeParts,
  stampToDate,
  totalBytes,
  type Backup,
} from './backups';

const backup = (stamp: string, ...files: [string, number][]): Backup => ({
  stamp,
  at: stampToDate(stamp),
  files: files.map(([path, bytes]) => ({ path, bytes })),
});

describe('stampToDate', () => {
  it('reads nanoseconds beyond the safe integer range exactly to the millisecond', () => {
    expect(stampToDate('1765713600123456789').toISOString()).toBe('2025-12-14T12:00:00.123Z');
    expect(dateToStamp(new Date('2025-12-14T12:00:00.123Z'))).toBe('1765713600123000000');
  });
});

describe('filterBackups', () => {
  const backups = [
    backup('3000000', ['thoughts/a.md', 10], ['journal/2024-01-02.md', 5]),
    backup('2000000', ['thoughts/b.md', 7]),
  ];
  const titles = new Map([['thoughts/b.md', 'Гранит мысли']]);

  it.each([
    ['', 2, 3],
    ['A.MD', 1, 1],
    ['journal', 1, 1],
    ['гранит', 1, 1],
    ['nothing', 0, 0],
  ])('keeps the saves and files matching %j', (query, saves, files) => {
    const shown = filterBackups(backups, query, titles, 'ru');
    expect(shown).toHaveLength(saves);
    expect(shown.flatMap((entry) => entry.files)).toHaveLength(files);
  });
});

describe('olderThan', () => {
  it('counts the saves before the moment and the bytes they take', () => {
    const backups = [
      backup('3000000', ['thoughts/a.md', 10]),
      backup('1000000', ['thoughts/a.md', 4], ['thoughts/b.md', 2]),
    ];
    expect(totalBytes(backups)).toBe(16);
    expect(olderThan(backups, new Date(2))).toEqual({ count: 1, bytes: 6 });
    expect(olderThan(backups, new Date(0))).toEqual({ count: 0, bytes: 0 });
  });
});

describe('lineDifferences', () => {
  it('marks removed and added lines and keeps the rest', () => {
    expect(lineDifferences('a\nb\nc\n', 'a\nB\nc\n')).toEqual([
      { kind: 'same', text: 'a' },
      { kind: 'removed', text: 'b' },
      { kind: 'added', text: 'B' },
      { kind: 'same', text: 'c' },
    ]);
  });
});

describe('sizeParts', () => {
  it.each([
    [0, '0', 'B'],
    [1023, '1023', 'B'],
    [1536, '1.5', 'KB'],
    [5 * 1024 * 1024, '5.0', 'MB'],
  ])('writes %d bytes as %s %s', (bytes, value, unit) => {
    expect(sizeParts(bytes)).toEqual({ value, unit });
  });
});

describe('hostBackups', () => {
  it('asks the host and refuses answers of the wrong shape', async () => {
    const answers: Record<string, unknown> = {
      list_backups: [{ stamp: '2000000', files: [{ path: 'thoughts/a.md', bytes: 3 }] }],
      read_backup: 'old text',
    };
    const calls: unknown[] = [];
    const source = hostBackups(async (command, args) => {
      calls.push([command, args]);
      return answers[command];
    });
    expect(await source.list()).toEqual([backup('2000000', ['thoughts/a.md', 3])]);
    expect(await source.read('2000000', 'thoughts/a.md')).toBe('old text');
    expect(calls).toEqual([
      ['list_backups', undefined],
      ['read_backup', { stamp: '2000000', path: 'thoughts/a.md' }],
    ]);
    answers.list_backups = [{ stamp: '../2', files: [] }];
    await expect(source.list()).rejects.toThrow('list_backups did not return a list of backups');
    answers.read_backup = null;
    await expect(source.read('2', 'thoughts/a.md')).rejects.toThrow('read_backup did not return a text');
  });
});
