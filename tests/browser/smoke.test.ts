import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, newAppContext, openApp } from './harness';

describe('page in a browser', () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('starts in browser mode under the content security policy without errors', async () => {
    const context = await newAppContext(browser);
    const { page, errors } = await openApp(context);
    await page.getByTestId('app-frame').waitFor();
    // An inline script is refused by the policy, as in the desktop host.
    await expect(page.addScriptTag({ content: 'window.name = "inline ran"' })).rejects.toThrow();
    expect(await page.evaluate(() => window.name)).not.toBe('inline ran');
    expect(errors.filter((e) => !e.includes('Content Security Policy'))).toEqual([]);
    await context.close();
  });
});
