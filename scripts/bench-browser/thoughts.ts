// Responsiveness of the thought list and thought view on a large workspace, in headless Chromium.
//
//   npx tsx scripts/bench-browser/thoughts.ts [--thoughts=10000] [--blocks=200] [--runs=5]
//
// Builds the page into a temporary folder, seeds a browser-mode workspace of generated thoughts
// (three blocks each, wiki links and tags, plus one thought of many blocks), opens the app, and
// prints two figures: the time from a keystroke in the search box to the rendered result list,
// per query length, and the time from choosing the long thought to all its blocks on screen.
// Times run from the input event to the first animation frame that shows the result.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { build } from 'vite';
import { indentedJson } from '../../ui/model/persistence/jsonText';
import { defaultWorkspaceSettings, type Thought } from '../../ui/model/records';
import { searchThoughts } from '../../ui/model/search';
import { serializeThought } from '../../ui/model/thoughtFile';
import { appOrigin, launchBrowser, newAppContext } from '../../tests/browser/harness';

const repo = resolve(import.meta.dirname, '../..');
const args = process.argv.slice(2);
const option = (name: string, fallback: number) =>
  Number(args.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3) ?? fallback);
const thoughtCount = option('thoughts', 10_000);
const longBlocks = option('blocks', 200);
const runs = option('runs', 5);

const words = (
  'idea note plan garden river window coffee morning project design travel budget market letter ' +
  'music reading science method memory habit weekend family health energy writing review draft ' +
  'question answer problem pattern system signal story lesson focus'
).split(' ');

/** A small deterministic generator, so every run measures the same workspace. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function id(n: number): string {
  return `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;
}

function generate(): { thoughts: Thought[]; long: Thought } {
  const next = random(7);
  const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)]!;
  const sentence = (count: number) => Array.from({ length: count }, () => pick(words)).join(' ');
  const thoughts: Thought[] = [];
  const base = Date.parse('2025-01-01T00:00:00.000Z');
  for (let n = 1; n <= thoughtCount; n++) {
    const stamp = new Date(base + n * 60_000).toISOString();
    const blocks = Array.from({ length: 3 }, (_, i) => {
      const link = n > 1 && next() < 0.5 ? ` See [[Thought ${1 + Math.floor(next() * (n - 1))}]].` : '';
      return {
        id: id(1_000_000 + n * 10 + i),
        content: `${sentence(12)} **${pick(words)}** ${sentence(14)}.${link}`,
        createdAt: stamp,
        updatedAt: stamp,
      };
    });
    thoughts.push({
      id: id(n),
      title: `Thought ${n}`,
      createdAt: stamp,
      updatedAt: stamp,
      parentId: null,
      tags: next() < 0.3 ? [pick(words)] : [],
      links: n > 2 && next() < 0.2 ? [id(1 + Math.floor(next() * (n - 1)))] : [],
      blocks,
    });
  }
  const stamp = '2024-12-01T00:00:00.000Z';
  const shapes = [
    (i: number) => `Paragraph ${i}: ${sentence(30)} with [[Thought ${i + 1}]] and *emphasis*.`,
    (i: number) => `- item ${i} ${sentence(5)}\n- [ ] task ${sentence(4)}\n- [x] done ${sentence(3)}`,
    (i: number) => `| a | b |\n|---|---|\n| ${i} | ${sentence(4)} |`,
    (i: number) => `\`\`\`\ncode ${i} ${sentence(6)}\n\`\`\`\nand \`inline [[not a link]]\` text`,
  ];
  const long: Thought = {
    id: id(thoughtCount + 1),
    title: 'Long thought',
    createdAt: stamp,
    updatedAt: stamp,
    parentId: null,
    tags: ['long'],
    links: [],
    blocks: Array.from({ length: longBlocks }, (_, i) => ({
      id: id(9_000_000 + i),
      content: shapes[i % shapes.length]!(i),
      createdAt: stamp,
      updatedAt: stamp,
    })),
  };
  thoughts.push(long);
  return { thoughts, long };
}

async function seed(context: BrowserContext, files: [string, string][]): Promise<void> {
  const page = await context.newPage();
  await page.goto(`${appOrigin}/seed`);
  for (let start = 0; start < files.length; start += 1000) {
    await page.evaluate(
      async (entries) => {
        const top = await navigator.storage.getDirectory();
        const root = await top.getDirectoryHandle('KaviloWorkspace', { create: true });
        for (const [path, text] of entries) {
          const [folder = '', name = ''] = path.split('/');
          const handle = await root.getDirectoryHandle(folder, { create: true });
          const stream = await (await handle.getFileHandle(name, { create: true })).createWritable();
          await stream.write(text);
          await stream.close();
        }
      },
      files.slice(start, start + 1000),
    );
  }
  await page.close();
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

const format = (ms: number) => `${ms.toFixed(0).padStart(5)} ms`;

/** Presses one key in the search box and waits for the result list of `query`; the time it took. */
async function keystroke(page: Page, key: string, query: string): Promise<number> {
  await page.evaluate(`{
    const field = document.querySelector('[data-testid="thought-search"]');
    field.addEventListener('keydown', () => { window.benchStart = performance.now(); }, { once: true, capture: true });
  }`);
  await page.keyboard.press(key);
  const handle = await page.waitForFunction(
    `(() => {
      const list = document.querySelector('[data-testid="search-results"]');
      return list && list.getAttribute('data-query') === ${JSON.stringify(query)}
        ? performance.now() - window.benchStart : false;
    })()`,
    undefined,
    { polling: 'raf', timeout: 60_000 },
  );
  return (await handle.jsonValue()) as number;
}

