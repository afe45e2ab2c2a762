import { describe, expect, it } from 'vitest';
import { inProcessFetch } from '../../scripts/memory-service/inProcessFetch';
import { MemoryService } from '../../scripts/memory-service/memoryService';
import type { Thought } from '../model/records';
import { CORE_COPY_GONE, CORE_EXPIRED, CORE_REJECTED, CoreClient } from './coreClient';
import { createCorePanel, EXCERPT_SEPARATOR } from './corePanelStore';

const NOW = '2025-03-01T09:30:00.000Z';

function thought(id: string, title: string, contents: string[]): Thought {
  return {
    id,
    title,
    createdAt: NOW,
    updatedAt: NOW,
    parentId: null,
    tags: [],
    links: [],
    blocks: contents.map((content, index) => ({
      id: `aaaaaaaa-bbbb-4ccc-8ddd-00000000000${index}`,
      content,
      createdAt: NOW,
      updatedAt: NOW,
    })),
  };
}

const TRIP = thought('11111111-2222-4333-8444-555555555555', 'Trip', ['Packing list', 'Oslo in May']);
const GARDEN = thought('22222222-2222-4333-8444-555555555555', 'Garden', ['Tomatoes']);

/** A panel over an in-memory service, with a workspace whose storage adapter can be swapped. */
function setUp(options: { pageSize?: number } = {}) {
  const service = new MemoryService(options);
  const thoughts = new Map([TRIP, GARDEN].map((item) => [item.id, item]));
  let backend = {};
  const clients: CoreClient[] = [];
  const panel = createCorePanel({
    currentBackend: () => backend,
    findThought: (id) => thoughts.get(id),
    createClient: () => {
      const client = new CoreClient({ fetch: inProcessFetch(service) });
      clients.push(client);
      return client;
    },
  });
  const state = () => panel.store.getState();
  const titles = () => state().items.map((item) => `${item.title} v${item.revision}`);
  return {
    service,
    panel,
    state,
    titles,
    thoughts,
    clients,
    switchWorkspace: () => {
      backend = {};
    },
    connect: () => panel.connect(` ${service.createPairingCode()} `),
  };
}

