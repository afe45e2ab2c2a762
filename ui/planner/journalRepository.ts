// Journal day files `journal/YYYY-MM-DD.md`, read and written through the workspace's current
// storage adapter. A day's file holds exactly what was typed: no header, no added line feed.
import type { FileBackend } from '../model/storage';
import { isValidDateKey, type DateKey } from './dates';
import { DayMap } from './dayMap';

export const INVALID_JOURNAL_DATE = 'Invalid journal date';

const journalPath = /^journal\/(\d{4}-\d{2}-\d{2})\.md$/;

export function journalFilePath(key: DateKey): string {
  return `journal/${key}.md`;
}

export class JournalRepository {
  /** `files` gives the adapter in use at the moment of each call, which browser mode may replace. */
  constructor(private readonly files: () => FileBackend) {}

  /** Every journal day whose file name is a real date, with the file's text; other names are ignored. */
  async load(): Promise<DayMap<string>> {
    const listing = await this.files().list();
    const days: [DateKey, string][] = [];
    // A listing holds every file of the workspace, thoughts by the thousand: look only at names.
    for (const path in listing) {
      const key = path.startsWith('journal/') ? journalPath.exec(path)?.[1] : undefined;
      if (key !== undefined && isValidDateKey(key)) days.push([key, listing[path] as string]);
    }
    return DayMap.from(days);
  }

  /**
   * Writes the day's text as a batch of this one file, proving the disk still holds `expected`
   * (null: no file yet). Resolves with the text written.
   */
  async save(key: DateKey, text: string, expected: string | null): Promise<string> {
    if (!isValidDateKey(key)) throw new Error(INVALID_JOURNAL_DATE);
    await this.files().commit([{ path: journalFilePath(key), content: text, expected }]);
    return text;
  }
}
