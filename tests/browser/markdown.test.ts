// Block Markdown against hostile and unlucky content in the built page: shapes that once crashed
// or froze the whole interface are shown as plain text while the rest of the thought renders,
// footnote links move within their own block, and a page served without any header still refuses
// to load a note's remote image.
import type { Browser, BrowserContext, Locator } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { ShellPage } from './shellPage';
import { ThoughtsPage } from './thoughtsPage';

describe('block Markdown in browser mode', () => {
  let browser: Browser;
  let context: BrowserContext;
  let shell: ShellPage;
  let app: ThoughtsPage;

  beforeAll(async () => {
    browser = await launchBrowser();
    // No header: only the page's own policy stands between a note and the network.
    context = await newAppContext(browser, { policyHeader: false });
    shell = await ShellPage.open(context);
    app = new ThoughtsPage(shell);
    await shell.byId('new-thought').click();
    await app.byId('thought-empty').waitFor();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('shows blocks it cannot format as plain text and keeps the rest of the thought working', async () => {
    const hostile = [
      `${'>'.repeat(3_000)} deep`,
      '*a'.repeat(20_000),
      '[['.repeat(40_000),
      Array.from({ length: 200 }, (_, i) => `${'  '.repeat(i)}- level ${i}`).join('\n'),
    ];
    await app.write('An ordinary **bold** block');
    for (const text of hostile) await app.write(text);
    await app.write('And one more *after* them');

    expect(await shell.byId('crash-screen').count()).toBe(0);
    expect(await app.blocks().count()).toBe(6);
    const plain = app.blocks().locator('[data-testid="block-plain"]');
    expect(await plain.count()).toBe(4);
    expect(await plain.first().locator('.block-plain-notice').textContent()).toBe(
      'Shown as plain text: this block could not be formatted.',
    );
    expect(await plain.nth(1).locator('.block-plain-text').textContent()).toBe(hostile[1]);
    expect(await app.block(0).locator('strong').textContent()).toBe('bold');
    expect(await app.block(5).locator('em').textContent()).toBe('after');
    expect(shell.errors).toEqual([]);
    await saveScreenshot(app.page, 'markdown-plain-blocks');
  });

  it('follows a footnote within its own block, without leaving the page', async () => {
    const inView = async (target: Locator) =>
      app.page.waitForFunction(
        (element) => {
          const box = element!.getBoundingClientRect();
          return box.top >= 0 && box.bottom <= window.innerHeight;
        },
        await target.elementHandle(),
      );
    // Each reference is a screen and more away from its note, and both blocks use the same ids.
    const filler = '\n\nfiller'.repeat(40);
    await app.write(`First, see this[^1]${filler}\n\n[^1]: The first block's note`);
    await app.write(`Second, and this[^1]${filler}\n\n[^1]: The second block's note`);
    const address = app.page.url();
    const second = app.block(7);
    const note = second.locator('li[id="user-content-fn-1"]');
    // The new block is shown to its end, although the cards before it were laid out only on the way.
    await inView(note);

    const reference = second.locator('[data-footnote-ref]');
    await reference.click();
    await inView(note);
    expect(await note.textContent()).toContain("The second block's note");
    expect(app.page.url()).toBe(address);
    expect(context.pages()).toHaveLength(1);

    await note.locator('[data-footnote-backref]').click();
    await inView(reference);
    expect(app.page.url()).toBe(address);
  });

  it('refuses a remote image in a note by the page’s own policy', async () => {
    // The browser announces even a refused request; only one that reaches the network is routed.
    const remote: string[] = [];
    await context.route('https://tracker.example/**', async (route) => {
      remote.push(route.request().url());
      await route.abort();
    });
    const violation = app.page.evaluate(
      () =>
        new Promise<string>((resolve) =>
          document.addEventListener('securitypolicyviolation', (event) => resolve(event.blockedURI), {
            once: true,
          }),
        ),
    );
    await app.write('![pixel](https://tracker.example/pixel.gif)');
    expect(await violation).toBe('https://tracker.example/pixel.gif');
    expect(remote).toEqual([]);
  });
});
