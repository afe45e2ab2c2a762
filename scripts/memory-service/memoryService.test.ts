import { afterEach, describe, expect, it } from 'vitest';
import { startMemoryServer, PortInUseError, type RunningMemoryServer } from './httpServer';
import { APP_ID, MemoryService, type ServiceRequest } from './memoryService';

let clock = Date.parse('2025-03-01T09:00:00Z');
const minutes = (count: number) => count * 60_000;

function service(options: { pageSize?: number; tokenTtlMs?: number } = {}) {
  clock = Date.parse('2025-03-01T09:00:00Z');
  const memory = new MemoryService({ ...options, now: () => clock });
  const call = (method: string, target: string, body?: unknown, headers: Record<string, string> = {}) =>
    memory.handle({
      method,
      target,
      headers: Object.fromEntries(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), v])),
      body: body === undefined ? '' : JSON.stringify(body),
    } satisfies ServiceRequest);
  const pair = () => {
    const answer = call('POST', '/v1/sessions/exchange', { code: memory.createPairingCode() });
    return (answer.body as { token: string }).token;
  };
  return { memory, call, pair };
}

const snapshot = (title: string, text: string) => ({
  title,
  text,
  source: { record_id: 'thought-1', observed_at: '2025-03-01T09:00:00.000Z' },
});

describe('MemoryService pairing', () => {
  it('exchanges a code once, within ten minutes, for a token that expires', () => {
    const { memory, call } = service({ tokenTtlMs: minutes(30) });
    const code = memory.createPairingCode();
    expect(code).toMatch(/^[A-Z2-9]{4}-[A-Z2-9]{4}$/);
    const granted = call('POST', '/v1/sessions/exchange', { code });
    expect(granted.status).toBe(200);
    const { token, expires_at } = granted.body as { token: string; expires_at: string };
    expect(expires_at).toBe('2025-03-01T09:30:00.000Z');
    expect(call('POST', '/v1/sessions/exchange', { code }).status).toBe(401);

    const auth = { Authorization: `Bearer ${token}` };
    expect(call('GET', '/v1/me', undefined, auth)).toEqual({ status: 200, body: { app_id: APP_ID } });
    clock += minutes(30);
    expect(call('GET', '/v1/me', undefined, auth).status).toBe(401);

    const late = memory.createPairingCode();
    clock += minutes(10);
    expect(call('POST', '/v1/sessions/exchange', { code: late }).status).toBe(401);
  });

  it('ends a session on request and refuses requests without one', () => {
    const { call, pair } = service();
    const auth = { Authorization: `Bearer ${pair()}` };
    expect(call('GET', '/v1/memories').status).toBe(401);
    expect(call('DELETE', '/v1/session', undefined, auth).status).toBe(204);
    expect(call('GET', '/v1/memories', undefined, auth).status).toBe(401);
  });
});

describe('MemoryService copies', () => {
  it('creates, updates with If-Match, refuses a stale revision and deletes', () => {
    const { memory, call, pair } = service();
    const auth = { Authorization: `Bearer ${pair()}` };
    const created = call('POST', '/v1/memories', snapshot('Trip', 'Packing list'), {
      ...auth,
      'Idempotency-Key': 'k1',
    });
    const { id } = created.body as { id: string };
    expect(created.body).toEqual({ id, revision: 1, deleted: false });

    const update = (key: string, match: string) =>
      call('PATCH', `/v1/memories/${id}`, snapshot('Trip', 'Packing list v2'), {
        ...auth,
        'Idempotency-Key': key,
        'If-Match': match,
      });
    expect(update('k2', '"1"').body).toEqual({ id, revision: 2, deleted: false });
    expect(update('k3', '"1"').status).toBe(412);
    expect(call('GET', `/v1/memories/${id}`, undefined, auth).body).toMatchObject({
      id,
      title: 'Trip',
      text: 'Packing list v2',
      revision: 2,
      source: { record_id: 'thought-1', app_id: APP_ID },
    });

    const remove = (key: string, match: string) =>
      call('DELETE', `/v1/memories/${id}`, undefined, { ...auth, 'Idempotency-Key': key, 'If-Match': match });
    expect(remove('k4', '"1"').status).toBe(412);
    expect(remove('k5', '"2"').body).toEqual({ id, revision: 2, deleted: true });
    expect(call('GET', `/v1/memories/${id}`, undefined, auth).status).toBe(410);
    expect(call('GET', '/v1/memories/00000000-0000-4000-8000-000000000000', undefined, auth).status).toBe(
      404,
    );
    expect(memory.records()).toEqual([]);
  });

  it('answers a repeated idempotency key with the first result and writes once', () => {
    const { memory, call, pair } = service();
    const headers = { Authorization: `Bearer ${pair()}`, 'Idempotency-Key': 'same' };
    const first = call('POST', '/v1/memories', snapshot('Trip', 'a'), headers);
    const again = call('POST', '/v1/memories', snapshot('Trip', 'a'), headers);
    expect(again).toEqual(first);
    expect(memory.writes).toHaveLength(1);
    expect(
      call('POST', '/v1/memories', snapshot('Trip', 'a'), { Authorization: headers.Authorization }).status,
    ).toBe(400);
  });

  it.each([
    { name: 'a blank title', body: snapshot(' ', 'a'), status: 400 },
    { name: 'no source', body: { title: 'a', text: 'b' }, status: 400 },
    { name: 'a text over a megabyte', body: snapshot('a', 'é'.repeat(500_001)), status: 413 },
  ])('refuses $name', ({ body, status }) => {
    const { call, pair } = service();
    const headers = { Authorization: `Bearer ${pair()}`, 'Idempotency-Key': 'k' };
    expect(call('POST', '/v1/memories', body, headers).status).toBe(status);
  });

  it('lists in pages with next_offset', () => {
    const { call, pair } = service({ pageSize: 2 });
    const auth = { Authorization: `Bearer ${pair()}` };
    for (const title of ['a', 'b', 'c']) {
      call('POST', '/v1/memories', snapshot(title, title), { ...auth, 'Idempotency-Key': title });
    }
    const first = call('GET', '/v1/memories?offset=0', undefined, auth).body as {
      items: { title: string }[];
      next_offset: number;
    };
    expect(first.items.map((item) => item.title)).toEqual(['a', 'b']);
    expect(first.next_offset).toBe(2);
    const second = call('GET', '/v1/memories?offset=2', undefined, auth).body as {
      items: { title: string }[];
      next_offset: null;
    };
    expect(second.items.map((item) => item.title)).toEqual(['c']);
    expect(second.next_offset).toBeNull();
    expect(first.items[0]).not.toHaveProperty('text');
    expect(call('GET', '/v1/memories?offset=-1', undefined, auth).status).toBe(400);
  });
});

