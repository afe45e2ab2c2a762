// The connection to the Kavilo Core memory service on this machine. The page reaches it directly
// (it is the page's one network use), only when the person acts, and only with the thought they
// chose. The token, the map of copies sent and the one outstanding write live in this object and
// nowhere else: nothing of the connection is written to disk or survives a restart.
import type { z } from 'zod';
import type { Thought } from '../model/records';
import {
  identitySchema,
  listPageSchema,
  readResultSchema,
  searchResultSchema,
  tokenGrantSchema,
  writeResultSchema,
  type Identity,
  type ListPage,
  type MemoryRecord,
  type ReadResult,
  type SearchResult,
  type WriteResult,
} from './coreRecords';

/** Where the service listens. Fixed: the page's security policy allows this one address. */
export const CORE_ORIGIN = 'http://127.0.0.1:4317';
export const CORE_TIMEOUT_MS = 8_000;

export const CORE_UNAVAILABLE =
  'Core is unavailable. Check the service or SSH tunnel. Your local notes are safe.';
export const CORE_EXPIRED = 'Connection expired. Create a new pairing code.';
export const CORE_COPY_CHANGED = 'The memory copy changed. Reconnect before creating a new snapshot.';
export const CORE_DENIED = 'Core access denied. Check the installation permissions.';
export const CORE_COPY_GONE = 'This memory copy was deleted or is unavailable.';
export const CORE_REJECTED = 'Core rejected the request. Check limits and try again.';
export const CORE_PENDING_FIRST = 'Retry the pending request before sending another snapshot.';

export const SEARCH_BUDGET = { max_items: 10, max_text_bytes: 12_000 } as const;

type Method = 'GET' | 'POST' | 'PATCH' | 'DELETE';

/** The one write that has not yet been confirmed; kept, key and all, until it succeeds. */
export interface PendingWrite {
  method: 'POST' | 'PATCH' | 'DELETE';
  path: string;
  idempotencyKey: string;
  revision?: number;
  thoughtId?: string;
  body?: SnapshotBody;
}

export interface SnapshotBody {
  title: string;
  text: string;
  source: { record_id: string; observed_at: string };
}

/** The copy made for one thought since this client was created. */
export interface SentCopy {
  id: string;
  revision: number;
}

export type FetchFunction = (url: string, init: RequestInit) => Promise<Response>;

/** The platform facilities the client uses, replaceable in tests. */
export interface CoreClientServices {
  fetch: FetchFunction;
  randomUuid(): string;
  now(): Date;
}

const platform: CoreClientServices = {
  fetch: (url, init) => fetch(url, init),
  randomUuid: () => crypto.randomUUID(),
  now: () => new Date(),
};

/** A failure whose message, when it has one, is one of the sentences above. */
function failure(message: string, cause?: unknown): Error {
  return cause === undefined ? new Error(message) : new Error(message, { cause });
}

/** An answer that is not what the service promised: a failure without a sentence of its own. */
function invalidAnswer(cause: unknown): Error {
  return failure('', cause);
}

function messageForStatus(status: number): string {
  if (status === 412) return CORE_COPY_CHANGED;
  if (status === 403) return CORE_DENIED;
  if (status === 410 || status === 404) return CORE_COPY_GONE;
  return CORE_REJECTED;
}

/** The text a snapshot carries: the blocks in order, a blank line apart; the title when blank. */
export function snapshotText(thought: Pick<Thought, 'title' | 'blocks'>): string {
  const text = thought.blocks.map((block) => block.content).join('\n\n');
  return text.trim() === '' ? thought.title.trim() : text;
}

export class CoreClient {
  private token = '';
  private readonly sent = new Map<string, SentCopy>();
  private pending: PendingWrite | null = null;
  private readonly services: CoreClientServices;

  constructor(services: Partial<CoreClientServices> = {}) {
    this.services = { ...platform, ...services };
  }

  get connected(): boolean {
    return this.token !== '';
  }

  get hasPending(): boolean {
    return this.pending !== null;
  }

  /** The copy remembered for a thought, if one was made since this client was created. */
  sentCopy(thoughtId: string): SentCopy | undefined {
    const copy = this.sent.get(thoughtId);
    return copy && { ...copy };
  }

  /** Pairs with the service by its one-time code and checks that it serves this application. */
  async connect(code: string): Promise<Identity> {
    this.forget();
    const grant = this.check(
      tokenGrantSchema,
      await this.request('/v1/sessions/exchange', 'POST', { code: code.trim() }),
    );
    this.token = grant.token;
    try {
      return this.check(identitySchema, await this.request('/v1/me'));
    } catch (reason) {
      await this.disconnect().catch(() => undefined);
      throw reason;
    }
  }

  /** Ends the session on the service when one is held; the connection is forgotten either way. */
  async disconnect(): Promise<void> {
    try {
      if (this.connected) await this.request('/v1/session', 'DELETE');
    } finally {
      this.forget();
    }
  }

