// The Kavilo Core panel in browser mode against the memory service stand-in: pairing, sending the
// selected thought, listing, reading, searching, deleting a copy and disconnecting, with the
// service's failures on the way. The workspace files stay exactly as they were throughout, and
// neither the session token nor the pairing code lands anywhere in the page's storage or logs.
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, newAppContext } from './harness';
import { MemoryPage, routeMemoryService, type RoutedMemoryService } from './memoryPage';
import { ShellPage } from './shellPage';
import { ThoughtsPage } from './thoughtsPage';

describe('Kavilo Core panel in browser mode', () => {
  let browser: Browser;
  let context: BrowserContext;
  let service: RoutedMemoryService;
  let shell: ShellPage;
  let core: MemoryPage;
  let filesBefore: Record<string, string>;
  const codes: string[] = [];
  const logged: string[] = [];

  const pairingCode = () => {
    const code = service.server.service.createPairingCode();
    codes.push(code);
    return code;
  };
  const thoughtFiles = async () =>
    Object.fromEntries(
      Object.entries(await shell.workspaceFiles()).filter(([path]) => path.startsWith('thoughts/')),
    );

  beforeAll(async () => {
    browser = await launchBrowser();
    context = await newAppContext(browser);
    service = await routeMemoryService(context);
    shell = await ShellPage.open(context);
    shell.page.on('console', (message) => logged.push(message.text()));
    const thoughts = new ThoughtsPage(shell);
    await shell.byId('new-thought').click();
    await thoughts.byId('thought-empty').waitFor();
    await thoughts.write('Packing list for Oslo');
    await thoughts.write('Boots, maps and a warm hat');
    await shell.byId('new-thought').click();
    await thoughts.byId('thought-empty').waitFor();
    await thoughts.write('Garden plans with tomatoes');
    await thoughts.openFromList('Packing list for Oslo');
    filesBefore = await thoughtFiles();
    await shell.openSettings();
    core = new MemoryPage(shell);
  });

  afterAll(async () => {
    await browser?.close();
    await service?.close();
  });

  it('sits between "AI connection" and the version line', async () => {
    const order = await shell
      .byId('settings-dialog')
      .locator('.settings-body > *')
      .evaluateAll((nodes) => nodes.map((node) => node.getAttribute('data-testid') ?? node.className));
    expect(order.slice(-4)).toEqual(['account-section', 'ai-connection', 'core-panel', 'version-line']);
    expect(await shell.byId('account-desktop-only').innerText()).toContain('desktop app');
  });

  it('tells when nothing answers at the Core address', async () => {
    service.reachable = false;
    await core.connect(pairingCode());
    await core.waitForStatus(
      'Core is unavailable. Check the service or SSH tunnel. Your local notes are safe.',
    );
    expect(await core.byId('core-code').inputValue()).toBe('');
    service.reachable = true;
  });

  it('refuses a service that reports another application', async () => {
    service.server.service.misbehave({ appId: 'kavilo.tasks', pathPrefix: '/v1/me', times: 1 });
    await core.connect(pairingCode());
    await core.waitForStatus('Core request failed.');
    expect(await core.byId('core-connected').count()).toBe(0);
    expect(service.server.requests.at(-1)).toEqual({ method: 'DELETE', path: '/v1/session' });
  });

  it('pairs and sends the selected thought, then updates the same copy', async () => {
    await core.connect(pairingCode());
    await core.waitForStatus('Connected. No notes were sent.');
    expect(await core.copies()).toEqual([]);
    const selected = core.byId('core-note');
    expect(await selected.locator('option:checked').innerText()).toBe('Packing list for Oslo');
    expect(await selected.locator('option').allInnerTexts()).toEqual([
      'Select a note',
      'Garden plans with tomatoes',
      'Packing list for Oslo',
    ]);

    await core.byId('core-remember').click();
    await core.waitForStatus('Snapshot saved in Core.');
    expect(await core.copies()).toEqual(['Packing list for Oslo v1']);
    await core.byId('core-remember').click();
    await core.waitForStatus('Snapshot saved in Core.');
    expect(await core.copies()).toEqual(['Packing list for Oslo v2']);
    expect(service.server.service.writes.map((write) => write.method)).toEqual(['POST', 'PATCH']);
    expect(service.server.service.records()[0]?.text).toBe(
      'Packing list for Oslo\n\nBoots, maps and a warm hat',
    );
  });

  it('keeps a write the service could not take and retries it once', async () => {
    await core.byId('core-note').selectOption({ label: 'Garden plans with tomatoes' });
    service.server.service.misbehave({ status: 500, times: 1, pathPrefix: '/v1/memories' });
    await core.byId('core-remember').click();
    await core.waitForStatus('Core rejected the request. Check limits and try again.');
    expect(await core.byId('core-remember').isDisabled()).toBe(true);
    await core.byId('core-retry').click();
    await core.waitForStatus('Request completed.');
    expect(await core.byId('core-retry').count()).toBe(0);
    expect(await core.copies()).toEqual(['Packing list for Oslo v2', 'Garden plans with tomatoes v1']);
    expect(service.server.service.writes).toHaveLength(3);
  });

  it('reads a copy and searches the copies without AI', async () => {
    await core.copy('Packing list for Oslo').getByTestId('core-read').click();
    await expect
      .poll(() => core.preview())
      .toBe('Packing list for Oslo\nPacking list for Oslo\n\nBoots, maps and a warm hat');

    await core.byId('core-search').fill('tomatoes');
    await core.byId('core-find').click();
    await core.waitForStatus('Context retrieved without AI.');
    expect(await core.preview()).toBe('Garden plans with tomatoes\nGarden plans with tomatoes');
    await core.byId('core-search').fill('volcano');
    await core.byId('core-find').click();
    await core.waitForStatus('Context retrieved without AI.');
    expect(await core.preview()).toBe('No matches.');
    await core.screenshot('core-panel-connected-en');
  });

  it('deletes only the Core copy after an inline confirmation', async () => {
    const garden = core.copy('Garden plans with tomatoes');
    await garden.getByTestId('core-delete').click();
    expect(await core.byId('core-confirm').innerText()).toContain(
      'Delete only this Core copy? The original note stays in Voriruza.',
    );
    await core.byId('core-cancel-delete').click();
    expect(await core.byId('core-confirm').count()).toBe(0);
    await garden.getByTestId('core-delete').click();
    await core.byId('core-confirm-delete').click();
    await core.waitForStatus('Copy deleted.');
    expect(await core.copies()).toEqual(['Packing list for Oslo v2']);
    expect(await core.preview()).toBe('');
  });

  it('speaks Russian and clears its status line when the language changes', async () => {
    await shell.byId('language-select').selectOption('ru');
    await expect.poll(() => core.status()).toBe('');
    expect(await core.byId('core-connected').innerText()).toBe('Подключено · отдельная коллекция Voriruza');
    expect(await core.byId('core-remember').innerText()).toBe('Запомнить / обновить копию');
    service.server.service.misbehave({ status: 403, times: 1 });
    await core.byId('core-refresh').click();
    await core.waitForStatus('Core отказал в доступе. Проверьте разрешения подключения.');
    await core.screenshot('core-panel-connected-ru');
    await shell.byId('language-select').selectOption('en');
    await expect.poll(() => core.status()).toBe('');
  });

  it('returns to pairing when the session expires, and disconnects keeping the copies', async () => {
    service.server.service.misbehave({ status: 401, times: 1 });
    await core.byId('core-refresh').click();
    await core.waitForStatus('Connection expired. Create a new pairing code.');
    expect(await core.byId('core-code').count()).toBe(1);

    await core.connect(pairingCode());
    await core.waitForStatus('Connected. No notes were sent.');
    expect(await core.copies()).toEqual(['Packing list for Oslo v2']);
    // A new connection knows no copies: the next snapshot is a new copy.
    await core.byId('core-remember').click();
    await core.waitForStatus('Snapshot saved in Core.');
    expect(await core.copies()).toEqual(['Packing list for Oslo v2', 'Packing list for Oslo v1']);

    await core.byId('core-disconnect').click();
    await core.waitForStatus('Disconnected. Core copies retained.');
    expect(await core.byId('core-connected').count()).toBe(0);
    expect(service.server.service.records()).toHaveLength(2);
    await core.screenshot('core-panel-pairing-en');
    await shell.byId('language-select').selectOption('ru');
    await expect.poll(() => core.byId('core-connect').innerText()).toBe('Подключить Core');
    await core.screenshot('core-panel-pairing-ru');
    await shell.byId('language-select').selectOption('en');
    await shell.settled();
  });

  it('left every thought file as it was, and kept no token or code anywhere', async () => {
    expect(await thoughtFiles()).toEqual(filesBefore);
    const stored = await shell.page.evaluate(async () => {
      const storages = [localStorage, sessionStorage].map((storage) =>
        Object.keys(storage).map((key) => `${key}=${storage.getItem(key) ?? ''}`),
      );
      const databases = (await indexedDB.databases()).map((database) => database.name ?? '');
      return JSON.stringify({ storages, databases, cookie: document.cookie });
    });
    const files = JSON.stringify(await shell.workspaceFiles());
    const secrets = [...service.tokens, ...codes];
    expect(secrets.length).toBeGreaterThan(0);
    for (const secret of secrets) {
      expect(stored).not.toContain(secret);
      expect(files).not.toContain(secret);
      expect(logged.join('\n')).not.toContain(secret);
    }
    expect(await shell.page.evaluate(() => document.body.innerHTML)).not.toMatch(
      new RegExp(secrets.map((secret) => secret.replace(/[-_]/g, '\\$&')).join('|')),
    );
  });
});
