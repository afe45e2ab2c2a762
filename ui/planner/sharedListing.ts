// The calendar shows the journal and the tasks together, so both stores usually load at the same
// moment, and each reads the whole workspace (tens of megabytes at ten thousand thoughts). While a
// listing is on its way, a second reader gets the same one instead of a second read; a read that
// starts after it arrived reads afresh, so nothing older than the request is ever handed out.
import type { FileBackend, FileMap } from '../model/storage';

/** `files()` as the planner's repositories need it, with concurrent listings shared. */
export function sharingListings(files: () => FileBackend): () => FileBackend {
  let pending: { backend: FileBackend; listing: Promise<FileMap> } | undefined;
  const list = (backend: FileBackend): Promise<FileMap> => {
    if (pending?.backend !== backend) {
      const listing: Promise<FileMap> = backend.list().finally(() => {
        if (pending?.listing === listing) pending = undefined;
      });
      pending = { backend, listing };
    }
    return pending.listing;
  };
  return () => {
    const backend = files();
    return {
      list: () => list(backend),
      commit: (changes) => backend.commit(changes),
      location: () => backend.location(),
      // A few files at a time where the adapter can, without a whole listing.
      ...(backend.read && { read: backend.read.bind(backend) }),
    };
  };
}
