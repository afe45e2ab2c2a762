// A stand-in for the Kavilo Core memory service: everything the app's Core panel speaks to,
// kept in memory. It pairs by one-time codes, keeps copies with revisions, recognises repeated
// writes by their idempotency keys, searches lexically within a budget, and can be told to
// misbehave (busy, broken, refusing, another app's identity) so that failures can be tried.
// This file is the protocol alone, with no sockets: `httpServer.ts` puts it on the network.
import { randomBytes, randomUUID } from 'node:crypto';

export const APP_ID = 'kavilo.thoughts';
export const PAIRING_CODE_MINUTES = 10;
export const MAX_TITLE_LENGTH = 200;
export const MAX_TEXT_BYTES = 1_000_000;

export interface ServiceRequest {
  method: string;
  /** Path and query, as received. */
  target: string;
  /** Header names in lower case. */
  headers: Readonly<Record<string, string | undefined>>;
  body: string;
}

export interface ServiceResponse {
  status: number;
  body?: unknown;
}

export interface MemoryServiceOptions {
  /** How long a session token stays valid. */
  tokenTtlMs?: number;
  /** Records per list page. */
  pageSize?: number;
  now?: () => number;
}

interface StoredCopy {
  id: string;
  title: string;
  text: string;
  revision: number;
  source: { record_id: string; observed_at: string; app_id: string } | null;
  created_at: string;
  updated_at: string;
}

interface Session {
  expiresAt: number;
}

/** What a request gets instead of its normal answer while a switch is on. */
export interface Misbehaviour {
  /** Answer this status (429, 500, 403, …) instead. */
  status?: number;
  /** Report another application's identity from /v1/me. */
  appId?: string;
  /** Only requests whose path starts with this; every request when absent. */
  pathPrefix?: string;
  /** How many requests it applies to; until cleared when absent. */
  times?: number;
}

const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

function newPairingCode(): string {
  const bytes = randomBytes(8);
  const characters = [...bytes].map((byte) => CODE_ALPHABET[byte % CODE_ALPHABET.length]);
  return `${characters.slice(0, 4).join('')}-${characters.slice(4).join('')}`;
}

function wordsOf(text: string): string[] {
  return text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? [];
}

function utf8Length(text: string): number {
  return Buffer.byteLength(text, 'utf8');
}

