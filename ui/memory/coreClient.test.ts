import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Thought } from '../model/records';
import {
  CORE_COPY_CHANGED,
  CORE_COPY_GONE,
  CORE_DENIED,
  CORE_EXPIRED,
  CORE_PENDING_FIRST,
  CORE_REJECTED,
  CORE_UNAVAILABLE,
  CoreClient,
  snapshotText,
} from './coreClient';

const TOKEN = 'session-token-1';
const COPY_ID = '6f1c1f0e-2b7a-4c1e-9f3a-1d2e3f4a5b6c';
const OTHER_ID = '0b0c0d0e-1f2a-4b3c-8d4e-5f6a7b8c9d0e';
const NOW = '2025-03-01T09:30:00.000Z';

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
  init: RequestInit;
}

type Answer = { status: number; body?: unknown; raw?: string } | Error;

/** A scripted service: answers in order, and records what the client asked. */
function scriptedService(...answers: Answer[]) {
  const sent: Sent[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    sent.push({
      url,
      method: init.method ?? 'GET',
      headers: { ...(init.headers as Record<string, string>) },
      body: typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined,
      init,
    });
    const answer = answers.shift();
    if (answer === undefined) throw new Error('unexpected request');
    if (answer instanceof Error) throw answer;
    const text = answer.raw ?? (answer.body === undefined ? '' : JSON.stringify(answer.body));
    return new Response(answer.status === 204 ? null : text, { status: answer.status });
  });
  let keys = 0;
  const client = new CoreClient({
    fetch,
    randomUuid: () => `key-${++keys}`,
    now: () => new Date(NOW),
  });
  return { client, sent, answers, fetch };
}

const grant = { status: 200, body: { token: TOKEN, expires_at: '2025-03-01T10:30:00Z' } };
const identity = { status: 200, body: { app_id: 'kavilo.thoughts' } };
const written = (id = COPY_ID, revision = 1, deleted = false) => ({
  status: 200,
  body: { id, revision, deleted },
});

function thought(blocks: string[], overrides: Partial<Thought> = {}): Thought {
  return {
    id: '11111111-2222-4333-8444-555555555555',
    title: 'Trip plans',
    createdAt: NOW,
    updatedAt: NOW,
    parentId: null,
    tags: [],
    links: [],
    blocks: blocks.map((content, index) => ({
      id: `aaaaaaaa-bbbb-4ccc-8ddd-00000000000${index}`,
      content,
      createdAt: NOW,
      updatedAt: NOW,
    })),
    ...overrides,
  };
}

function record(id = COPY_ID, revision = 1) {
  return {
    id,
    title: 'Trip plans',
    revision,
    source: { record_id: 'x', observed_at: NOW, app_id: 'kavilo.thoughts' },
    updated_at: NOW,
    created_at: NOW,
  };
}

async function connected(...answers: Answer[]) {
  const service = scriptedService(grant, identity, ...answers);
  await service.client.connect('  ABCD-1234 \n');
  return service;
}

afterEach(() => {
  vi.useRealTimers();
});

describe('snapshotText', () => {
  it.each([
    { blocks: ['First', 'Second'], text: 'First\n\nSecond' },
    { blocks: ['Only'], text: 'Only' },
    { blocks: [], text: 'Trip plans' },
    { blocks: ['', ''], text: 'Trip plans' },
    { blocks: ['  ', '\n'], text: 'Trip plans' },
    { blocks: ['', 'Kept', ''], text: '\n\nKept\n\n' },
  ])('sends $blocks as $text', ({ blocks, text }) => {
    expect(snapshotText(thought(blocks))).toBe(text);
  });
});

