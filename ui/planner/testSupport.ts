// Fixtures for the planner tests: a storage adapter whose writes stay open until the test lets
// them finish, so a test can type while a write is in flight and see exactly what each write sent.
import { MemoryFileBackend, type FileBackend, type FileChange, type FileMap } from '../model/storage';

export interface HeldWrite {
  readonly changes: readonly FileChange[];
  /** Lets the write reach the files (where the usual checks may still refuse it). */
  finish(): Promise<void>;
  /** Ends the write with this failure and changes nothing. */
  fail(message: string): Promise<void>;
}

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export class HeldBackend implements FileBackend {
  readonly files: MemoryFileBackend;
  /** Writes started and not yet finished, oldest first. */
  readonly open: HeldWrite[] = [];
  /** Every batch handed to `commit`, in order. */
  readonly writes: FileChange[][] = [];
  /** The most writes that were ever open at once. */
  mostAtOnce = 0;
  /** When set, `list` fails with this. */
  failList: string | null = null;

  constructor(initial: FileMap = {}) {
    this.files = new MemoryFileBackend(initial);
  }

  async list(): Promise<FileMap> {
    if (this.failList !== null) throw this.failList;
    return this.files.list();
  }

  commit(changes: readonly FileChange[]): Promise<void> {
    this.writes.push(changes.map((change) => ({ ...change })));
    return new Promise<void>((resolve, reject) => {
      const close = (write: HeldWrite) => this.open.splice(this.open.indexOf(write), 1);
      const write: HeldWrite = {
        changes,
        finish: async () => {
          close(write);
          this.files.commit(changes).then(resolve, reject);
          await settle();
        },
        fail: async (message) => {
          close(write);
          reject(message);
          await settle();
        },
      };
      this.open.push(write);
      this.mostAtOnce = Math.max(this.mostAtOnce, this.open.length);
    });
  }

  async location(): Promise<string> {
    return 'Held';
  }

  /** The only open write; fails the test when there is not exactly one. */
  only(): HeldWrite {
    if (this.open.length !== 1) throw new Error(`Expected one open write, found ${this.open.length}`);
    return this.open[0] as HeldWrite;
  }
}

/** A valid identifier numbered `n`. */
export function id(n: number): string {
  return `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
}
