// A stand-in for the maker's account service (device pairing under /thoughts/api/device and the
// account web page under /thoughts/account/), on a free loopback port. The app reaches it through
// KAVILO_SERVICE_URL. A test plays the person in the browser with `approve`.
import { randomBytes } from 'node:crypto';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

const API = '/thoughts/api/device';
const PAGE = '/thoughts/account/';
const CODE_CHARACTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ0123456789';

interface Pairing {
  userCode: string;
  expiresAt: number;
  approved: boolean;
}

export interface AccountRequest {
  method: string;
  path: string;
  body: string;
  authorization: string | undefined;
}

export interface AccountServiceOptions {
  email?: string;
  usedToday?: number;
  dailyLimit?: number;
  expiresIn?: number;
  interval?: number;
}

function userCode(): string {
  const characters = [...randomBytes(8)].map((byte) => CODE_CHARACTERS[byte % CODE_CHARACTERS.length]);
  return `${characters.slice(0, 4).join('')}-${characters.slice(4).join('')}`;
}

function accessCode(): string {
  return `kv_${randomBytes(33).toString('base64url').slice(0, 43)}`;
}

function readBody(request: IncomingMessage): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    request.on('data', (chunk: Buffer) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

function json(response: ServerResponse, status: number, body: unknown): void {
  response.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(body));
}

export class AccountService {
  readonly requests: AccountRequest[] = [];
  /** Access codes handed out and not yet unlinked. */
  readonly tokens = new Set<string>();
  private readonly pairings = new Map<string, Pairing>();

  private port = 0;

  private constructor(
    private readonly server: ReturnType<typeof createServer>,
    private readonly options: AccountServiceOptions,
  ) {}

  static async start(options: AccountServiceOptions = {}): Promise<AccountService> {
    const server = createServer();
    const service = new AccountService(server, options);
    server.on('request', (request: IncomingMessage, response: ServerResponse) => {
      service.handle(request, response).catch(() => {
        if (!response.headersSent) json(response, 500, { error: { code: 'internal' } });
      });
    });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    service.port = (server.address() as AddressInfo).port;
    return service;
  }

  get origin(): string {
    return `http://127.0.0.1:${this.port}`;
  }

  get accountPage(): string {
    return `${this.origin}${PAGE}`;
  }

  /** The person confirms the code on the account page. */
  approve(code: string): void {
    const pairing = [...this.pairings.values()].find((candidate) => candidate.userCode === code);
    if (!pairing) throw new Error(`no pairing with the code ${code}`);
    pairing.approved = true;
  }

  close(): Promise<void> {
    return new Promise((resolve) => {
      this.server.closeAllConnections();
      this.server.close(() => resolve());
    });
  }

  private bearer(authorization: string | undefined): string | null {
    const match = /^Bearer (.+)$/.exec(authorization ?? '');
    return match && this.tokens.has(match[1] as string) ? (match[1] as string) : null;
  }

  private async handle(request: IncomingMessage, response: ServerResponse) {
    const { options } = this;
    const body = await readBody(request);
    const path = new URL(request.url ?? '/', this.origin).pathname;
    const authorization = request.headers.authorization;
    this.requests.push({ method: request.method ?? '', path, body, authorization });

    if (request.method === 'GET' && path === PAGE) {
      response.writeHead(200, { 'Content-Type': 'text/html' }).end('<h1>Kavilo account</h1>');
    } else if (request.method === 'POST' && path === `${API}/start`) {
      const deviceCode = randomBytes(33).toString('base64url').slice(0, 43);
      const code = userCode();
      const expiresIn = options.expiresIn ?? 600;
      this.pairings.set(deviceCode, {
        userCode: code,
        expiresAt: Date.now() + expiresIn * 1000,
        approved: false,
      });
      json(response, 200, {
        device_code: deviceCode,
        user_code: code,
        verification_uri: `${this.accountPage}?link=${code}`,
        expires_in: expiresIn,
        interval: options.interval ?? 5,
      });
    } else if (request.method === 'POST' && path === `${API}/poll`) {
      const deviceCode = (JSON.parse(body) as { device_code?: string }).device_code ?? '';
      const pairing = this.pairings.get(deviceCode);
      if (!pairing || pairing.expiresAt <= Date.now()) {
        json(response, 410, { error: { code: 'expired_token' } });
      } else if (!pairing.approved) {
        json(response, 200, { status: 'authorization_pending' });
      } else {
        // A device code is good for one token.
        this.pairings.delete(deviceCode);
        const token = accessCode();
        this.tokens.add(token);
        json(response, 200, { status: 'approved', access_token: token });
      }
    } else if (request.method === 'GET' && path === `${API}/status`) {
      if (this.bearer(authorization) === null) {
        json(response, 401, { error: { code: 'unauthorized' } });
      } else {
        json(response, 200, {
          linked: true,
          email: options.email ?? 'ada@example.com',
          connected: true,
          used_today: options.usedToday ?? 3,
          daily_limit: options.dailyLimit ?? 50,
        });
      }
    } else if (request.method === 'POST' && path === `${API}/unlink`) {
      const token = this.bearer(authorization);
      if (token === null) {
        json(response, 401, { error: { code: 'unauthorized' } });
      } else {
        this.tokens.delete(token);
        json(response, 200, { linked: false });
      }
    } else {
      json(response, 404, { error: { code: 'not_found' } });
    }
  }
}