describe('createCorePanel', () => {
  it('pairs, lists, sends and updates a snapshot, and says so', async () => {
    const { service, panel, state, titles, connect } = setUp();
    await connect();
    expect(state()).toMatchObject({
      connected: true,
      working: false,
      status: { kind: 'success', text: 'connected' },
    });
    expect(titles()).toEqual([]);

    await panel.send(TRIP.id);
    expect(state().status).toEqual({ kind: 'success', text: 'snapshotSaved' });
    expect(titles()).toEqual(['Trip v1']);
    await panel.send(TRIP.id);
    expect(titles()).toEqual(['Trip v2']);
    expect(service.writes.map((write) => write.method)).toEqual(['POST', 'PATCH']);
    expect(service.records()[0]?.text).toBe('Packing list\n\nOslo in May');
  });

  it('keeps a write the service could not take, and the retry writes it once', async () => {
    const { service, panel, state, titles, connect } = setUp();
    await connect();
    service.misbehave({ status: 503, times: 1 });
    await panel.send(TRIP.id);
    expect(state()).toMatchObject({ hasPending: true, status: { kind: 'failure', message: CORE_REJECTED } });
    expect(titles()).toEqual([]);

    await panel.retryPending();
    expect(state()).toMatchObject({
      hasPending: false,
      status: { kind: 'success', text: 'requestCompleted' },
    });
    expect(titles()).toEqual(['Trip v1']);
    expect(service.writes).toHaveLength(1);
  });

  it('shows a search as excerpts, or says nothing matched', async () => {
    const { panel, state, connect } = setUp();
    await connect();
    await panel.send(TRIP.id);
    await panel.send(GARDEN.id);
    await panel.search('oslo tomatoes');
    expect(state().status).toEqual({ kind: 'success', text: 'contextRetrieved' });
    const preview = state().preview;
    expect(preview?.kind === 'text' && preview.text.split(EXCERPT_SEPARATOR).sort()).toEqual([
      'Garden\nTomatoes',
      'Trip\nPacking list\n\nOslo in May',
    ]);
    await panel.search('nowhere');
    expect(state().preview).toEqual({ kind: 'noMatches' });
  });

  it('reads a copy, deletes it and clears what was shown', async () => {
    const { service, panel, state, titles, connect } = setUp();
    await connect();
    await panel.send(GARDEN.id);
    const [copy] = state().items;
    if (!copy) throw new Error('no copy listed');
    await panel.read(copy);
    expect(state().preview).toEqual({ kind: 'text', text: 'Garden\nTomatoes' });
    expect(state().status).toBeNull();

    await expect(panel.remove(copy)).resolves.toBe(true);
    expect(state()).toMatchObject({ preview: null, status: { kind: 'success', text: 'copyDeleted' } });
    expect(titles()).toEqual([]);
    await panel.read(copy);
    expect(state().status).toEqual({ kind: 'failure', message: CORE_COPY_GONE });
    // Deleted copies are forgotten, so the next snapshot makes a new one.
    await panel.send(GARDEN.id);
    expect(service.writes.map((write) => write.method)).toEqual(['POST', 'DELETE', 'POST']);
  });

  it('fetches more copies while the last page had a next offset', async () => {
    const { panel, state, titles, connect, thoughts } = setUp({ pageSize: 2 });
    await connect();
    for (const [index, title] of ['A', 'B', 'C'].entries()) {
      const id = `3333333${index}-2222-4333-8444-555555555555`;
      thoughts.set(id, thought(id, title, [title]));
      await panel.send(id);
    }
    expect(titles()).toEqual(['A v1', 'B v1']);
    expect(state().nextOffset).toBe(2);
    await panel.more();
    expect(titles()).toEqual(['A v1', 'B v1', 'C v1']);
    expect(state().nextOffset).toBeNull();
  });

  it('returns to the pairing form, list and preview cleared, when the session expires', async () => {
    const { service, panel, state, connect } = setUp();
    await connect();
    await panel.send(TRIP.id);
    await panel.search('trip');
    service.misbehave({ status: 401, times: 1 });
    await panel.refresh();
    expect(state()).toMatchObject({
      connected: false,
      items: [],
      preview: null,
      status: { kind: 'failure', message: CORE_EXPIRED },
    });
  });

  it('disconnects, keeping the copies in Core', async () => {
    const { service, panel, state, connect } = setUp();
    await connect();
    await panel.send(TRIP.id);
    await panel.disconnect();
    expect(state()).toMatchObject({
      connected: false,
      items: [],
      status: { kind: 'success', text: 'disconnected' },
    });
    expect(service.records()).toHaveLength(1);
  });

  it('drops the connection when another workspace is opened', async () => {
    const { panel, state, clients, switchWorkspace, connect } = setUp();
    await connect();
    await panel.send(TRIP.id);
    switchWorkspace();
    await panel.opened();
    expect(state()).toMatchObject({ connected: false, items: [], hasPending: false });
    expect(clients).toHaveLength(2);
    expect(clients[0]?.connected).toBe(false);
  });

  it('forgets what an action learnt when another workspace opens while it runs', async () => {
    const { panel, state, switchWorkspace, connect } = setUp();
    await connect();
    const sending = panel.send(TRIP.id);
    switchWorkspace();
    await panel.opened();
    await sending;
    expect(state()).toMatchObject({ connected: false, working: false, items: [], hasPending: false });
  });

  it('lists at once when opened while connected, and ignores an action started while one runs', async () => {
    const { service, panel, state, titles, connect } = setUp();
    await connect();
    await panel.send(TRIP.id);
    const first = panel.opened();
    const second = panel.send(GARDEN.id);
    expect(state().working).toBe(true);
    await Promise.all([first, second]);
    expect(titles()).toEqual(['Trip v1']);
    expect(service.writes).toHaveLength(1);
  });

  it('never keeps the token or the pairing code in its state', async () => {
    const { service, panel, state } = setUp();
    const code = service.createPairingCode();
    await panel.connect(code);
    await panel.send(TRIP.id);
    const text = JSON.stringify(state());
    expect(text).not.toContain(code);
    expect(text).not.toMatch(/token|Bearer/i);
  });
});
