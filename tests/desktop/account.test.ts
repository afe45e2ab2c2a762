// Linking the real desktop app to an account through a stand-in account service: the code shown in
// Settings, the confirmation page handed to the system's browser, the approval, the counters, and
// unlinking. The "system browser" is a handler registered for http(s) addresses in a private XDG
// configuration that only writes down what it was asked to open.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { AccountService } from './accountService';
import { DesktopApp } from './webdriver';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** A desktop handler for web addresses that appends each address it gets to `opened`. */
function fakeBrowser(home: string): { env: Record<string, string>; opened: () => string[] } {
  const opened = join(home, 'opened.txt');
  const script = join(home, 'open-address.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(script, 0o755);
  const applications = join(home, 'data', 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, 'kavilo-test-browser.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Test browser',
      `Exec=${script} %u`,
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;',
      'NoDisplay=true',
      '',
    ].join('\n'),
  );
  const config = join(home, 'config');
  mkdirSync(config, { recursive: true });
  writeFileSync(
    join(config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=kavilo-test-browser.desktop\nx-scheme-handler/https=kavilo-test-browser.desktop\n',
  );
  return {
    env: { XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: config },
    opened: () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
  };
}

describe('account section in the desktop app', () => {
  let home: string;
  let workspace: string;
  let service: AccountService;
  let browser: ReturnType<typeof fakeBrowser>;
  let app: DesktopApp;

  const accessFile = () => join(workspace, '.kavilo', 'ai-access.json');

  async function waitFor<T>(read: () => T | Promise<T>, accept: (value: T) => boolean, timeoutMs = 20_000) {
    const deadline = Date.now() + timeoutMs;
    let last: T | undefined;
    while (Date.now() < deadline) {
      last = await read();
      if (accept(last)) return last;
      await sleep(100);
    }
    throw new Error(`Timed out; last value ${JSON.stringify(last)}`);
  }

  const shown = (testId: string) =>
    app.execute<boolean>(`return document.querySelector('[data-testid="${testId}"]') !== null;`);

  async function showAccountSection(): Promise<void> {
    await app.execute(
      `document.querySelector('[data-testid="account-section"]').scrollIntoView({ block: 'center' });`,
    );
    await sleep(200);
  }

  /** Picks the interface language in the settings dialog's selector, as a person would. */
  async function chooseLanguage(language: 'en' | 'ru'): Promise<void> {
    await app.execute(
      `const select = document.querySelector('[data-testid="language-select"]');
       select.value = arguments[0];
       select.dispatchEvent(new Event('change', { bubbles: true }));`,
      language,
    );
    await waitFor(
      () => app.execute<string>('return document.documentElement.lang;'),
      (lang) => lang === language,
    );
  }

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), 'kavilo-account-'));
    workspace = join(home, 'ws');
    service = await AccountService.start({ interval: 1 });
    browser = fakeBrowser(home);
    app = await DesktopApp.start({
      workspace,
      env: { ...browser.env, KAVILO_SERVICE_URL: service.origin },
    });
    await app.waitForText('[data-testid="welcome"]', (text) => text.length > 0);
    await app.click('[data-testid="create-first-thought"]');
    await app.click('[data-testid="topbar-settings"]');
  });

  afterAll(async () => {
    await app?.stop();
    await service?.close();
    rmSync(home, { recursive: true, force: true });
  });

  it('shows the not-linked view without asking the service', async () => {
    await app.waitForText('[data-testid="account-link"]', (text) => text === 'Link account');
    expect(await app.text('[data-testid="account-not-linked"]')).toContain(
      'Create an account on the website, then link this app. You confirm the link in your browser.',
    );
    // No access code is stored, so the host answers "not linked" by itself.
    expect(service.requests).toEqual([]);
    await showAccountSection();
    await app.screenshot('account-not-linked-en');
  });

  it('shows the code, opens the confirmation page and links once it is approved', async () => {
    await app.click('[data-testid="account-link"]');
    const code = await app.waitForText('[data-testid="account-code"]', (text) =>
      /^[A-Z0-9]{4}-[A-Z0-9]{4}$/.test(text),
    );
    expect(await app.text('[data-testid="account-pairing"]')).toContain('Confirm this code on the website:');
    const confirmation = `${service.accountPage}?link=${code}`;
    await waitFor(browser.opened, (opened) => opened.includes(confirmation));
    await showAccountSection();
    await app.screenshot('account-code-shown-en');
    await chooseLanguage('ru');
    expect(await app.text('[data-testid="account-pairing"]')).toContain('Подтвердите этот код на сайте:');
    await showAccountSection();
    await app.screenshot('account-code-shown-ru');
    await chooseLanguage('en');

    await app.click('[data-testid="account-open-confirmation"]');
    await waitFor(
      browser.opened,
      (opened) => opened.filter((address) => address === confirmation).length === 2,
    );

    service.approve(code);
    await app.waitForText('[data-testid="account-counters"]', (text) => text === 'AI calls today: 3 / 50');
    expect(await app.text('[data-testid="account-email"]')).toBe('ada@example.com');
    expect(await app.text('[data-testid="account-linked"]')).toContain(
      'Daily counters reset at 03:00 Moscow time.',
    );

    const stored = JSON.parse(readFileSync(accessFile(), 'utf8')) as { code: string };
    expect(service.tokens.has(stored.code)).toBe(true);
    // The device token stays with the host: the page never sees it.
    expect(await app.execute<string>('return document.documentElement.outerHTML;')).not.toContain(
      stored.code,
    );
    const polls = service.requests.filter((request) => request.path.endsWith('/poll'));
    expect(polls.length).toBeGreaterThan(0);
    expect(polls.every((request) => request.authorization === undefined)).toBe(true);
    await showAccountSection();
    await app.screenshot('account-linked-en');
  });

  it('opens the account page and refreshes the status in Russian', async () => {
    await app.click('[data-testid="account-open"]');
    await waitFor(browser.opened, (opened) => opened.includes(service.accountPage));

    await chooseLanguage('ru');
    await app.click('[data-testid="account-refresh"]');
    await app.waitForText(
      '[data-testid="account-counters"]',
      (text) => text === 'Обращения к ИИ сегодня: 3 / 50',
    );
    expect(await app.text('[data-testid="account-unlink"]')).toBe('Отвязать аккаунт');
    await showAccountSection();
    await app.screenshot('account-linked-ru');
    await chooseLanguage('en');
  });

  it('unlinks: the service is told and the stored access is gone', async () => {
    const token = (JSON.parse(readFileSync(accessFile(), 'utf8')) as { code: string }).code;
    await app.click('[data-testid="account-unlink"]');
    await app.waitForText('[data-testid="account-link"]', (text) => text === 'Link account');
    expect(existsSync(accessFile())).toBe(false);
    expect(service.tokens.has(token)).toBe(false);
    const unlink = service.requests.find((request) => request.path.endsWith('/unlink'));
    expect(unlink).toMatchObject({ method: 'POST', body: '{}', authorization: `Bearer ${token}` });
    expect(await shown('account-linked')).toBe(false);
    await chooseLanguage('ru');
    await app.waitForText('[data-testid="account-link"]', (text) => text === 'Привязать аккаунт');
    await showAccountSection();
    await app.screenshot('account-not-linked-ru');
    await chooseLanguage('en');
  });
});