/** The longest prefix of `text` whose UTF-8 form fits `bytes`, never splitting a character. */
function fitBytes(text: string, bytes: number): string {
  let used = 0;
  let end = 0;
  for (const character of text) {
    const size = utf8Length(character);
    if (used + size > bytes) break;
    used += size;
    end += character.length;
  }
  return text.slice(0, end);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function failure(status: number, code: string): ServiceResponse {
  return { status, body: { error: { code } } };
}

export class MemoryService {
  private readonly copies = new Map<string, StoredCopy>();
  private readonly deleted = new Set<string>();
  private readonly pairingCodes = new Map<string, number>();
  private readonly sessions = new Map<string, Session>();
  private readonly idempotent = new Map<string, ServiceResponse>();
  private misbehaviour: Misbehaviour | null = null;
  private readonly tokenTtlMs: number;
  private readonly pageSize: number;
  private readonly now: () => number;
  /** Every write that changed something, in order: what a repeated key must not add to. */
  readonly writes: { method: string; id: string; revision: number }[] = [];

  constructor(options: MemoryServiceOptions = {}) {
    this.tokenTtlMs = options.tokenTtlMs ?? 60 * 60 * 1000;
    this.pageSize = options.pageSize ?? 20;
    this.now = options.now ?? (() => Date.now());
  }

  /** A fresh one-time code, valid for ten minutes. */
  createPairingCode(): string {
    const code = newPairingCode();
    this.pairingCodes.set(code, this.now() + PAIRING_CODE_MINUTES * 60 * 1000);
    return code;
  }

  /** Turns a switch on (or off with null). */
  misbehave(misbehaviour: Misbehaviour | null): void {
    this.misbehaviour = misbehaviour === null ? null : { ...misbehaviour };
  }

  /** The copies kept, oldest first. */
  records(): StoredCopy[] {
    return [...this.copies.values()].map((copy) => ({ ...copy }));
  }

  handle(request: ServiceRequest): ServiceResponse {
    const url = new URL(request.target, 'http://127.0.0.1');
    const path = url.pathname;
    const trouble = this.takeMisbehaviour(path);
    if (trouble?.status !== undefined) return failure(trouble.status, 'switched');

    if (request.method === 'POST' && path === '/v1/sessions/exchange') return this.exchange(request.body);

    const session = this.authenticate(request.headers.authorization);
    if (session === null) return failure(401, 'unauthorized');
    const token = session;

    if (path === '/v1/me' && request.method === 'GET')
      return { status: 200, body: { app_id: trouble?.appId ?? APP_ID } };
    if (path === '/v1/session' && request.method === 'DELETE') {
      this.sessions.delete(token);
      return { status: 204 };
    }
    if (path === '/v1/context/query' && request.method === 'POST') return this.search(request.body);
    if (path === '/v1/memories' && request.method === 'GET') return this.list(url.searchParams.get('offset'));
    if (path === '/v1/memories' && request.method === 'POST') {
      return this.once(request, () => this.create(request.body));
    }
    const match = /^\/v1\/memories\/([^/]+)$/.exec(path);
    if (match) {
      const id = decodeURIComponent(match[1] as string);
      if (request.method === 'GET') return this.read(id);
      if (request.method === 'PATCH') return this.once(request, () => this.update(id, request));
      if (request.method === 'DELETE') return this.once(request, () => this.remove(id, request));
    }
    return failure(404, 'not_found');
  }

  private takeMisbehaviour(path: string): Misbehaviour | null {
    const current = this.misbehaviour;
    if (current === null) return null;
    if (current.pathPrefix !== undefined && !path.startsWith(current.pathPrefix)) return null;
    if (current.times !== undefined) {
      current.times -= 1;
      if (current.times <= 0) this.misbehaviour = null;
    }
    return current;
  }

  private authenticate(authorization: string | undefined): string | null {
    const match = /^Bearer (\S+)$/.exec(authorization ?? '');
    if (!match) return null;
    const token = match[1] as string;
    const session = this.sessions.get(token);
    if (!session) return null;
    if (session.expiresAt <= this.now()) {
      this.sessions.delete(token);
      return null;
    }
    return token;
  }

  private parse(body: string): Record<string, unknown> | null {
    try {
      const value = JSON.parse(body) as unknown;
      return isObject(value) ? value : null;
    } catch {
      return null;
    }
  }

  private exchange(body: string): ServiceResponse {
    const code = this.parse(body)?.code;
    if (typeof code !== 'string') return failure(400, 'invalid_request');
    const expires = this.pairingCodes.get(code);
    // A code works once, and not after its ten minutes.
    this.pairingCodes.delete(code);
    if (expires === undefined || expires <= this.now()) return failure(401, 'invalid_code');
    const token = randomBytes(32).toString('base64url');
    const expiresAt = this.now() + this.tokenTtlMs;
    this.sessions.set(token, { expiresAt });
    return { status: 200, body: { token, expires_at: new Date(expiresAt).toISOString() } };
  }

  /** A write with an idempotency key that was seen before answers what it answered then. */
  private once(request: ServiceRequest, write: () => ServiceResponse): ServiceResponse {
    const key = request.headers['idempotency-key'];
    if (key === undefined || key === '') return failure(400, 'idempotency_key_required');
    const scoped = `${request.method} ${key}`;
    const earlier = this.idempotent.get(scoped);
    if (earlier) return earlier;
    const answer = write();
    // Only settled outcomes are remembered; a refusal may be asked again after a fix.
    if (answer.status === 200) this.idempotent.set(scoped, answer);
    return answer;
  }

  private checkSnapshot(
    body: string,
  ): { title: string; text: string; source: Record<string, unknown> } | ServiceResponse {
    const value = this.parse(body);
    if (value === null) return failure(400, 'invalid_json');
    const { title, text, source } = value;
    if (typeof title !== 'string' || title.trim() === '' || title.length > MAX_TITLE_LENGTH) {
      return failure(400, 'invalid_title');
    }
    if (typeof text !== 'string') return failure(400, 'invalid_text');
    if (utf8Length(text) > MAX_TEXT_BYTES) return failure(413, 'too_large');
    if (!isObject(source) || typeof source.record_id !== 'string' || typeof source.observed_at !== 'string') {
      return failure(400, 'invalid_source');
    }
    return { title, text, source };
  }

  private create(body: string): ServiceResponse {
    const snapshot = this.checkSnapshot(body);
    if ('status' in snapshot) return snapshot;
    const stamp = new Date(this.now()).toISOString();
    const copy: StoredCopy = {
      id: randomUUID(),
      title: snapshot.title,
      text: snapshot.text,
      revision: 1,
      source: {
        record_id: snapshot.source.record_id as string,
        observed_at: snapshot.source.observed_at as string,
        app_id: APP_ID,
      },
      created_at: stamp,
      updated_at: stamp,
    };
    this.copies.set(copy.id, copy);
    this.writes.push({ method: 'POST', id: copy.id, revision: copy.revision });
    return { status: 200, body: { id: copy.id, revision: copy.revision, deleted: false } };
  }

  private existing(id: string): StoredCopy | ServiceResponse {
    const copy = this.copies.get(id);
    if (copy) return copy;
    return this.deleted.has(id) ? failure(410, 'gone') : failure(404, 'not_found');
  }

  /** The revision an If-Match header names, when it names one; a mismatch is a stale write. */
  private stale(copy: StoredCopy, request: ServiceRequest): boolean {
    const header = request.headers['if-match'];
    if (header === undefined) return false;
    return header !== `"${copy.revision}"`;
  }

  private update(id: string, request: ServiceRequest): ServiceResponse {
    const copy = this.existing(id);
    if ('status' in copy) return copy;
    if (this.stale(copy, request)) return failure(412, 'revision_mismatch');
    const snapshot = this.checkSnapshot(request.body);
    if ('status' in snapshot) return snapshot;
    copy.title = snapshot.title;
    copy.text = snapshot.text;
    copy.revision += 1;
    copy.source = {
      record_id: snapshot.source.record_id as string,
      observed_at: snapshot.source.observed_at as string,
      app_id: APP_ID,
    };
    copy.updated_at = new Date(this.now()).toISOString();
    this.writes.push({ method: 'PATCH', id, revision: copy.revision });
    return { status: 200, body: { id, revision: copy.revision, deleted: false } };
  }

  private remove(id: string, request: ServiceRequest): ServiceResponse {
    const copy = this.existing(id);
    if ('status' in copy) return copy;
    if (this.stale(copy, request)) return failure(412, 'revision_mismatch');
    this.copies.delete(id);
    this.deleted.add(id);
    this.writes.push({ method: 'DELETE', id, revision: copy.revision });
    return { status: 200, body: { id, revision: copy.revision, deleted: true } };
  }

  private describe(copy: StoredCopy) {
    const { text: _text, ...record } = copy;
    return { ...record, source: copy.source && { ...copy.source } };
  }

  private list(offsetText: string | null): ServiceResponse {
    const offset = offsetText === null ? 0 : Number(offsetText);
    if (!Number.isInteger(offset) || offset < 0) return failure(400, 'invalid_offset');
    const all = [...this.copies.values()];
    const items = all.slice(offset, offset + this.pageSize).map((copy) => this.describe(copy));
    const next = offset + this.pageSize < all.length ? offset + this.pageSize : null;
    return { status: 200, body: { items, next_offset: next } };
  }

  private read(id: string): ServiceResponse {
    const copy = this.existing(id);
    if ('status' in copy) return copy;
    return { status: 200, body: { ...this.describe(copy), text: copy.text } };
  }

  private search(body: string): ServiceResponse {
    const value = this.parse(body);
    const query = isObject(value?.query) ? value.query : null;
    const budget = isObject(value?.budget) ? value.budget : null;
    if (!query || typeof query.text !== 'string' || query.mode !== 'lexical' || !budget) {
      return failure(400, 'invalid_query');
    }
    const maxItems = budget.max_items;
    const maxBytes = budget.max_text_bytes;
    if (
      !Number.isInteger(maxItems) ||
      !Number.isInteger(maxBytes) ||
      (maxItems as number) < 1 ||
      (maxBytes as number) < 1
    ) {
      return failure(400, 'invalid_budget');
    }
    const terms = [...new Set(wordsOf(query.text))];
    const scored = [...this.copies.values()]
      .map((copy) => {
        const words = wordsOf(`${copy.title} ${copy.text}`);
        const score = terms.reduce((sum, term) => sum + words.filter((word) => word === term).length, 0);
        return { copy, score };
      })
      .filter((entry) => terms.length > 0 && entry.score > 0)
      .sort((a, b) => b.score - a.score || a.copy.created_at.localeCompare(b.copy.created_at));

    const items: { memory_id: string; excerpt: string; revision: number }[] = [];
    let bytesLeft = maxBytes as number;
    let truncated = scored.length > (maxItems as number);
    for (const { copy } of scored.slice(0, maxItems as number)) {
      const whole = `${copy.title}\n${copy.text}`;
      const excerpt = fitBytes(whole, bytesLeft);
      if (excerpt !== whole) truncated = true;
      if (excerpt === '') break;
      items.push({ memory_id: copy.id, excerpt, revision: copy.revision });
      bytesLeft -= utf8Length(excerpt);
    }
    return { status: 200, body: { items, truncated } };
  }
}