describe('MemoryService search', () => {
  function withCopies() {
    const context = service();
    const auth = { Authorization: `Bearer ${context.pair()}` };
    const texts = {
      Trip: 'Packing list for the trip to Oslo',
      Garden: 'Tomatoes and basil',
      Оттепель: 'Весна пришла рано',
    };
    for (const [title, text] of Object.entries(texts)) {
      context.call('POST', '/v1/memories', snapshot(title, text), { ...auth, 'Idempotency-Key': title });
    }
    const search = (text: string, budget = { max_items: 10, max_text_bytes: 12000 }) =>
      context.call('POST', '/v1/context/query', { query: { text, mode: 'lexical' }, budget }, auth).body as {
        items: { excerpt: string; revision: number }[];
        truncated: boolean;
      };
    return search;
  }

  it('finds copies by words, case and script aside', () => {
    const search = withCopies();
    expect(search('OSLO trip').items.map((item) => item.excerpt)).toEqual([
      'Trip\nPacking list for the trip to Oslo',
    ]);
    expect(search('весна').items).toHaveLength(1);
    expect(search('nothing here')).toEqual({ items: [], truncated: false });
  });

  it('keeps within max_items and max_text_bytes and says when it cut', () => {
    const search = withCopies();
    expect(search('trip tomatoes', { max_items: 1, max_text_bytes: 12000 })).toMatchObject({
      truncated: true,
    });
    const cut = search('весна', { max_items: 10, max_text_bytes: 15 });
    // Fifteen bytes hold seven two-byte letters; the eighth is not split in half.
    expect(cut.items[0]?.excerpt).toBe('Оттепел');
    expect(cut.truncated).toBe(true);
  });
});

describe('MemoryService switches', () => {
  it.each([429, 500, 403])('answers %i for the next request only when told', (status) => {
    const { memory, call, pair } = service();
    const auth = { Authorization: `Bearer ${pair()}` };
    memory.misbehave({ status, times: 1 });
    expect(call('GET', '/v1/memories', undefined, auth).status).toBe(status);
    expect(call('GET', '/v1/memories', undefined, auth).status).toBe(200);
  });

  it('reports another app_id', () => {
    const { memory, call, pair } = service();
    const auth = { Authorization: `Bearer ${pair()}` };
    memory.misbehave({ appId: 'kavilo.tasks', pathPrefix: '/v1/me' });
    expect(call('GET', '/v1/me', undefined, auth).body).toEqual({ app_id: 'kavilo.tasks' });
    expect(call('GET', '/v1/memories', undefined, auth).status).toBe(200);
  });
});

describe('startMemoryServer', () => {
  let running: RunningMemoryServer[] = [];
  afterEach(async () => {
    await Promise.all(running.map((server) => server.close()));
    running = [];
  });

  it('serves allowed page origins with CORS and refuses other pages', async () => {
    const server = await startMemoryServer({ port: 0, allowedOrigins: ['kavilo://app'] });
    running.push(server);
    const preflight = await fetch(`${server.origin}/v1/memories`, {
      method: 'OPTIONS',
      headers: { Origin: 'kavilo://app', 'Access-Control-Request-Method': 'POST' },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get('access-control-allow-origin')).toBe('kavilo://app');
    expect(preflight.headers.get('access-control-allow-headers')).toContain('Idempotency-Key');

    const code = server.service.createPairingCode();
    const granted = await fetch(`${server.origin}/v1/sessions/exchange`, {
      method: 'POST',
      headers: { Origin: 'kavilo://app', 'Content-Type': 'application/json' },
      body: JSON.stringify({ code }),
    });
    expect(granted.status).toBe(200);
    expect(granted.headers.get('access-control-allow-origin')).toBe('kavilo://app');

    const stranger = await fetch(`${server.origin}/v1/me`, { headers: { Origin: 'https://evil.example' } });
    expect(stranger.status).toBe(403);
    expect(stranger.headers.get('access-control-allow-origin')).toBeNull();
  });

  it('fails clearly when the port is taken', async () => {
    const first = await startMemoryServer({ port: 0 });
    running.push(first);
    const second = startMemoryServer({ port: first.port });
    await expect(second).rejects.toBeInstanceOf(PortInUseError);
    await expect(second).rejects.toThrow(`Port ${first.port} on 127.0.0.1 is already in use`);
  });
});