  async list(offset = 0): Promise<ListPage> {
    return this.check(
      listPageSchema,
      await this.request(`/v1/memories?offset=${encodeURIComponent(offset)}`),
    );
  }

  async read(id: string): Promise<ReadResult> {
    return this.check(readResultSchema, await this.request(`/v1/memories/${encodeURIComponent(id)}`));
  }

  async search(text: string): Promise<SearchResult> {
    const body = { query: { text, mode: 'lexical' }, budget: { ...SEARCH_BUDGET } };
    return this.check(searchResultSchema, await this.request('/v1/context/query', 'POST', body));
  }

  /** Copies the thought as it is now: a new copy the first time, an update of it afterwards. */
  async send(thought: Thought): Promise<WriteResult> {
    if (this.pending) throw failure(CORE_PENDING_FIRST);
    const copy = this.sent.get(thought.id);
    const body: SnapshotBody = {
      title: thought.title.trim(),
      text: snapshotText(thought),
      source: { record_id: thought.id, observed_at: this.services.now().toISOString() },
    };
    this.pending = copy
      ? {
          method: 'PATCH',
          path: `/v1/memories/${encodeURIComponent(copy.id)}`,
          idempotencyKey: this.services.randomUuid(),
          revision: copy.revision,
          thoughtId: thought.id,
          body,
        }
      : {
          method: 'POST',
          path: '/v1/memories',
          idempotencyKey: this.services.randomUuid(),
          thoughtId: thought.id,
          body,
        };
    return (await this.retry()) as WriteResult;
  }

  /** Deletes one copy from the service; the thought it was made from is not touched. */
  async remove(record: Pick<MemoryRecord, 'id' | 'revision'>): Promise<WriteResult> {
    if (this.pending) throw failure(CORE_PENDING_FIRST);
    this.pending = {
      method: 'DELETE',
      path: `/v1/memories/${encodeURIComponent(record.id)}`,
      idempotencyKey: this.services.randomUuid(),
      revision: record.revision,
    };
    return (await this.retry()) as WriteResult;
  }

  /** Repeats the outstanding write with the same key, so the service can recognise a repeat. */
  async retry(): Promise<WriteResult | undefined> {
    const write = this.pending;
    if (!write) return undefined;
    const headers: Record<string, string> = { 'Idempotency-Key': write.idempotencyKey };
    if (write.revision !== undefined && write.revision !== 0) headers['If-Match'] = `"${write.revision}"`;
    const result = this.check(
      writeResultSchema,
      await this.request(write.path, write.method, write.body, headers),
    );
    if (write.thoughtId !== undefined)
      this.sent.set(write.thoughtId, { id: result.id, revision: result.revision });
    if (result.deleted) {
      for (const [thoughtId, copy] of this.sent) if (copy.id === result.id) this.sent.delete(thoughtId);
    }
    this.pending = null;
    return result;
  }

  /** Drops the token, the map of copies sent and the outstanding write. */
  forget(): void {
    this.token = '';
    this.sent.clear();
    this.pending = null;
  }

  private check<T extends z.ZodType>(schema: T, value: unknown): z.output<T> {
    const parsed = schema.safeParse(value);
    if (!parsed.success) throw invalidAnswer(parsed.error);
    return parsed.data;
  }

  /** One request to the service; resolves with its parsed JSON (undefined for an empty body). */
  private async request(
    path: string,
    method: Method = 'GET',
    body?: unknown,
    extraHeaders: Record<string, string> = {},
  ): Promise<unknown> {
    const headers: Record<string, string> = {};
    if (this.token !== '') headers.Authorization = `Bearer ${this.token}`;
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    Object.assign(headers, extraHeaders);

    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), CORE_TIMEOUT_MS);
    let status: number;
    let ok: boolean;
    let text: string;
    try {
      const response = await this.services.fetch(`${CORE_ORIGIN}${path}`, {
        method,
        headers,
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: controller.signal,
        cache: 'no-store',
        credentials: 'omit',
        redirect: 'error',
      });
      status = response.status;
      ok = response.ok;
      // The time limit covers the whole answer, not only its headers.
      text = await response.text();
    } catch (reason) {
      throw failure(CORE_UNAVAILABLE, reason);
    } finally {
      clearTimeout(timer);
    }

    if (!ok) {
      if (status === 401) {
        this.forget();
        throw failure(CORE_EXPIRED);
      }
      // A refusal will not change by asking again; being busy or broken might.
      if (status < 500 && status !== 429) this.pending = null;
      throw failure(messageForStatus(status));
    }
    if (text === '') return undefined;
    try {
      return JSON.parse(text) as unknown;
    } catch (reason) {
      throw invalidAnswer(reason);
    }
  }
}
