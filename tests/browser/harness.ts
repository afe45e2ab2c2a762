// Runs the built page (dist/) in Debian's headless Chromium, served through Playwright's request
// routing from an http://localhost origin (a secure context, so origin-private storage works) with
// the same content security policy the desktop host sends.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { extname, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

export const distDir = resolve(import.meta.dirname, '../../dist');
export const artifactsDir = resolve(import.meta.dirname, '../../artifacts');
export const appOrigin = 'http://localhost:4399';

const contentSecurityPolicy =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' asset: data: blob:; media-src 'self' data: blob:; " +
  "connect-src ipc: http://ipc.localhost http://127.0.0.1:4317; object-src 'none'; base-uri 'self'; " +
  "frame-src 'none'";

const contentTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
};

/** Chromium with the flags this machine needs; `extraArgs` for experiments (e.g. compositing). */
export async function launchBrowser(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu-sandbox',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      ...extraArgs,
    ],
  });
}

export interface PageOptions {
  /** A page built elsewhere (benchmarks build their own); the repository's dist/ by default. */
  dist?: string;
  viewport?: { width: number; height: number };
  /** Benchmarks poll the page with evaluated strings, which the policy would refuse. */
  bypassCsp?: boolean;
  /**
   * Whether the answers carry the policy as a header, as the desktop host sends it (the default);
   * without it the page is served as a plain static server would, with only its own policy.
   */
  policyHeader?: boolean;
  colorScheme?: 'light' | 'dark';
  locale?: string;
}

/**
 * A fresh browser context (empty storage) with the app routed in. Pass an existing context to
 * reopen the app with the same storage, as a reload would.
 */
export async function newAppContext(browser: Browser, options: PageOptions = {}): Promise<BrowserContext> {
  const dist = options.dist ?? distDir;
  if (!existsSync(resolve(dist, 'index.html'))) {
    throw new Error(`The page is not built in ${dist}: run \`npx vite build\` first.`);
  }
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1380, height: 900 },
    colorScheme: options.colorScheme ?? 'light',
    locale: options.locale ?? 'en-US',
    acceptDownloads: true,
    bypassCSP: options.bypassCsp ?? false,
  });
  await context.route(`${appOrigin}/**`, async (route) => {
    const url = new URL(route.request().url());
    const path = url.pathname === '/' ? '/index.html' : url.pathname;
    const file = resolve(dist, `.${decodeURIComponent(path)}`);
    if (!file.startsWith(dist) || !existsSync(file)) {
      await route.fulfill({ status: 404, body: 'Not found' });
      return;
    }
    await route.fulfill({
      status: 200,
      body: readFileSync(file),
      headers: {
        'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
        ...(options.policyHeader === false ? {} : { 'Content-Security-Policy': contentSecurityPolicy }),
      },
    });
  });
  // Anything else (the outside world) is refused: the tests never leave the machine.
  await context.route(
    (url) =>
      !url.href.startsWith(appOrigin) && !url.protocol.startsWith('data') && !url.protocol.startsWith('blob'),
    (route) => route.abort(),
  );
  return context;
}

/** Opens the app in `context` and collects page errors, so a test can assert there were none. */
export async function openApp(context: BrowserContext): Promise<{ page: Page; errors: string[] }> {
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.goto(`${appOrigin}/index.html`);
  return { page, errors };
}

/** Saves a screenshot under artifacts/ for people to look at. */
export async function saveScreenshot(page: Page, name: string): Promise<string> {
  mkdirSync(artifactsDir, { recursive: true });
  const file = resolve(artifactsDir, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}
