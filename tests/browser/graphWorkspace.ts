// Seeded workspaces for the graph view in browser mode, where the app keeps its workspace in the
// origin-private storage folder "KaviloWorkspace": thoughts are written there as thought files
// before the app is opened, and the files can be read back to see what a save wrote.
import type { BrowserContext, Page } from 'playwright-core';
import { indentedJson } from '../../ui/model/persistence/jsonText';
import { defaultWorkspaceSettings, type Layout, type Thought } from '../../ui/model/records';
import { serializeThought } from '../../ui/model/thoughtFile';
import { appOrigin } from './harness';

const stamp = '2025-03-01T10:00:00.000Z';

/** A deterministic id, so a seeded workspace is the same on every run. */
export function seededId(n: number): string {
  return `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;
}

export function seededThought(
  n: number,
  title: string,
  options: { links?: number[]; tags?: string[]; blocks?: string[]; updatedAt?: string } = {},
): Thought {
  return {
    id: seededId(n),
    title,
    createdAt: stamp,
    updatedAt: options.updatedAt ?? stamp,
    parentId: null,
    tags: options.tags ?? [],
    links: (options.links ?? []).map(seededId),
    blocks: (options.blocks ?? []).map((content, i) => ({
      id: seededId(1_000_000 + n * 100 + i),
      content,
      createdAt: stamp,
      updatedAt: stamp,
    })),
  };
}

/**
 * `count` thoughts, each linked to one or two earlier ones: a connected, tree-like graph with
 * about 1.5 edges per node, like a well-kept workspace.
 */
export function linkedThoughts(count: number): Thought[] {
  const thoughts: Thought[] = [];
  for (let n = 1; n <= count; n++) {
    const links = n === 1 ? [] : [1 + ((n * 7919) % (n - 1))];
    if (n > 3 && n % 2 === 0) links.push(1 + ((n * 104729) % (n - 1)));
    thoughts.push(seededThought(n, `Thought ${n}`, { links: [...new Set(links)] }));
  }
  return thoughts;
}

/** The workspace files for the thoughts, with the layout changed by `layout` (it opens on the graph). */
export function workspaceFiles(
  thoughts: readonly Thought[],
  layout: (layout: Layout) => void = () => {},
): Record<string, string> {
  const files: Record<string, string> = {};
  for (const thought of thoughts) files[`thoughts/${thought.id}.md`] = serializeThought(thought);
  const { builderMessages: _messages, ...settings } = defaultWorkspaceSettings();
  settings.layout.mainView = 'graph';
  layout(settings.layout);
  files['.kavilo/layout.json'] = indentedJson(settings);
  return files;
}

/** Replaces the browser-mode workspace of `context` with `files`; open the app afterwards. */
export async function seedWorkspace(context: BrowserContext, files: Record<string, string>): Promise<void> {
  const page = await context.newPage();
  // Any page of the app's origin reaches its storage; this one is the router's "Not found".
  await page.goto(`${appOrigin}/seed`);
  await page.evaluate(async (entries) => {
    const top = await navigator.storage.getDirectory();
    await top.removeEntry('KaviloWorkspace', { recursive: true }).catch(() => undefined);
    const root = await top.getDirectoryHandle('KaviloWorkspace', { create: true });
    const folders = new Map<string, FileSystemDirectoryHandle>();
    for (const [path, text] of entries) {
      const [folder = '', name = ''] = path.split('/');
      let handle = folders.get(folder);
      if (!handle) {
        handle = await root.getDirectoryHandle(folder, { create: true });
        folders.set(folder, handle);
      }
      const stream = await (await handle.getFileHandle(name, { create: true })).createWritable();
      await stream.write(text);
      await stream.close();
    }
  }, Object.entries(files));
  await page.close();
}

/** One file of the browser-mode workspace, or null when it does not exist. */
export async function readWorkspaceFile(page: Page, path: string): Promise<string | null> {
  return page.evaluate(async (path) => {
    const [folder = '', name = ''] = path.split('/');
    try {
      const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('KaviloWorkspace');
      const file = await (await root.getDirectoryHandle(folder)).getFileHandle(name);
      return await (await file.getFile()).text();
    } catch {
      return null;
    }
  }, path);
}

/** The graph canvas's automation probe, as the page exposes it on the canvas element. */
export const probeScript = {
  nodePosition: (key: string) => {
    const canvas = document.querySelector('[data-testid="graph-canvas"]') as
      (Element & { graphProbe?: { nodePosition(key: string): { x: number; y: number } | null } }) | null;
    const point = canvas?.graphProbe?.nodePosition(key);
    if (!canvas || !point) return null;
    const box = canvas.getBoundingClientRect();
    return { x: box.left + point.x, y: box.top + point.y };
  },
};

type ProbeNumbers =
  'cameraRatio' | 'physicsFrames' | 'subSteps' | 'physicsMs' | 'subStepMs' | 'renders' | 'renderMs';
type ProbeTexts = 'nodeColor' | 'labelColor';

/** Reads one figure of the graph canvas's probe (see GraphProbe in ui/graph/graphScene.ts). */
export async function readProbe(page: Page, name: ProbeNumbers | 'moving'): Promise<number | boolean>;
export async function readProbe(page: Page, name: ProbeTexts, key?: string): Promise<string | null>;
export async function readProbe(page: Page, name: string, key?: string): Promise<unknown> {
  return page.evaluate(
    ([name, key]) => {
      const canvas = document.querySelector('[data-testid="graph-canvas"]') as
        (Element & { graphProbe?: Record<string, (key?: string) => unknown> }) | null;
      const read = canvas?.graphProbe?.[name];
      if (!read) throw new Error(`The graph canvas has no probe ${name}`);
      return read(key);
    },
    [name, key] as const,
  );
}

/** Where a node is drawn, in page coordinates, once the graph is up. */
export async function nodeOnPage(page: Page, key: string): Promise<{ x: number; y: number }> {
  const handle = await page.waitForFunction(probeScript.nodePosition, key);
  return (await handle.jsonValue()) as { x: number; y: number };
}
