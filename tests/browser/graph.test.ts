// The graph view in the built page, on seeded browser-mode workspaces: what it shows, what a
// click and a drag do, what the physics panel saves, and how it looks in both themes.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Layout } from '../../ui/model/records';
import {
  nodeOnPage,
  probeScript,
  readProbe,
  readWorkspaceFile,
  seededThought,
  seedWorkspace,
  workspaceFiles,
} from './graphWorkspace';
import { launchBrowser, newAppContext, openApp, saveScreenshot } from './harness';

// Garden links to Seeds explicitly and to Taxes by a wiki link; Seeds and Taxes share no link.
const garden = seededThought(1, 'Garden', {
  links: [2],
  tags: ['home'],
  blocks: ['Tomatoes by the fence', 'See [[Taxes]]'],
});
const seeds = seededThought(2, 'Seeds', { tags: ['home'] });
const taxes = seededThought(3, 'Taxes', { blocks: ['File before April'] });
const pond = seededThought(4, 'Pond', { links: [1], tags: ['water'] });
const thoughts = [garden, seeds, taxes, pond];

interface Workspace {
  page: Page;
  errors: string[];
}

describe('graph view', () => {
  let browser: Browser;
  let context: BrowserContext;

  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterEach(async () => {
    await context?.close();
  });
  afterAll(async () => {
    await browser?.close();
  });

  async function open(layout: (layout: Layout) => void = () => {}, files = workspaceFiles(thoughts, layout)) {
    context = await newAppContext(browser);
    await seedWorkspace(context, files);
    const opened: Workspace = await openApp(context);
    await opened.page.getByTestId('graph-view').waitFor();
    return opened;
  }

  const counts = (page: Page) => page.getByTestId('graph-counts').textContent();

  async function layoutFile(page: Page): Promise<{ layout: Layout; history: Layout[] }> {
    return JSON.parse((await readWorkspaceFile(page, '.kavilo/layout.json')) ?? 'null');
  }

  /** Waits until the store is idle again (no save running): the sliders are enabled then. */
  async function settled(page: Page): Promise<void> {
    await page.waitForFunction(() => {
      const slider = document.querySelector<HTMLInputElement>('[data-testid="graph-physics-repulsion"]');
      return slider !== null && !slider.disabled;
    });
    // A save that just finished has written its files; give the storage a moment to settle.
    await page.waitForTimeout(150);
  }

  it('shows the counts of the filtered graph and its empty states', async () => {
    const { page, errors } = await open();
    expect(await counts(page)).toBe('4 thoughts · 3 connections');
    // Opening the view moves nothing.
    await page.waitForTimeout(300);
    expect(await readProbe(page, 'physicsFrames')).toBe(0);
    // A small graph starts zoomed out.
    expect(await readProbe(page, 'cameraRatio')).toBe(1.5);

    const view = page.getByTestId('graph-view');
    await view.getByRole('button', { name: 'Detailed' }).click();
    expect(await counts(page)).toBe('4 thoughts · 6 connections');
    await page.getByRole('checkbox', { name: 'Shared tags' }).check();
    // Garden and Seeds share "home" but are linked already: no extra edge.
    expect(await counts(page)).toBe('4 thoughts · 6 connections');
    await view.getByRole('button', { name: 'Thoughts' }).click();

    await page.getByLabel('Filter graph by tag').selectOption('home');
    expect(await counts(page)).toBe('2 thoughts · 1 connection');
    await page.getByLabel('Filter graph by tag').selectOption('');

    const search = page.getByLabel('Search graph');
    await search.fill('APRIL');
    expect(await counts(page)).toBe('1 thought · 0 connections');
    expect(await page.getByTestId('graph-index').locator('summary').textContent()).toBe('Thought index ·1');
    // Found only in a tag: no match.
    await search.fill('water');
    expect(await page.getByTestId('graph-empty').textContent()).toBe(
      'No matching thoughtsTry another search or tag.',
    );
    expect(await page.getByTestId('graph-canvas').count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it('says how to start when the workspace has no thoughts', async () => {
    const { page } = await open(undefined, workspaceFiles([]));
    expect(await page.getByTestId('graph-empty').textContent()).toBe(
      'Ideas grow through connection.Create thoughts and connect them with [[wiki links]].',
    );
  });

  it('highlights a hovered node and its neighbours and fades the rest, until the pointer leaves', async () => {
    const { page } = await open((layout) => {
      layout.appearance.theme = 'light';
    });
    const at = await nodeOnPage(page, seeds.id);
    await page.mouse.move(at.x, at.y);
    const colours = () => Promise.all(thoughts.map((t) => readProbe(page, 'nodeColor', t.id)));
    // Seeds blends fully into the accent; Garden, its neighbour, keeps its colour; the rest fade
    // 86 % of the way to the background.
    await expect
      .poll(colours, { timeout: 5_000, interval: 100 })
      .toEqual(['#527eb8', '#315f9b', '#dee6f1', '#dee6f1']);
    const canvas = (await page.getByTestId('graph-canvas').boundingBox())!;
    await page.mouse.move(canvas.x + 5, canvas.y + 5);
    await expect.poll(colours, { timeout: 5_000, interval: 100 }).toEqual(Array(4).fill('#527eb8'));
  });

  it('opens a clicked thought, but not one that was dragged', async () => {
    const { page, errors } = await open();
    const start = await nodeOnPage(page, seeds.id);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x + 40, start.y + 30, { steps: 8 });
    await page.mouse.move(start.x + 80, start.y + 60, { steps: 8 });
    await page.mouse.up();
    expect(await page.getByTestId('graph-view').isVisible()).toBe(true);
    const moved = await page.evaluate(probeScript.nodePosition, seeds.id);
    expect(Math.hypot(moved!.x - start.x, moved!.y - start.y)).toBeGreaterThan(20);
    // The physics ran in its worker, under the page's content security policy.
    expect(await page.getByTestId('graph-canvas').getAttribute('data-physics')).toBe('worker');

    // A press that moves less than 3 pixels is a click.
    const target = await nodeOnPage(page, taxes.id);
    await page.mouse.move(target.x, target.y);
    await page.mouse.down();
    await page.mouse.move(target.x + 1, target.y + 1);
    await page.mouse.up();
    await page.getByTestId('thought-view').waitFor();
    expect(await page.getByTestId('thought-view').textContent()).toContain('File before April');
    expect(errors).toEqual([]);
  });

  it('opens a block node dragged away and then clicked at its thought, scrolled to the block', async () => {
    // Long enough to scroll: without a block to show, the thought view would show its end.
    const paragraphs = Array.from(
      { length: 24 },
      (_, i) => `Paragraph ${i + 1}. ${'Many words here. '.repeat(12)}`,
    );
    const diary = seededThought(9, 'Diary', { blocks: paragraphs });
    const { page, errors } = await open(undefined, workspaceFiles([...thoughts, diary]));
    // Without motion the dropped node stays put, so the click finds it where it was left.
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.getByTestId('graph-view').getByRole('button', { name: 'Detailed' }).click();
    const block = diary.blocks[0]!;
    const key = `block:${diary.id}:${block.id}`;
    const start = await nodeOnPage(page, key);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x + 50, start.y + 70, { steps: 10 });
    await page.mouse.up();
    expect(await page.getByTestId('graph-view').isVisible()).toBe(true);

    const moved = await nodeOnPage(page, key);
    expect(Math.hypot(moved.x - start.x, moved.y - start.y)).toBeGreaterThan(20);
    await page.mouse.click(moved.x, moved.y);
    const target = page.locator(`#block-${block.id}`);
    await target.waitFor();
    await expect
      .poll(() => target.evaluate((el) => el.getBoundingClientRect().top), { timeout: 5_000 })
      .toBeGreaterThan(0);
    expect(await target.isVisible()).toBe(true);
    expect(await target.evaluate((el) => el.getBoundingClientRect().bottom < window.innerHeight)).toBe(true);
    expect(errors).toEqual([]);
  });

  it('with reduced motion puts a dragged node under the pointer and moves nothing else', async () => {
    const { page } = await open();
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const others = await Promise.all([garden, taxes, pond].map((t) => nodeOnPage(page, t.id)));
    const start = await nodeOnPage(page, seeds.id);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x - 60, start.y + 50, { steps: 6 });
    const during = await page.evaluate(probeScript.nodePosition, seeds.id);
    await page.mouse.up();
    await page.waitForTimeout(300);
    // The browser delivers the pointer at whole pixels.
    expect(Math.abs(during!.x - (start.x - 60))).toBeLessThan(1);
    expect(Math.abs(during!.y - (start.y + 50))).toBeLessThan(1);
    const after = await Promise.all([garden, taxes, pond].map((t) => nodeOnPage(page, t.id)));
    expect(after).toEqual(others);
  });

  it('saves a slider change once, with one history entry, and nothing for a reset at the defaults', async () => {
    const { page, errors } = await open();
    const before = await readWorkspaceFile(page, '.kavilo/layout.json');
    await page.getByTestId('graph-physics').locator('summary').click();

    await page.getByRole('button', { name: 'Reset physics' }).click();
    await settled(page);
    expect(await readWorkspaceFile(page, '.kavilo/layout.json')).toBe(before);

    // Drag the repulsion slider from the middle to a quarter of its track and let go.
    const box = (await page.getByTestId('graph-physics-repulsion').boundingBox())!;
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width / 2, y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.35, y, { steps: 5 });
    await page.mouse.move(box.x + box.width * 0.25, y, { steps: 5 });
    await page.mouse.up();
    await settled(page);
    // Leaving the slider saves only what changed since.
    await page.getByLabel('Search graph').focus();
    await settled(page);
    const saved = await layoutFile(page);
    const repulsion = saved.layout.graphPhysics?.repulsion ?? 100;
    expect(repulsion).toBeLessThan(70);
    expect(saved.layout.graphPhysics).toEqual({
      repulsion,
      attraction: 70,
      distance: 4,
      centering: 40,
      damping: 65,
    });
    expect(saved.history).toHaveLength(1);
    expect(await page.getByTestId('graph-physics').textContent()).toContain(`Repulsion${repulsion}%`);

    // Pressed and released again at the saved value: nothing new is saved.
    await page.mouse.click(box.x + box.width * 0.25, y);
    await settled(page);
    await page.getByLabel('Search graph').focus();
    await settled(page);
    expect((await layoutFile(page)).history).toHaveLength(1);
    expect(errors).toEqual([]);
  });

  it('recolours for a theme change without rebuilding, and is saved as a picture in both themes', async () => {
    const { page } = await open((layout) => {
      layout.appearance.theme = 'light';
    });
    await page.waitForTimeout(300);
    await saveScreenshot(page, 'graph-light');
    // Drag a node away (without motion, so it stays where it is dropped): a rebuilt graph would put
    // it back at the builder's place.
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const start = await nodeOnPage(page, pond.id);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x + 90, start.y - 70, { steps: 10 });
    await page.mouse.up();
    // Off the node, so it is no longer highlighted.
    const canvas = (await page.getByTestId('graph-canvas').boundingBox())!;
    await page.mouse.move(canvas.x + 5, canvas.y + 5);
    await page.waitForTimeout(300);
    const dragged = await page.evaluate(probeScript.nodePosition, pond.id);

    expect(await readProbe(page, 'nodeColor', pond.id)).toBe('#527eb8');
    expect(await readProbe(page, 'labelColor')).toBe('#263449');

    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
    await page.waitForTimeout(300);
    expect(await page.evaluate(probeScript.nodePosition, pond.id)).toEqual(dragged);
    expect(await readProbe(page, 'nodeColor', pond.id)).toBe('#8cafd9');
    expect(await readProbe(page, 'labelColor')).toBe('#e0e7f0');
    await saveScreenshot(page, 'graph-dark');
  });

  it('runs the physics on the page itself when no worker can start', async () => {
    context = await newAppContext(browser);
    await context.addInitScript(() => {
      window.Worker = class {
        constructor() {
          throw new DOMException('Refused to create a worker', 'SecurityError');
        }
      } as unknown as typeof Worker;
    });
    await seedWorkspace(context, workspaceFiles(thoughts));
    const { page, errors } = await openApp(context);
    await page.getByTestId('graph-view').waitFor();
    const start = await nodeOnPage(page, pond.id);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x - 50, start.y + 40, { steps: 8 });
    await page.mouse.move(start.x - 100, start.y + 80, { steps: 8 });
    await page.mouse.up();
    const moved = await page.evaluate(probeScript.nodePosition, pond.id);
    expect(Math.hypot(moved!.x - start.x, moved!.y - start.y)).toBeGreaterThan(20);
    expect(await page.getByTestId('graph-canvas').getAttribute('data-physics')).toBe('main');
    expect(errors).toEqual([]);
  });

  it('keeps every thought reachable from the index when WebGL is unavailable', async () => {
    context = await newAppContext(browser);
    await context.addInitScript(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (
        this: HTMLCanvasElement,
        kind: string,
        ...rest: unknown[]
      ) {
        if (kind.includes('webgl')) return null;
        return getContext.call(this, kind as '2d', ...(rest as []));
      } as typeof getContext;
    });
    await seedWorkspace(context, workspaceFiles(thoughts));
    const { page } = await openApp(context);
    await page.getByTestId('graph-view').waitFor();
    expect(await page.getByTestId('graph-error').textContent()).toBe(
      'WebGL is unavailable. You can still open every Thought from the list below.',
    );
    await page.getByTestId('graph-index').getByRole('button', { name: 'Pond' }).click();
    await page.getByTestId('thought-view').waitFor();
    expect(await page.getByTestId('thought-view').textContent()).toContain('Pond');
  });
});