async function clearSearch(page: Page): Promise<void> {
  await page.getByTestId('thought-search').fill('');
  await page.getByTestId('thought-list-empty').or(page.locator('.thought-group').first()).waitFor();
}

/** Clicks `target` and waits for the thought with every block on screen; the time from the click. */
async function openThought(page: Page, target: Locator, title: string, blocks: number): Promise<number> {
  // Attached is enough: a row far down a long list is scrolled to just before the click.
  await target.waitFor({ state: 'attached', timeout: 60_000 });
  await target.scrollIntoViewIfNeeded();
  await page.evaluate(
    `document.addEventListener('click', () => { window.benchStart = performance.now(); }, { once: true, capture: true })`,
  );
  await target.click();
  const handle = await page.waitForFunction(
    `(() => {
      const title = document.querySelector('[data-testid="thought-title"]');
      return title && title.textContent === ${JSON.stringify(title)} &&
        document.querySelectorAll('[data-testid="block-card"]').length === ${blocks}
        ? performance.now() - window.benchStart : false;
    })()`,
    undefined,
    { polling: 'raf', timeout: 60_000 },
  );
  return (await handle.jsonValue()) as number;
}

async function main(): Promise<void> {
  const { thoughts, long } = generate();
  const files: [string, string][] = thoughts.map((thought) => [
    `thoughts/${thought.id}.md`,
    serializeThought(thought),
  ]);
  const { builderMessages: _messages, ...settings } = defaultWorkspaceSettings();
  if (args.includes('--no-panel')) settings.layout.rightPanel.visible = false;
  files.push(['.kavilo/layout.json', indentedJson(settings)]);

  const dist = mkdtempSync(join(tmpdir(), 'kavilo-thoughts-bench-'));
  await build({
    configFile: join(repo, 'vite.config.ts'),
    logLevel: 'silent',
    build: { outDir: dist, emptyOutDir: true },
  });
  const browser = await launchBrowser();
  try {
    const context = await newAppContext(browser, { dist, bypassCsp: true });
    const seedStart = performance.now();
    await seed(context, files);
    console.log(
      `Seeded ${thoughts.length} thoughts in ${((performance.now() - seedStart) / 1000).toFixed(1)} s`,
    );

    const page = await context.newPage();
    const loadStart = performance.now();
    await page.goto(`${appOrigin}/index.html`);
    await page.getByTestId('thought-title').waitFor({ timeout: 120_000 });
    console.log(`App opened with the workspace in ${format(performance.now() - loadStart)}`);

    console.log('\nSearch: keystroke to rendered result list (median of runs, worst)');
    const queries = ['idea', 'thought 99', 'zq'];
    for (const query of queries) {
      const byLength: number[][] = Array.from({ length: query.length }, () => []);
      for (let run = 0; run < runs; run++) {
        await clearSearch(page);
        await page.getByTestId('thought-search').focus();
        for (let i = 0; i < query.length; i++) {
          byLength[i]!.push(
            await keystroke(page, query[i] === ' ' ? 'Space' : query[i]!, query.slice(0, i + 1)),
          );
        }
      }
      for (let i = 0; i < query.length; i++) {
        const typed = query.slice(0, i + 1);
        const matches = searchThoughts(thoughts, typed).length;
        const times = byLength[i]!;
        console.log(
          `  ${JSON.stringify(typed).padEnd(14)} ${String(matches).padStart(6)} results  ${format(median(times))}  worst ${format(Math.max(...times))}`,
        );
      }
    }

    const small = thoughts[thoughts.length - 2]!;
    // By attribute: role queries skip rows that the browser has not laid out yet (far down the list).
    const fromList = (title: string) =>
      page.locator(`[data-testid="thought-row"] .thought-row-title[title=${JSON.stringify(title)}]`);
    const fromSearch = async (title: string) => {
      await page.getByTestId('thought-search').fill(title);
      return page.getByTestId('search-result').filter({ hasText: title }).first();
    };
    for (const [how, target] of [
      ['its row in the thought list', async (title: string) => fromList(title)],
      ['a search result (which also brings back the whole list)', fromSearch],
    ] as const) {
      console.log(
        `\nOpening a thought of ${long.blocks.length} blocks from ${how}: click to all blocks rendered`,
      );
      const first: number[] = [];
      const again: number[] = [];
      for (let run = 0; run < runs; run++) {
        await clearSearch(page);
        await openThought(page, await target(small.title), small.title, small.blocks.length);
        await clearSearch(page);
        const time = await openThought(page, await target(long.title), long.title, long.blocks.length);
        (run === 0 ? first : again).push(time);
      }
      console.log(
        `  first ${format(first[0]!)}  again: median ${format(median(again))}  worst ${format(Math.max(...again))}`,
      );
    }
    await context.close();
  } finally {
    await browser.close();
    rmSync(dist, { recursive: true, force: true });
  }
}

await main();