describe('CoreClient.connect', () => {
  it('exchanges the trimmed code, keeps the token and checks the identity', async () => {
    const { client, sent } = await connected();
    expect(client.connected).toBe(true);
    expect(sent.map((request) => [request.method, request.url])).toEqual([
      ['POST', 'http://127.0.0.1:4317/v1/sessions/exchange'],
      ['GET', 'http://127.0.0.1:4317/v1/me'],
    ]);
    expect(sent[0]?.body).toEqual({ code: 'ABCD-1234' });
    expect(sent[0]?.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(sent[1]?.headers).toEqual({ Authorization: `Bearer ${TOKEN}` });
  });

  it('asks without cache or credentials, refuses redirects and gives up after eight seconds', async () => {
    const { sent } = await connected();
    expect(sent[0]?.init).toMatchObject({ cache: 'no-store', credentials: 'omit', redirect: 'error' });

    vi.useFakeTimers();
    const { client, fetch } = scriptedService();
    fetch.mockImplementation(
      (_url: string, init: RequestInit) =>
        new Promise<Response>((_resolve, reject) =>
          init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
        ),
    );
    const attempt = expect(client.list()).rejects.toThrow(CORE_UNAVAILABLE);
    await vi.advanceTimersByTimeAsync(7_999);
    expect(fetch.mock.calls[0]?.[1].signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await attempt;
  });

  it.each([
    { name: 'another app', body: { app_id: 'kavilo.tasks' } },
    { name: 'no identity', body: {} },
  ])('fails and closes the session when the identity names $name', async ({ body }) => {
    const { client, sent } = scriptedService(grant, { status: 200, body }, { status: 204 });
    await expect(client.connect('ABCD-1234')).rejects.toThrow(/^$/);
    expect(client.connected).toBe(false);
    expect(sent[2]).toMatchObject({
      method: 'DELETE',
      url: 'http://127.0.0.1:4317/v1/session',
      headers: { Authorization: `Bearer ${TOKEN}` },
    });
  });

  it('forgets the previous connection before pairing again', async () => {
    const { client, sent } = await connected(written(), { status: 401 });
    await client.send(thought(['a']));
    expect(client.sentCopy(thought([]).id)).toBeDefined();
    await expect(client.connect('WXYZ-0000')).rejects.toThrow(CORE_EXPIRED);
    expect(sent.at(-1)?.headers.Authorization).toBeUndefined();
    expect(client.sentCopy(thought([]).id)).toBeUndefined();
    expect(client.connected).toBe(false);
  });
});

describe('CoreClient.send', () => {
  it('creates a copy, then updates the same copy with its revision', async () => {
    const { client, sent } = await connected(written(COPY_ID, 1), written(COPY_ID, 2));
    const first = thought(['First', 'Second']);
    await client.send(first);
    await client.send(first);

    const [create, update] = sent.slice(2);
    expect(create).toMatchObject({ method: 'POST', url: 'http://127.0.0.1:4317/v1/memories' });
    expect(create?.headers).toEqual({
      Authorization: `Bearer ${TOKEN}`,
      'Content-Type': 'application/json',
      'Idempotency-Key': 'key-1',
    });
    expect(create?.body).toEqual({
      title: 'Trip plans',
      text: 'First\n\nSecond',
      source: { record_id: first.id, observed_at: NOW },
    });
    expect(update).toMatchObject({ method: 'PATCH', url: `http://127.0.0.1:4317/v1/memories/${COPY_ID}` });
    expect(update?.headers['If-Match']).toBe('"1"');
    expect(update?.headers['Idempotency-Key']).toBe('key-2');
    expect(client.sentCopy(first.id)).toEqual({ id: COPY_ID, revision: 2 });
  });

  it('sends no If-Match for a copy whose revision is 0', async () => {
    const { client, sent } = await connected(written(COPY_ID, 0), written(COPY_ID, 1));
    await client.send(thought(['a']));
    await client.send(thought(['b']));
    expect(sent.at(-1)?.method).toBe('PATCH');
    expect(sent.at(-1)?.headers).not.toHaveProperty('If-Match');
  });

  it('creates a new copy after disconnecting and pairing again, and in a new client', async () => {
    const { client, sent } = await connected(written(), { status: 204 }, grant, identity, written(OTHER_ID));
    await client.send(thought(['a']));
    await client.disconnect();
    expect(sent.at(-1)).toMatchObject({ method: 'DELETE', url: 'http://127.0.0.1:4317/v1/session' });
    expect(client.connected).toBe(false);
    await client.connect('ABCD-1234');
    await client.send(thought(['a']));
    expect(sent.at(-1)?.method).toBe('POST');

    const fresh = await connected(written());
    await fresh.client.send(thought(['a']));
    expect(fresh.sent.at(-1)?.method).toBe('POST');
  });

  it.each([
    { status: 429, message: CORE_REJECTED },
    { status: 500, message: CORE_REJECTED },
    { status: 503, message: CORE_REJECTED },
  ])(
    'keeps the write after $status, and a retry repeats it with the same key',
    async ({ status, message }) => {
      const { client, sent } = await connected({ status }, written());
      await expect(client.send(thought(['a']))).rejects.toThrow(message);
      expect(client.hasPending).toBe(true);
      await expect(client.send(thought(['b']))).rejects.toThrow(CORE_PENDING_FIRST);
      await expect(client.remove(record())).rejects.toThrow(CORE_PENDING_FIRST);

      await expect(client.retry()).resolves.toEqual({ id: COPY_ID, revision: 1, deleted: false });
      const [failed, repeated] = sent.slice(2);
      expect(repeated?.headers['Idempotency-Key']).toBe(failed?.headers['Idempotency-Key']);
      expect(repeated?.body).toEqual(failed?.body);
      expect(client.hasPending).toBe(false);
      expect(client.sentCopy(thought([]).id)).toEqual({ id: COPY_ID, revision: 1 });
      await expect(client.retry()).resolves.toBeUndefined();
    },
  );

  it('keeps the write when the service cannot be reached', async () => {
    const { client } = await connected(new TypeError('Failed to fetch'));
    await expect(client.send(thought(['a']))).rejects.toThrow(CORE_UNAVAILABLE);
    expect(client.hasPending).toBe(true);
    expect(client.connected).toBe(true);
  });

  it.each([
    { status: 400, message: CORE_REJECTED },
    { status: 403, message: CORE_DENIED },
    { status: 404, message: CORE_COPY_GONE },
    { status: 410, message: CORE_COPY_GONE },
    { status: 412, message: CORE_COPY_CHANGED },
    { status: 413, message: CORE_REJECTED },
  ])('drops the write after $status with its own message', async ({ status, message }) => {
    const { client } = await connected({ status });
    await expect(client.send(thought(['a']))).rejects.toThrow(message);
    expect(client.hasPending).toBe(false);
    expect(client.connected).toBe(true);
  });

  it('ends the connection on 401, pending write and copies included', async () => {
    const { client } = await connected(written(), { status: 401 });
    await client.send(thought(['a']));
    await expect(client.send(thought(['b']))).rejects.toThrow(CORE_EXPIRED);
    expect(client.connected).toBe(false);
    expect(client.hasPending).toBe(false);
    expect(client.sentCopy(thought([]).id)).toBeUndefined();
  });
});

describe('CoreClient.remove', () => {
  it('deletes with the revision and forgets the copy, so the next snapshot is new', async () => {
    const { client, sent } = await connected(
      written(COPY_ID, 3),
      written(COPY_ID, 3, true),
      written(OTHER_ID),
    );
    await client.send(thought(['a']));
    await client.remove(record(COPY_ID, 3));
    expect(sent.at(-1)).toMatchObject({
      method: 'DELETE',
      url: `http://127.0.0.1:4317/v1/memories/${COPY_ID}`,
    });
    expect(sent.at(-1)?.headers['If-Match']).toBe('"3"');
    expect(sent.at(-1)?.body).toBeUndefined();
    expect(client.sentCopy(thought([]).id)).toBeUndefined();
    await client.send(thought(['a']));
    expect(sent.at(-1)?.method).toBe('POST');
  });
});

describe('CoreClient reading', () => {
  it('lists from an offset, reads by encoded id and searches lexically within the budget', async () => {
    const page = { items: [record()], next_offset: 50 };
    const { client, sent } = await connected(
      { status: 200, body: page },
      { status: 200, body: { ...record(), text: 'Body' } },
      { status: 200, body: { items: [{ memory_id: COPY_ID, excerpt: 'a', revision: 1 }], truncated: false } },
    );
    await expect(client.list(50)).resolves.toEqual(page);
    await expect(client.read('a/b?c')).resolves.toMatchObject({ text: 'Body' });
    await client.search('trip');
    expect(sent.slice(2).map((request) => request.url)).toEqual([
      'http://127.0.0.1:4317/v1/memories?offset=50',
      'http://127.0.0.1:4317/v1/memories/a%2Fb%3Fc',
      'http://127.0.0.1:4317/v1/context/query',
    ]);
    expect(sent.at(-1)?.body).toEqual({
      query: { text: 'trip', mode: 'lexical' },
      budget: { max_items: 10, max_text_bytes: 12000 },
    });
  });

  it.each([
    { name: 'text that is not JSON', answer: { status: 200, raw: '<html>' } },
    { name: 'an empty body', answer: { status: 200 } },
    {
      name: 'items that are not records',
      answer: { status: 200, body: { items: [{ id: 1 }], next_offset: null } },
    },
    { name: 'a missing next offset', answer: { status: 200, body: { items: [] } } },
    {
      name: 'a record id that is not a UUID',
      answer: { status: 200, body: { items: [record('x')], next_offset: null } },
    },
  ])('fails on $name', async ({ answer }) => {
    const { client } = await connected(answer);
    const failure = await client.list().catch((reason: unknown) => reason);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('');
    expect(client.connected).toBe(true);
  });

  it('fails a write whose answer has the wrong shape and keeps it for a retry', async () => {
    const { client } = await connected({ status: 200, body: { id: COPY_ID } });
    await expect(client.send(thought(['a']))).rejects.toThrow(/^$/);
    expect(client.hasPending).toBe(true);
  });

  it('never leaves the token in a message', async () => {
    const { client } = await connected(
      { status: 500, raw: TOKEN },
      { status: 200, raw: `{"token":"${TOKEN}"` },
    );
    for (const attempt of [client.list(), client.list()]) {
      const failure = (await attempt.catch((reason: unknown) => reason)) as Error;
      expect(failure.message).not.toContain(TOKEN);
    }
  });
});
