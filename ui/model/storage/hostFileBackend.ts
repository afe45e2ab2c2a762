// The desktop adapter: every operation is a host command. The host lists, checks and writes;
// a failure rejects with the host's sentence itself, unwrapped, so it reaches the screen unchanged.
import { invokeHost } from '../../host/bridge';
import { checkFileMap, checkFilesRead, checkListing } from './fileBackend';
import type {
  ChangeListener,
  FileBackend,
  FileChange,
  FileMap,
  FilesRead,
  WorkspaceListing,
} from './fileBackend';

/** The window event the host raises with the paths other programs changed. */
export const FILES_CHANGED_EVENT = 'kavilo-files-changed';

export type InvokeCommand = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export class HostFileBackend implements FileBackend {
  constructor(private readonly invoke: InvokeCommand = invokeHost) {}

  async list(): Promise<FileMap> {
    return checkFileMap(await this.invoke('read_workspace'), 'read_workspace');
  }

  /** `read_workspace` asked to name the files it left out (a link, a file that is not UTF-8). */
  async listWithSkipped(): Promise<WorkspaceListing> {
    return checkListing(await this.invoke('read_workspace', { skipped: true }), 'read_workspace');
  }

  async commit(changes: readonly FileChange[]): Promise<void> {
    // Members in the host's order, and exactly these three, whatever the caller's objects carry.
    const batch = changes.map(({ path, content, expected }) => ({ path, content, expected }));
    await this.invoke('commit_files', { changes: batch });
  }

  async warnings(): Promise<string[]> {
    const found = await this.invoke('workspace_warnings');
    if (!Array.isArray(found) || !found.every((item) => typeof item === 'string')) {
      throw new Error('workspace_warnings did not return a list of texts');
    }
    return found;
  }

  async read(paths: readonly string[]): Promise<FilesRead> {
    return checkFilesRead(await this.invoke('read_files', { paths: [...paths] }), 'read_files');
  }

  watch(listener: ChangeListener): () => void {
    const onChange = (event: Event) => {
      const { detail } = event as CustomEvent<unknown>;
      if (Array.isArray(detail)) listener(detail.filter((path): path is string => typeof path === 'string'));
    };
    window.addEventListener(FILES_CHANGED_EVENT, onChange);
    return () => window.removeEventListener(FILES_CHANGED_EVENT, onChange);
  }

  async location(): Promise<string> {
    const where = await this.invoke('workspace_location');
    if (typeof where !== 'string') throw new Error('workspace_location did not return a text');
    return where;
  }
}
