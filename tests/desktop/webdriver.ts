// A small W3C WebDriver client for driving the real desktop app through WebKitWebDriver.
// The app is started by the driver (with --automation, which lets WebKit hand its main view to
// the session); each harness owns one driver process and one session.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';

// KAVILO_APP_BINARY points at a binary built elsewhere, for example in a private build folder.
export const appBinary = process.env.KAVILO_APP_BINARY ?? resolve(import.meta.dirname, '../../build/kavilo');
export const artifactsDir = resolve(import.meta.dirname, '../../artifacts');

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

async function freePort(): Promise<number> {
  return new Promise((done, failed) => {
    const server = createServer();
    server.once('error', failed);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => done(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export interface DesktopOptions {
  /** The workspace, passed as KAVILO_WORKSPACE. */
  workspace: string;
  env?: Record<string, string>;
  /** Arguments after --automation, e.g. a workspace folder. */
  args?: string[];
  /**
   * The user's configuration folder (XDG_CONFIG_HOME), where the app remembers its window. A fresh
   * one is made and removed with the app unless given, so tests never touch the real one.
   */
  configHome?: string;
}

export class DesktopApp {
  private constructor(
    private readonly driver: ChildProcess,
    private readonly base: string,
    private readonly sessionId: string,
    /** When the driver was asked to start the app (epoch milliseconds), for start-up timings. */
    readonly requestedAt: number,
  ) {}

  private ownConfigHome: string | null = null;

  static async start(options: DesktopOptions): Promise<DesktopApp> {
    const port = await freePort();
    const givenConfigHome = options.configHome ?? options.env?.XDG_CONFIG_HOME;
    const ownConfigHome = givenConfigHome ? null : mkdtempSync(join(tmpdir(), 'kavilo-config-'));
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: {
        ...process.env,
        // Without a GPU the app paints without the engine's compositing, and WebKitWebDriver's
        // screenshots then wait forever for a frame; the tests ask for compositing, and the
        // benchmarks pass KAVILO_COMPOSITING=auto to measure what a person gets.
        KAVILO_COMPOSITING: process.env.KAVILO_COMPOSITING ?? 'on',
        ...options.env,
        KAVILO_WORKSPACE: options.workspace,
        XDG_CONFIG_HOME: givenConfigHome ?? ownConfigHome ?? '',
      },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    const base = `http://127.0.0.1:${port}`;
    for (let attempt = 0; ; attempt++) {
      try {
        await fetch(`${base}/status`, { signal: AbortSignal.timeout(1000) });
        break;
      } catch (error) {
        if (attempt > 50) {
          driver.kill();
          throw error;
        }
        await sleep(100);
      }
    }
    const capabilities = {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: appBinary, args: ['--automation', ...(options.args ?? [])] },
        },
      },
    };
    try {
      const requestedAt = Date.now();
      // Without --automation the driver waits forever, so the request gets its own deadline.
      const answer = await call(base, 'POST', '/session', capabilities, 30_000);
      const app = new DesktopApp(driver, base, (answer as { sessionId: string }).sessionId, requestedAt);
      app.ownConfigHome = ownConfigHome;
      return app;
    } catch (error) {
      driver.kill();
      if (ownConfigHome) rmSync(ownConfigHome, { recursive: true, force: true });
      throw error;
    }
  }

  private command(method: string, path: string, body?: unknown): Promise<unknown> {
    return call(this.base, method, `/session/${this.sessionId}${path}`, body);
  }

  /** Runs `script` in the page as the body of an async function and returns its result. */
  async execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.command('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        Promise.resolve((async () => { ${script} })())
          .then((v) => done({ ok: v }), (e) => done({ error: String(e && e.message || e) }));`,
      args,
    }).then((r) => {
      const result = r as { ok?: T; error?: string };
      if (result.error !== undefined) throw new Error(result.error);
      return result.ok as T;
    })) as T;
  }

  async find(selector: string): Promise<string> {
    const found = (await this.command('POST', '/element', {
      using: 'css selector',
      value: selector,
    })) as Record<string, string>;
    return found[ELEMENT] ?? '';
  }

  async text(selector: string): Promise<string> {
    return (await this.command('GET', `/element/${await this.find(selector)}/text`)) as string;
  }

  async click(selector: string): Promise<void> {
    await this.command('POST', `/element/${await this.find(selector)}/click`, {});
  }

  async type(selector: string, text: string): Promise<void> {
    await this.command('POST', `/element/${await this.find(selector)}/value`, { text });
  }

  /** Waits until `selector` matches an element whose text satisfies `accept`. */
  async waitForText(
    selector: string,
    accept: (text: string) => boolean,
    timeoutMs = 20_000,
  ): Promise<string> {
    const deadline = Date.now() + timeoutMs;
    let last = '';
    while (Date.now() < deadline) {
      try {
        last = await this.text(selector);
        if (accept(last)) return last;
      } catch {
        // not there yet
      }
      await sleep(100);
    }
    throw new Error(`Timed out waiting for ${selector}; last text: ${JSON.stringify(last)}`);
  }

  /** The window's position and outer size in screen pixels. */
  async windowRect(): Promise<{ x: number; y: number; width: number; height: number }> {
    return (await this.command('GET', '/window/rect')) as {
      x: number;
      y: number;
      width: number;
      height: number;
    };
  }

  async setWindowRect(rect: { x?: number; y?: number; width?: number; height?: number }): Promise<void> {
    await this.command('POST', '/window/rect', rect);
  }

  /**
   * Presses a key chord as a person would, through the window: modifiers down, the key, all up
   * again. Keys are WebDriver key values ("\uE009" is Control).
   */
  async pressChord(...keys: string[]): Promise<void> {
    const down = keys.map((value) => ({ type: 'keyDown', value }));
    const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
    await this.command('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }],
    });
  }

  /** Saves a viewport screenshot (WebGL included) under artifacts/ and returns its path. */
  async screenshot(name: string): Promise<string> {
    const data = (await this.command('GET', '/screenshot')) as string;
    const file = resolve(artifactsDir, `${name}.png`);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, Buffer.from(data, 'base64'));
    return file;
  }

  async stop(): Promise<void> {
    try {
      await call(this.base, 'DELETE', `/session/${this.sessionId}`, undefined, 10_000);
    } finally {
      this.driver.kill();
      // WebKit's helper processes outlive the app for a moment.
      await sleep(500);
      if (this.ownConfigHome) rmSync(this.ownConfigHome, { recursive: true, force: true });
    }
  }
}

async function call(
  base: string,
  method: string,
  path: string,
  body?: unknown,
  timeoutMs = 30_000,
): Promise<unknown> {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const payload = (await response.json()) as { value: unknown };
  if (!response.ok) {
    const error = payload.value as { error?: string; message?: string };
    throw new Error(`WebDriver ${method} ${path}: ${error.error ?? response.status} ${error.message ?? ''}`);
  }
  return payload.value;
}
