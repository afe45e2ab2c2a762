// axe-core over the app's screens in light and dark, English and Russian: the welcome screen,
// the thought view with its right panel, the settings dialog, the graph and the AI builder. The bar
// is zero serious or critical violations. Each screen is also kept as a screenshot in artifacts/.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Layout } from '../../ui/model/records';
import { seededThought, seedWorkspace, workspaceFiles } from './graphWorkspace';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { ShellPage } from './shellPage';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

interface Violation {
  id: string;
  impact: string | null;
  help: string;
  targets: string[];
}

/** Runs axe-core on the page as it is now; the serious and critical violations, with their elements. */
async function seriousViolations(page: Page): Promise<Violation[]> {
  // Evaluated through the debugging protocol, which the page's content security policy does not cover.
  await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run(context: Document, options: object): Promise<unknown> } })
      .axe;
    const result = (await axe.run(document, { resultTypes: ['violations'] })) as {
      violations: { id: string; impact: string | null; help: string; nodes: { target: unknown[] }[] }[];
    };
    return result.violations.map((violation) => ({
      id: violation.id,
      impact: violation.impact,
      help: violation.help,
      targets: violation.nodes.slice(0, 5).map((node) => JSON.stringify(node.target)),
    }));
  });
  return violations.filter((violation) => violation.impact === 'serious' || violation.impact === 'critical');
}

const thoughts = [
  seededThought(1, 'Morning pages', {
    tags: ['habit', 'writing'],
    links: [2],
    blocks: [
      'Three pages before coffee. See [[Reading list]] and [[Someday]].',
      '- [ ] buy paper\n- [x] sharpen pencils\n\n> A quote worth keeping.',
      'A link to https://example.org and `inline code`.',
    ],
    updatedAt: '2025-03-02T10:00:00.000Z',
  }),
  seededThought(2, 'Reading list', { blocks: ['Books for the winter, linked from [[Morning pages]].'] }),
  seededThought(3, 'Garden plan', { tags: ['garden'], blocks: ['Tomatoes by the south wall.'] }),
];

type Combination = { theme: 'light' | 'dark'; language: 'en' | 'ru' };
const combinations: Combination[] = [
  { theme: 'light', language: 'en' },
  { theme: 'dark', language: 'en' },
  { theme: 'light', language: 'ru' },
  { theme: 'dark', language: 'ru' },
];

function files(combination: Combination, seeded: typeof thoughts): Record<string, string> {
  const seededFiles = workspaceFiles(seeded, (layout: Layout) => {
    layout.mainView = 'thoughts';
    layout.appearance.theme = combination.theme;
  });
  const settings = JSON.parse(seededFiles['.kavilo/layout.json'] ?? '{}') as { language: string };
  settings.language = combination.language;
  seededFiles['.kavilo/layout.json'] = JSON.stringify(settings, null, 2) + '\n';
  return seededFiles;
}

describe('accessibility (axe-core)', () => {
  let browser: Browser;

  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  describe.each(combinations)('$theme, $language', (combination) => {
    const name = `a11y-${combination.theme}-${combination.language}`;

    it('has no serious violations on the welcome screen', async () => {
      const context = await newAppContext(browser);
      await seedWorkspace(context, files(combination, []));
      const shell = await ShellPage.open(context);
      await shell.byId('welcome').waitFor();
      await saveScreenshot(shell.page, `${name}-welcome`);
      expect(await seriousViolations(shell.page)).toEqual([]);
      expect(shell.errors).toEqual([]);
      await context.close();
    });

    it('has no serious violations on the thought view, settings, graph and builder', async () => {
      const context = await newAppContext(browser);
      await seedWorkspace(context, files(combination, thoughts));
      const shell = await ShellPage.open(context);
      const { page } = shell;

      await shell.byId('thought-view').waitFor();
      await shell.byId('right-panel').waitFor();
      await saveScreenshot(page, `${name}-thought`);
      expect(await seriousViolations(page), 'thought view').toEqual([]);

      await shell.openSettings();
      await saveScreenshot(page, `${name}-settings`);
      expect(await seriousViolations(page), 'settings').toEqual([]);
      await shell.closeSettings();

      await shell.tab('graph').click();
      await shell.byId('graph-canvas').waitFor();
      await saveScreenshot(page, `${name}-graph`);
      expect(await seriousViolations(page), 'graph').toEqual([]);

      await shell.tab('builder').click();
      await shell.byId('view-builder').waitFor();
      expect(await seriousViolations(page), 'builder').toEqual([]);

      expect(shell.errors).toEqual([]);
      await context.close();
    });
  });
});
