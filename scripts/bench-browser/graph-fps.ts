// Frame rate of the graph view while a node is dragged, in headless Chromium (software WebGL).
//
//   npx tsx scripts/bench-browser/graph-fps.ts [node counts…] [--seconds=4] [--viewport=1280x800]
//
// Builds the page into a temporary folder, seeds a browser-mode workspace of linked thoughts for
// each count (2,000 and 5,000 by default), opens the graph, drags the first thought in circles
// and prints the display frames per second with the frame-time spread, how far the physics kept
// up with real time (its sub-steps run against the 120 per second of real-time motion), and the
// main-thread milliseconds per frame spent on physics and on the renderer's draw calls.
//
// Each count runs twice: with the browser tests' recipe, where SwiftShader also composites the
// page (every frame blends all of the renderer's full-size layers in software GL, which dominates
// on a small machine), and with software compositing, which leaves WebGL on SwiftShader but
// composites the way a GPU would cost little. Neither is a GPU; the main-thread figures are what
// the page itself asks of a frame anywhere.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Browser, BrowserContext } from 'playwright-core';
import { build } from 'vite';
import {
  linkedThoughts,
  nodeOnPage,
  readProbe,
  seedWorkspace,
  workspaceFiles,
} from '../../tests/browser/graphWorkspace';
import { appOrigin, launchBrowser, newAppContext } from '../../tests/browser/harness';

const repo = resolve(import.meta.dirname, '../..');
const args = process.argv.slice(2);
const seconds = Number(args.find((a) => a.startsWith('--seconds='))?.slice(10) ?? 4);
const [viewWidth, viewHeight] = (args.find((a) => a.startsWith('--viewport='))?.slice(11) ?? '1280x800')
  .split('x')
  .map(Number) as [number, number];
const counts = args.filter((a) => /^\d+$/.test(a)).map(Number);
if (counts.length === 0) counts.push(2000, 5000);

async function buildPage(): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), 'kavilo-graph-fps-'));
  await build({
    configFile: join(repo, 'vite.config.ts'),
    logLevel: 'silent',
    build: { outDir, emptyOutDir: true },
  });
  return outDir;
}

function appContext(browser: Browser, dist: string): Promise<BrowserContext> {
  return newAppContext(browser, {
    dist,
    bypassCsp: true,
    viewport: { width: viewWidth, height: viewHeight },
  });
}

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] ?? NaN;
}

async function measure(browser: Browser, dist: string, count: number, compositing: string) {
  const context = await appContext(browser, dist);
  const thoughts = linkedThoughts(count);
  const seedStart = performance.now();
  await seedWorkspace(context, workspaceFiles(thoughts));
  const seeded = performance.now() - seedStart;
  const page = await context.newPage();
  const openStart = performance.now();
  await page.goto(`${appOrigin}/index.html`);
  const first = thoughts[0]!.id;
  const start = await nodeOnPage(page, first);
  const opened = performance.now() - openStart;

  // A script text: tsx would wrap a named function in a helper the page does not have.
  await page.evaluate(`{
    const times = (window.graphFrameTimes = []);
    const tick = (time) => {
      times.push(time);
      if (times.length < 100000) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }`);
  const figures = async () => ({
    subSteps: (await readProbe(page, 'subSteps')) as number,
    physicsFrames: (await readProbe(page, 'physicsFrames')) as number,
    physicsMs: (await readProbe(page, 'physicsMs')) as number,
    renders: (await readProbe(page, 'renders')) as number,
    renderMs: (await readProbe(page, 'renderMs')) as number,
    subStepMs: (await readProbe(page, 'subStepMs')) as number,
  });
  const before = await figures();
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  const began = performance.now();
  let moves = 0;
  while (performance.now() - began < seconds * 1000) {
    const angle = ((performance.now() - began) / 1000) * Math.PI;
    await page.mouse.move(start.x + Math.cos(angle) * 120 - 120, start.y + Math.sin(angle) * 90);
    moves++;
  }
  await page.mouse.up();
  const wall = (performance.now() - began) / 1000;
  const after = await figures();
  const subSteps = after.subSteps - before.subSteps;
  const physicsFrames = after.physicsFrames - before.physicsFrames;
  const renders = after.renders - before.renders;
  const physicsMs = (after.physicsMs - before.physicsMs) / Math.max(1, physicsFrames);
  const drawMs = (after.renderMs - before.renderMs) / Math.max(1, renders);
  const times = await page.evaluate(
    () => (window as unknown as { graphFrameTimes: number[] }).graphFrameTimes,
  );
  await context.close();

  const inWindow = times.slice(2);
  const gaps = inWindow.slice(1).map((t, i) => t - inWindow[i]!);
  const sorted = [...gaps].sort((a, b) => a - b);
  const span = (inWindow.at(-1)! - inWindow[0]!) / 1000;
  return {
    compositing,
    nodes: count,
    edges: thoughts.reduce((sum, t) => sum + t.links.length, 0),
    seedSeconds: +(seeded / 1000).toFixed(1),
    openSeconds: +(opened / 1000).toFixed(1),
    fps: +(gaps.length / span).toFixed(1),
    frameMsMedian: +percentile(sorted, 0.5).toFixed(1),
    frameMsP95: +percentile(sorted, 0.95).toFixed(1),
    frameMsMax: +(sorted.at(-1) ?? NaN).toFixed(1),
    pointerMovesPerSecond: +(moves / wall).toFixed(1),
    physicsRealTime: +(subSteps / 120 / wall).toFixed(2),
    subStepMs: +after.subStepMs.toFixed(1),
    physicsMsPerFrame: +physicsMs.toFixed(1),
    drawMsPerFrame: +drawMs.toFixed(1),
    // The rate the page's own work would allow if rasterising cost nothing, as on a GPU.
    mainThreadFps: +(1000 / (physicsMs + drawMs)).toFixed(0),
  };
}

function launch(softwareCompositing: boolean): Promise<Browser> {
  return launchBrowser(softwareCompositing ? ['--disable-gpu-compositing'] : []);
}

const dist = await buildPage();
try {
  const rows = [];
  for (const software of [false, true]) {
    const browser = await launch(software);
    try {
      for (const count of counts)
        rows.push(await measure(browser, dist, count, software ? 'software' : 'SwiftShader'));
    } finally {
      await browser.close();
    }
  }
  console.log(
    `graph view ${viewWidth}x${viewHeight}, dragging a node for ${seconds} s (headless Chromium, WebGL on SwiftShader)`,
  );
  console.table(rows);
} finally {
  rmSync(dist, { recursive: true, force: true });
}
