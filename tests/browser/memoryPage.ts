// Page object for the Kavilo Core panel of the settings dialog, and the routing that puts a
// memory service stand-in behind the page's fixed Core address. The stand-in listens on a free
// port, so a test never meets (or disturbs) a service someone runs on the real one.
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { startMemoryServer, type RunningMemoryServer } from '../../scripts/memory-service/httpServer';
import { appOrigin, artifactsDir } from './harness';
import type { ShellPage } from './shellPage';

const CORE_ORIGIN = 'http://127.0.0.1:4317';

export interface RoutedMemoryService {
  server: RunningMemoryServer;
  /** Session tokens the service handed out, seen on their way to the page. */
  tokens: string[];
  /** While false the Core address does not answer at all, as when nothing listens there. */
  reachable: boolean;
  close(): Promise<void>;
}

/**
 * Starts a stand-in on a free port and forwards the page's Core requests to it. Requests keep
 * their method, headers (Origin and Authorization included) and body; redirects are not followed.
 */
export async function routeMemoryService(context: BrowserContext): Promise<RoutedMemoryService> {
  const server = await startMemoryServer({ port: 0, allowedOrigins: [appOrigin] });
  const routed: RoutedMemoryService = {
    server,
    tokens: [],
    reachable: true,
    close: () => server.close(),
  };
  await context.route(`${CORE_ORIGIN}/**`, async (route) => {
    if (!routed.reachable) {
      await route.abort('connectionrefused');
      return;
    }
    const target = route.request().url().replace(CORE_ORIGIN, server.origin);
    const response = await route.fetch({ url: target, maxRedirects: 0 });
    if (new URL(target).pathname === '/v1/sessions/exchange' && response.ok()) {
      routed.tokens.push(((await response.json()) as { token: string }).token);
    }
    await route.fulfill({ response });
  });
  return routed;
}

export class MemoryPage {
  constructor(readonly shell: ShellPage) {}

  get page(): Page {
    return this.shell.page;
  }

  byId(id: string): Locator {
    return this.shell.byId(id);
  }

  get panel(): Locator {
    return this.byId('core-panel');
  }

  status(): Promise<string> {
    return this.byId('core-status').innerText();
  }

  /** Waits until the panel's status line says `text` (nothing runs any more). */
  async waitForStatus(text: string): Promise<void> {
    await this.page.waitForFunction(
      (expected) => document.querySelector('[data-testid="core-status"]')?.textContent === expected,
      text,
    );
  }

  async connect(code: string): Promise<void> {
    await this.byId('core-code').fill(code);
    await this.byId('core-connect').click();
  }

  /** Title and revision of every copy listed, as "Title v2". */
  copies(): Promise<string[]> {
    return this.byId('core-copy').evaluateAll((rows) =>
      rows.map((row) =>
        [...row.querySelectorAll('.core-copy-head > span')].map((span) => span.textContent ?? '').join(' '),
      ),
    );
  }

  copy(title: string): Locator {
    return this.byId('core-copy').filter({ has: this.page.getByText(title, { exact: true }) });
  }

  preview(): Promise<string> {
    return this.byId('core-preview').evaluate((element) => element.textContent ?? '');
  }

  /** A picture of the whole panel under artifacts/. */
  async screenshot(name: string): Promise<void> {
    mkdirSync(artifactsDir, { recursive: true });
    await this.panel.scrollIntoViewIfNeeded();
    await this.panel.screenshot({ path: resolve(artifactsDir, `${name}.png`) });
  }
}
