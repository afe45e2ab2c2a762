// The page's one Core connection, bound to the workspace's storage adapter of the moment.
import { appPersistence, appStore } from '../model/store';
import { CoreClient } from './coreClient';
import { createCorePanel } from './corePanelStore';

export const corePanel = createCorePanel({
  currentBackend: () => appPersistence.files,
  findThought: (id) => appStore.getState().thoughts.find((thought) => thought.id === id),
  createClient: () => new CoreClient(),
});
