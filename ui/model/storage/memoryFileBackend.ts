// A workspace held in memory, with the host's commit rules: duplicate paths refused, every
// `expected` checked before anything changes, all or nothing. Tests and benchmarks use it, and
// it records every batch it is handed so a test can see exactly what a save sent.
import { FILES_CHANGED_OUTSIDE } from './fileBackend';
import type { FileBackend, FileChange, FileMap, SkippedFile, WorkspaceListing } from './fileBackend';

export class MemoryFileBackend implements FileBackend {
  readonly files = new Map<string, string>();
  /** Every batch handed to `commit`, refused ones included, as the adapter received them. */
  readonly batches: FileChange[][] = [];
  /** When set, the next commit fails with this message after its checks and changes nothing. */
  failNextCommit: string | null = null;
  /** Files the listing reports as left out, as a host reports a link or a file that is not UTF-8. */
  skipped: SkippedFile[] = [];

  constructor(
    initial: FileMap = {},
    private readonly where = 'Memory',
  ) {
    for (const [path, text] of Object.entries(initial)) this.files.set(path, text);
  }

  /** Every file in ascending path order, as the host lists them. */
  async list(): Promise<FileMap> {
    return Object.fromEntries([...this.files].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
  }

  async listWithSkipped(): Promise<WorkspaceListing> {
    return { files: await this.list(), skipped: this.skipped.map((entry) => ({ ...entry })) };
  }

  async commit(changes: readonly FileChange[]): Promise<void> {
    this.batches.push(changes.map((change) => ({ ...change })));
    const seen = new Set<string>();
    for (const { path, expected } of changes) {
      if (seen.has(path)) throw 'Duplicate file in save batch';
      seen.add(path);
      // A file the listing could not read cannot be checked either, as on the host.
      if (this.skipped.some((entry) => entry.path === path)) throw 'Cannot read existing file';
      if ((this.files.get(path) ?? null) !== expected) throw FILES_CHANGED_OUTSIDE;
    }
    if (this.failNextCommit !== null) {
      const message = this.failNextCommit;
      this.failNextCommit = null;
      throw message;
    }
    for (const { path, content } of changes) {
      if (content === null) this.files.delete(path);
      else this.files.set(path, content);
    }
  }

  async location(): Promise<string> {
    return this.where;
  }

  /** The files as an object, in the map's order. */
  snapshot(): FileMap {
    return Object.fromEntries(this.files);
  }
}
