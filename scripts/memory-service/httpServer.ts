// Puts the memory service stand-in on a loopback port, with the cross-origin answers a page
// needs: the desktop app's page (kavilo://app) and a browser build are both other origins.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { MemoryService } from './memoryService';

export const DEFAULT_PORT = 4317;
export const HOST = '127.0.0.1';
const MAX_BODY_BYTES = 2_000_000;

/** The desktop app's page, and the addresses of `npm run dev` and `vite preview`. */
export const DEFAULT_ALLOWED_ORIGINS = [
  'kavilo://app',
  'http://localhost:5173',
  'http://127.0.0.1:5173',
  'http://localhost:4173',
  'http://127.0.0.1:4173',
];

export interface MemoryServerOptions {
  port?: number;
  /** Origins whose pages may call the service; requests without an Origin are always served. */
  allowedOrigins?: readonly string[];
  service?: MemoryService;
}

export interface RunningMemoryServer {
  service: MemoryService;
  port: number;
  origin: string;
  /** Every request received, method and path (bodies and tokens are not kept). */
  requests: { method: string; path: string }[];
  close(): Promise<void>;
}

export class PortInUseError extends Error {
  constructor(readonly port: number) {
    super(
      `Port ${port} on ${HOST} is already in use: another memory service (perhaps this one) is running there. ` +
        'Stop it first, or start this one with --port <number> (the app itself only calls 4317).',
    );
  }
}

function readBody(request: IncomingMessage): Promise<string | null> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    request.on('data', (chunk: Buffer) => {
      size += chunk.length;
      if (size <= MAX_BODY_BYTES) chunks.push(chunk);
    });
    request.on('end', () => resolve(size > MAX_BODY_BYTES ? null : Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

function send(
  response: ServerResponse,
  status: number,
  headers: Record<string, string>,
  body?: unknown,
): void {
  if (body === undefined) {
    response.writeHead(status, headers).end();
    return;
  }
  const text = JSON.stringify(body);
  response
    .writeHead(status, { ...headers, 'Content-Type': 'application/json', 'Cache-Control': 'no-store' })
    .end(text);
}

export function startMemoryServer(options: MemoryServerOptions = {}): Promise<RunningMemoryServer> {
  const service = options.service ?? new MemoryService();
  const allowed = new Set(options.allowedOrigins ?? DEFAULT_ALLOWED_ORIGINS);
  const requests: RunningMemoryServer['requests'] = [];

  const server: Server = createServer((request, response) => {
    void (async () => {
      const origin = request.headers.origin;
      const cors: Record<string, string> = { Vary: 'Origin' };
      if (origin !== undefined) {
        // Another page in a browser on this machine must not reach the collection.
        if (!allowed.has(origin)) {
          send(response, 403, cors, { error: { code: 'origin_not_allowed' } });
          return;
        }
        cors['Access-Control-Allow-Origin'] = origin;
      }
      if (request.method === 'OPTIONS') {
        send(response, 204, {
          ...cors,
          'Access-Control-Allow-Methods': 'GET, POST, PATCH, DELETE',
          'Access-Control-Allow-Headers': 'Authorization, Content-Type, Idempotency-Key, If-Match',
          'Access-Control-Max-Age': '600',
          ...(request.headers['access-control-request-private-network'] === 'true'
            ? { 'Access-Control-Allow-Private-Network': 'true' }
            : {}),
        });
        return;
      }
      const body = await readBody(request);
      const target = request.url ?? '/';
      requests.push({ method: request.method ?? 'GET', path: new URL(target, 'http://x').pathname });
      if (body === null) {
        send(response, 413, cors, { error: { code: 'too_large' } });
        return;
      }
      const headers: Record<string, string | undefined> = {};
      for (const [name, value] of Object.entries(request.headers)) {
        headers[name] = Array.isArray(value) ? value.join(', ') : value;
      }
      const answer = service.handle({ method: request.method ?? 'GET', target, headers, body });
      send(response, answer.status, cors, answer.body);
    })().catch(() => {
      if (!response.headersSent) send(response, 500, {}, { error: { code: 'internal' } });
    });
  });

  return new Promise((resolve, reject) => {
    server.once('error', (error: NodeJS.ErrnoException) => {
      reject(error.code === 'EADDRINUSE' ? new PortInUseError(options.port ?? DEFAULT_PORT) : error);
    });
    server.listen(options.port ?? DEFAULT_PORT, HOST, () => {
      const port = (server.address() as AddressInfo).port;
      resolve({
        service,
        port,
        origin: `http://${HOST}:${port}`,
        requests,
        close: () =>
          new Promise<void>((done) => {
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}
