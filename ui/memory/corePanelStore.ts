// The Core panel's state and actions, apart from its view. Every action runs through one wrapper:
// one at a time, the status line shows how it went, and a connection that ended on the way
// (disconnect, expiry, another workspace) leaves no list or preview of the old one behind.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { Thought } from '../model/records';
import type { CoreClient } from './coreClient';
import type { MemoryRecord } from './coreRecords';
import { failureMessage, type CoreTextKey } from './coreTexts';

export const EXCERPT_SEPARATOR = '\n\n—\n\n';

/** The last outcome shown on the status line; its text is chosen in the language of the moment. */
export type CoreStatus = { kind: 'success'; text: CoreTextKey } | { kind: 'failure'; message: string } | null;

/** The content area: the copy last read, the excerpts last found, or the note that none matched. */
export type CorePreview = { kind: 'text'; text: string } | { kind: 'noMatches' } | null;

export interface CorePanelState {
  connected: boolean;
  hasPending: boolean;
  working: boolean;
  status: CoreStatus;
  items: readonly MemoryRecord[];
  nextOffset: number | null;
  preview: CorePreview;
}

export interface CorePanelServices {
  /** The storage adapter workspace persistence uses now; another one means another workspace. */
  currentBackend(): object;
  /** The current version of a thought, as the application store holds it. */
  findThought(id: string): Thought | undefined;
  createClient(): CoreClient;
}

export interface CorePanel {
  store: StoreApi<CorePanelState>;
  /** The panel was shown: a connection of another workspace is dropped, a live one is listed. */
  opened(): Promise<void>;
  connect(code: string): Promise<void>;
  send(thoughtId: string): Promise<void>;
  retryPending(): Promise<void>;
  search(text: string): Promise<void>;
  read(record: MemoryRecord): Promise<void>;
  remove(record: MemoryRecord): Promise<boolean>;
  more(): Promise<void>;
  refresh(): Promise<void>;
  disconnect(): Promise<void>;
  clearStatus(): void;
}

const disconnectedView = { items: [], nextOffset: null, preview: null } as const;

export function createCorePanel(services: CorePanelServices): CorePanel {
  const store = createStore<CorePanelState>(() => ({
    connected: false,
    hasPending: false,
    working: false,
    status: null,
    ...disconnectedView,
  }));
  let bound: { backend: object; client: CoreClient } | null = null;

  // The connection never follows the person into another workspace.
  function currentClient(): CoreClient {
    const backend = services.currentBackend();
    if (bound === null || bound.backend !== backend) {
      bound?.client.forget();
      bound = { backend, client: services.createClient() };
      store.setState({ connected: false, hasPending: false, ...disconnectedView });
    }
    return bound.client;
  }

  /** Runs one action; resolves with whether it succeeded. An action while another runs is ignored. */
  async function run(action: (client: CoreClient) => Promise<void>, success?: CoreTextKey): Promise<boolean> {
    if (store.getState().working) return false;
    const client = currentClient();
    store.setState({ working: true, status: null });
    let status: CoreStatus = null;
    try {
      await action(client);
      if (success) status = { kind: 'success', text: success };
    } catch (reason) {
      status = { kind: 'failure', message: failureMessage(reason) };
    }
    if (bound?.client !== client) {
      // Another workspace was opened meanwhile: what this action learnt belongs to the old one,
      // and the fresh client is not connected.
      store.setState({ working: false, status, connected: false, hasPending: false, ...disconnectedView });
      return false;
    }
    const connected = client.connected;
    store.setState({
      working: false,
      status,
      connected,
      hasPending: client.hasPending,
      ...(connected ? {} : disconnectedView),
    });
    return status?.kind !== 'failure';
  }

  async function relist(client: CoreClient): Promise<void> {
    const page = await client.list();
    store.setState({ items: page.items, nextOffset: page.next_offset });
  }

  return {
    store,

    async opened() {
      if (currentClient().connected) await run(relist);
    },

    async connect(code) {
      await run(async (client) => {
        await client.connect(code);
        store.setState({ connected: true });
        await relist(client);
      }, 'connected');
    },

    async send(thoughtId) {
      await run(async (client) => {
        const thought = services.findThought(thoughtId);
        // The button is off without a thought; one deleted meanwhile is simply not sent.
        if (!thought) throw new Error('');
        await client.send(thought);
        await relist(client);
      }, 'snapshotSaved');
    },

    async retryPending() {
      await run(async (client) => {
        await client.retry();
        await relist(client);
      }, 'requestCompleted');
    },

    async search(text) {
      await run(async (client) => {
        const result = await client.search(text);
        const excerpts = result.items.map((item) => item.excerpt);
        store.setState({
          preview:
            excerpts.length === 0
              ? { kind: 'noMatches' }
              : { kind: 'text', text: excerpts.join(EXCERPT_SEPARATOR) },
        });
      }, 'contextRetrieved');
    },

    async read(record) {
      await run(async (client) => {
        const copy = await client.read(record.id);
        store.setState({ preview: { kind: 'text', text: `${copy.title}\n${copy.text}` } });
      });
    },

    async remove(record) {
      return run(async (client) => {
        await client.remove(record);
        store.setState({ preview: null });
        await relist(client);
      }, 'copyDeleted');
    },

    async more() {
      await run(async (client) => {
        const offset = store.getState().nextOffset;
        if (offset === null) return;
        const page = await client.list(offset);
        store.setState((state) => ({ items: [...state.items, ...page.items], nextOffset: page.next_offset }));
      });
    },

    async refresh() {
      await run(relist);
    },

    async disconnect() {
      await run(async (client) => {
        store.setState(disconnectedView);
        await client.disconnect();
      }, 'disconnected');
    },

    clearStatus() {
      store.setState({ status: null });
    },
  };
}
