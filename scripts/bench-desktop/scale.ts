// What a person waits for in the real desktop app on large workspaces: generated workspaces of
// 1,000, 10,000 and 30,000 thoughts (the thought-file benchmark's generator, ~4 KB a thought) and an
// empty one, each opened in the app under WebKitWebDriver. Run under a display:
//   xvfb-run -a npx tsx scripts/bench-desktop/scale.ts [--sizes=1000,10000,30000] [--keep]
//     [--parts=open,edit,search,graph]
// (`--parts` measures only the named actions after the start, to iterate on one of them; `listing`,
// not measured unless named, splits the workspace listing's hand-over to the page: the host alone
// through `kavilo invoke`, the bridge's answer arriving as text in the page, and its parse.)
//
// For each size, end to end in the running app:
//   - start → usable: from starting the app to the sidebar showing its count and latest thoughts
//     (the welcome screen for the empty workspace), by the wall clock;
//   - memory: proportional set size (shared pages count once) of the app and its web processes,
//     after loading and again after the searches and the graph;
//   - edit → saved: pressing Save on an edited block to "Saved locally" painted; beside it the
//     host's share: a `commit_files` round trip of one thought file of the same size, called
//     straight through the bridge (page work is the rest);
//   - keystroke → results painted: the first character of a search and each following one;
//   - open thought → painted: a click on a sidebar row to its title on screen;
//   - graph open → first frame drawn, and the longest interval without a frame (frozen interface)
//     from the click to three seconds after the first frame; then, while a slider sets the physics
//     going and while a node is dragged, window frames, graph draws and physics sub-steps per
//     second, the longest frame gap and interface-thread task, and how far the dragged node trails
//     the pointer: with the physics in its worker, and again on the interface thread.
// References measured in the same run over the same files: a warm `cat` of every file, `rg -c -i`
// of one word over the folder, and a naive Node read of every file with a `yaml` parse of its
// frontmatter (the open goal is a ratio to that). Nothing here asserts a time.
import { execFileSync, spawnSync } from 'node:child_process';
import {
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { parse as parseYaml } from 'yaml';
import { serializeThought } from '../../ui/model/thoughtFile';
import { appBinary, DesktopApp } from '../../tests/desktop/webdriver';
import { median } from '../bench/support';
import { generateWorkspace } from '../bench/thoughtFile.bench';

// Measured as a person gets it: the window's own choice of compositing for this machine.
process.env.KAVILO_COMPOSITING ??= 'auto';

const args = process.argv.slice(2);
const sizes = (args.find((a) => a.startsWith('--sizes='))?.slice(8) ?? '1000,10000,30000')
  .split(',')
  .map(Number);
const keep = args.includes('--keep');
const parts = new Set(
  (args.find((a) => a.startsWith('--parts='))?.slice(8) ?? 'open,edit,search,graph').split(','),
);
const QUERY = 'lantern';
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Workspace {
  root: string;
  count: number;
  bytes: number;
}

function generate(count: number): Workspace {
  const root = mkdtempSync(join(tmpdir(), `kavilo-bench-scale-${count}-`));
  mkdirSync(join(root, 'thoughts'));
  let bytes = 0;
  if (count > 0) {
    for (const thought of generateWorkspace(20250301, count)) {
      const text = serializeThought(thought);
      bytes += Buffer.byteLength(text);
      writeFileSync(join(root, 'thoughts', `${thought.id}.md`), text);
    }
  }
  spawnSync('sync');
  return { root, count, bytes };
}

function timed(task: () => void): number {
  const start = performance.now();
  task();
  return performance.now() - start;
}

interface References {
  cat: number;
  rg: number | null;
  naive: number;
}

/** The same-run references, each the best of three (so warm). */
function references(workspace: Workspace): References {
  const folder = join(workspace.root, 'thoughts');
  const best = (task: () => void) => Math.min(timed(task), timed(task), timed(task));
  const cat = best(() =>
    execFileSync('sh', ['-c', `find "${folder}" -type f -exec cat {} + > /dev/null`], { stdio: 'ignore' }),
  );
  const hasRg = spawnSync('rg', ['--version']).status === 0;
  const rg = hasRg ? best(() => spawnSync('rg', ['-c', '-i', QUERY, folder], { stdio: 'ignore' })) : null;
  const naive = best(() => {
    for (const name of readdirSync(folder)) {
      const text = readFileSync(join(folder, name), 'utf8');
      const end = text.indexOf('\n---\n', 4);
      parseYaml(text.slice(4, end));
    }
  });
  return { cat, rg, naive };
}

/** The app's process for this workspace and every process below it (WebKit's web processes). */
function appProcesses(workspace: Workspace): number[] {
  const all = readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  const parents = new Map<number, number>();
  let app = 0;
  for (const name of all) {
    const pid = Number(name);
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(pid, Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      if (app === 0 && readlinkSync(`/proc/${pid}/exe`) === appBinary) {
        const env = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
        if (env.includes(`KAVILO_WORKSPACE=${workspace.root}`)) app = pid;
      }
    } catch {
      // The process ended meanwhile.
    }
  }
  if (app === 0) return [];
  const tree = [app];
  for (let i = 0; i < tree.length; i += 1) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

/** Proportional set size of the processes in MB. */
function pssMb(pids: number[]): number {
  let kb = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      kb += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // Gone.
    }
  }
  return kb / 1024;
}

const helpers = `
  window.benchFrame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  window.benchUntil = (test, timeout = 180000) => new Promise((done, failed) => {
    const limit = performance.now() + timeout;
    const check = () => {
      if (test()) return done();
      if (performance.now() > limit) return failed(new Error('timed out'));
      requestAnimationFrame(check);
    };
    check();
  });
  // The longest interval between frames while a measurement runs: how long the interface froze.
  window.benchGaps = () => {
    let last = performance.now();
    let longest = 0;
    let frames = 0;
    let running = true;
    const tick = () => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      frames += 1;
      if (running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    return () => {
      running = false;
      longest = Math.max(longest, performance.now() - last);
      return { longest, frames };
    };
  };
  // Each host call's command and when it was sent and answered, to split a save into the page's
  // work before the commit, the commit's round trip and the page's work after it. The bridge looks
  // the handler up on every call, so a wrapper placed here sees them all; the handler's script
  // object is held on to, or the engine may drop it with the wrapper and hand out a fresh one.
  window.benchCalls = [];
  {
    const handler = window.webkit.messageHandlers.kavilo;
    window.benchHandler = handler;
    const post = handler.postMessage.bind(handler);
    handler.postMessage = (text) => {
      const call = { command: JSON.parse(text).command, sent: performance.now(), answered: null };
      window.benchCalls.push(call);
      const answer = post(text);
      answer.then(() => { call.answered = performance.now(); }, () => { call.answered = performance.now(); });
      return answer;
    };
  }
  window.benchSetValue = (element, value) => {
    const proto = element instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(element, value);
    element.dispatchEvent(new Event('input', { bubbles: true }));
  };`;

/**
 * Runs `body` (the body of an async function) in the page and waits for its result, however long
 * it takes: one WebDriver call has a deadline of its own, so the page keeps the result and the
 * benchmark asks for it until it is there.
 */
async function inPage<T>(app: DesktopApp, body: string, timeoutMs = 600_000): Promise<T> {
  await app.execute(`
    window.benchDone = undefined;
    (async () => { ${body} })().then(
      (value) => { window.benchDone = { value }; },
      (error) => { window.benchDone = { error: String(error) }; });`);
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    let done: { value?: T; error?: string } | null = null;
    try {
      done = await app.execute<{ value?: T; error?: string } | null>('return window.benchDone ?? null');
    } catch (failure) {
      // A page busy for longer than one call's deadline: ask again.
      if (!(failure instanceof Error && failure.name === 'TimeoutError')) throw failure;
    }
    if (done) {
      if (done.error !== undefined) throw new Error(done.error);
      return done.value as T;
    }
    if (Date.now() > deadline) throw new Error('Timed out in the page');
    await sleep(100);
  }
}

interface Figures {
  start: number;
  memoryLoaded: number;
  memoryAfter: number;
  edit: number | null;
  editFrozen: number | null;
  commitTrip: number | null;
  /** Medians of the page's work before the save's commit, the commit's round trip, and after it. */
  editSplit: [number, number, number] | null;
  listing: Listing | null;
  firstKey: number | null;
  nextKey: number | null;
  keyFrozen: number | null;
  open: number | null;
  graph: GraphFigures | null;
}

/**
 * Per second while a period ran: window frames, graph draws, physics sub-steps; its longest frame
 * gap, and the longest the interface thread was busy without a break.
 */
interface GraphPeriod {
  fps: number;
  draws: number;
  steps: number;
  frozen: number;
  blocked: number;
}

/** A drag, then physics set going by a slider; `engine` says where the physics ran. */
interface GraphMotion {
  engine: string;
  physics: GraphPeriod;
  /** The median distance in pixels between the pointer and the dragged node as drawn. */
  drag: GraphPeriod & { lag: number | null };
}

interface GraphFigures {
  first: number;
  frozen: number;
  fps: number;
  caption: string;
  /** The graph as it opens (its physics in a worker where one starts). */
  worker: GraphMotion;
  /** The same with the physics on the interface thread (no worker), as a reference. */
  main: GraphMotion;
  /** The machine's one-minute load average when the graph measurement ended. */
  load: number;
}

async function measure(workspace: Workspace): Promise<Figures> {
  const began = Date.now();
  const app = await DesktopApp.start({ workspace: workspace.root });
  try {
    // Asked every few milliseconds: a page still loading may not answer within one call's deadline.
    let usableAt = 0;
    while (usableAt === 0) {
      try {
        usableAt =
          (await app.execute<number | null>(`
            const ready = document.querySelector('[data-testid="welcome"]') ||
              (document.querySelector('[data-testid="thought-count"]') &&
               document.querySelector('[data-testid="thought-row"], [data-testid="thought-list-empty"]'));
            return ready ? performance.timeOrigin + performance.now() : null;`)) ?? 0;
      } catch (failure) {
        if (!(failure instanceof Error && failure.name === 'TimeoutError')) throw failure;
      }
      if (usableAt === 0) await sleep(10);
    }
    const start = usableAt - began;
    await app.execute(helpers);
    await sleep(1500);
    const pids = appProcesses(workspace);
    const memoryLoaded = pssMb(pids);
    const figures: Figures = {
      start,
      memoryLoaded,
      memoryAfter: memoryLoaded,
      edit: null,
      editFrozen: null,
      commitTrip: null,
      editSplit: null,
      listing: null,
      firstKey: null,
      nextKey: null,
      keyFrozen: null,
      open: null,
      graph: null,
    };
    if (workspace.count === 0) return figures;

    // Open thought: clicks on rows further down the list, one at a time (the edit needs one open).
    const opens: number[] = [];
    for (let row = 1; row <= (parts.has('open') ? 5 : 1); row += 1) {
      opens.push(
        await inPage<number>(
          app,
          `
          const button = document.querySelectorAll('[data-testid="thought-row"] .thought-row-title')[${row * 3}];
          const title = button.textContent;
          const start = performance.now();
          button.click();
          await window.benchUntil(() => document.querySelector('[data-testid="thought-title"]')?.textContent === title);
          await window.benchFrame();
          return performance.now() - start;`,
        ),
      );
      await sleep(200);
    }
    if (parts.has('open')) figures.open = median(opens);

    // Edit → saved: one block of the open thought, five times.
    const edits: number[] = [];
    const editFreezes: number[] = [];
    const editSplits: [number, number, number][] = [];
    for (let round = 0; round < (parts.has('edit') ? 5 : 0); round += 1) {
      const [took, frozen, split] = await inPage<[number, number, [number, number, number] | null]>(
        app,
        `
        document.querySelector('[data-testid="block-card"] button[aria-label="Edit block"]').click();
        await window.benchUntil(() => document.querySelector('.block-editor-field'));
        const field = document.querySelector('.block-editor-field');
        window.benchSetValue(field, field.value + ' edited ${round}');
        await window.benchFrame();
        const save = [...document.querySelectorAll('.block-editor .primary-button')][0];
        const gaps = window.benchGaps();
        const start = performance.now();
        save.click();
        await window.benchUntil(() => !document.querySelector('.block-editor-field') &&
          document.querySelector('[data-testid="save-status"]').classList.contains('save-status-saved'));
        await window.benchFrame();
        const took = performance.now() - start;
        const commit = window.benchCalls.find((call) => call.command === 'commit_files' && call.sent >= start);
        const split = commit && commit.answered !== null
          ? [commit.sent - start, commit.answered - commit.sent, start + took - commit.answered]
          : null;
        return [took, gaps().longest, split];`,
      );
      edits.push(took);
      editFreezes.push(frozen);
      if (split) editSplits.push(split);
      await sleep(300);
    }
    if (parts.has('edit')) {
      figures.edit = median(edits);
      figures.editFrozen = Math.max(...editFreezes);
      if (editSplits.length > 0) {
        const part = (pick: (split: [number, number, number]) => number) => median(editSplits.map(pick));
        figures.editSplit = [part((s) => s[0]), part((s) => s[1]), part((s) => s[2])];
      }
      figures.commitTrip = await commitRoundTrip(app, workspace);
    }

    if (parts.has('listing')) figures.listing = await measureListing(app, workspace, pids);
    if (parts.has('search')) await measureSearch(app, figures);
    if (parts.has('graph')) await measureGraph(app, figures);
    figures.memoryAfter = pssMb(appProcesses(workspace));
    return figures;
  } finally {
    await app.stop();
  }
}

/**
 * The host's share of a save: `commit_files` of one thought file, called straight through the
 * bridge (no page work), median of ten. Each commit writes a line break onto the file and the next
 * one takes it off again, so the file ends as the page knows it.
 */
async function commitRoundTrip(app: DesktopApp, workspace: Workspace): Promise<number> {
  const path = `thoughts/${readdirSync(join(workspace.root, 'thoughts')).sort()[0]}`;
  return inPage<number>(
    app,
    `
    const host = window.__kaviloHost;
    const path = ${JSON.stringify(path)};
    const read = await host.invoke('read_files', { paths: [path] });
    const text = read.files[path];
    const times = [];
    for (let i = 0; i < 10; i += 1) {
      const [from, to] = i % 2 === 0 ? [text, text + '\\n'] : [text + '\\n', text];
      const start = performance.now();
      await host.invoke('commit_files', { changes: [{ path, content: to, expected: from }] });
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    return times[5];`,
  );
}

interface Listing {
  /** `kavilo invoke read_workspace` to /dev/null: the host's listing alone, with the process start. */
  invoke: number;
  /** As a script message's answer: the text arriving in the page, its parse, its size. */
  message: { arrived: number; parse: number; characters: number };
  /** As a response body from the bridge's origin: the text arriving, its parse; and `json()` whole. */
  body: { arrived: number; parse: number; json: number } | null;
  /** PSS of the app's own process and of its web processes before these reads. */
  appMb: number;
  webMb: number;
}

async function measureListing(app: DesktopApp, workspace: Workspace, pids: number[]): Promise<Listing> {
  const [app0 = 0, ...web] = pids;
  const appMb = pssMb([app0]);
  const webMb = pssMb(web);
  const runs = [0, 1, 2].map(() =>
    timed(() =>
      execFileSync(appBinary, ['invoke', 'read_workspace'], {
        env: { ...process.env, KAVILO_WORKSPACE: workspace.root },
        stdio: ['ignore', 'ignore', 'ignore'],
      }),
    ),
  );
  const page = await inPage<Omit<Listing, 'invoke' | 'appMb' | 'webMb'>>(
    app,
    `
    const handler = window.webkit.messageHandlers.kavilo;
    const request = JSON.stringify({ command: 'read_workspace', args: null });
    const best = (runs) => runs.reduce((a, b) => (b.arrived < a.arrived ? b : a));
    const viaMessage = [];
    const viaBody = [];
    for (let i = 0; i < 3; i += 1) {
      let start = performance.now();
      let text = await handler.postMessage(request);
      let arrived = performance.now() - start;
      let parsing = performance.now();
      JSON.parse(text);
      viaMessage.push({ arrived, parse: performance.now() - parsing, characters: text.length });
      text = null;
      start = performance.now();
      // An app that does not serve the listing as a body (an earlier build) answers without one.
      const served = await fetch(${JSON.stringify('ipc://localhost/read_workspace')}, { cache: 'no-store' }).catch(() => null);
      if (!served) continue;
      text = await served.text();
      arrived = performance.now() - start;
      parsing = performance.now();
      JSON.parse(text);
      const parse = performance.now() - parsing;
      text = null;
      start = performance.now();
      await (await fetch(${JSON.stringify('ipc://localhost/read_workspace')}, { cache: 'no-store' })).json();
      viaBody.push({ arrived, parse, json: performance.now() - start });
    }
    return { message: best(viaMessage), body: viaBody.length > 0 ? best(viaBody) : null };`,
  );
  return { invoke: median(runs), ...page, appMb, webMb };
}

async function measureSearch(app: DesktopApp, figures: Figures): Promise<void> {
  // Search: type the query one character at a time, then clear it.
  const keys = await inPage<{ times: number[]; frozen: number }>(
    app,
    `
      const field = document.querySelector('[data-testid="thought-search"]');
      field.focus();
      const query = ${JSON.stringify(QUERY)};
      const times = [];
      const gaps = window.benchGaps();
      for (let i = 1; i <= query.length; i += 1) {
        const text = query.slice(0, i);
        const start = performance.now();
        window.benchSetValue(field, text);
        await window.benchUntil(() => document.querySelector('[data-testid="search-results"]')?.dataset.query === text);
        await window.benchFrame();
        times.push(performance.now() - start);
        await new Promise((r) => setTimeout(r, 120));
      }
      const frozen = gaps().longest;
      document.querySelector('.thought-search-clear').click();
      await window.benchUntil(() => !document.querySelector('[data-testid="search-results"]'));
      return { times, frozen };`,
  );
  figures.firstKey = keys.times[0] ?? null;
  figures.nextKey = median(keys.times.slice(1));
  figures.keyFrozen = keys.frozen;
  await sleep(500);
}

async function measureGraph(app: DesktopApp, figures: Figures): Promise<void> {
  // Graph: the click to the first frame drawn, then three seconds of it at rest; then physics
  // and a drag, with the physics in its worker and again on the interface thread.
  const graph = await inPage<Omit<GraphFigures, 'load'>>(
    app,
    `
    const gaps = window.benchGaps();
    const start = performance.now();
    document.querySelector('[data-testid="tab-graph"]').click();
    const canvas = () => document.querySelector('[data-testid="graph-canvas"]');
    await window.benchUntil(() => {
      const probe = canvas()?.graphProbe;
      return probe && probe.renders() > 0;
    }, 300000);
    const first = performance.now() - start;
    const framesAtFirst = performance.now();
    const running = window.benchGaps();
    await new Promise((r) => setTimeout(r, 3000));
    const { frames } = running();
    const fps = frames / ((performance.now() - framesAtFirst) / 1000);
    const frozen = gaps().longest;
    const caption = document.querySelector('.graph-caption')?.textContent ?? '';
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

    // A three-second drag of the node nearest the canvas centre round a circle of 80 pixels,
    // the pointer moving every 16 ms as a mouse does (first, while the graph is at rest and
    // drawn where it is, so the press finds the node); the lag is the distance between the
    // pointer and where the node is drawn. Then three seconds of physics set going by a slider.
    // Per period: window frames, graph draws and physics sub-steps per second, the longest gap
    // between frames, and the longest the interface thread was busy (a chain of zero timers).
    const motion = async () => {
      const probe = canvas().graphProbe;
      const period = async (task) => {
        const at = performance.now();
        const renders = probe.renders();
        const subSteps = probe.subSteps();
        const watch = window.benchGaps();
        let blocked = 0;
        let last = performance.now();
        let timing = true;
        const tick = () => {
          const now = performance.now();
          blocked = Math.max(blocked, now - last);
          last = now;
          if (timing) setTimeout(tick, 0);
        };
        setTimeout(tick, 0);
        const extra = await task();
        timing = false;
        const { frames, longest } = watch();
        const seconds = (performance.now() - at) / 1000;
        return { fps: frames / seconds, draws: (probe.renders() - renders) / seconds,
          steps: (probe.subSteps() - subSteps) / seconds, frozen: longest, blocked, ...extra };
      };
      const box = canvas().getBoundingClientRect();
      let key = null;
      let best = Infinity;
      for (const k of probe.nodeKeys()) {
        const p = probe.nodePosition(k);
        const d = Math.hypot(p.x - box.width / 2, p.y - box.height / 2);
        if (d < best) { best = d; key = k; }
      }
      const from = probe.nodePosition(key);
      const mouse = (type, x, y, target) => target.dispatchEvent(new MouseEvent(type, { bubbles: true,
        cancelable: true, clientX: box.left + x, clientY: box.top + y, button: 0, buttons: type === 'mouseup' ? 0 : 1 }));
      const drag = await period(async () => {
        mouse('mousedown', from.x, from.y, document.elementFromPoint(box.left + from.x, box.top + from.y));
        const lags = [];
        const began = performance.now();
        let pointer = from;
        while (performance.now() - began < 3000) {
          const drawn = probe.nodePosition(key);
          if (performance.now() - began > 500) lags.push(Math.hypot(drawn.x - pointer.x, drawn.y - pointer.y));
          const angle = ((performance.now() - began) / 3000) * 2 * Math.PI;
          pointer = { x: from.x + 80 * Math.sin(angle), y: from.y + 80 - 80 * Math.cos(angle) };
          mouse('mousemove', pointer.x, pointer.y, document);
          await sleep(16);
        }
        mouse('mouseup', pointer.x, pointer.y, document);
        lags.sort((a, b) => a - b);
        return { lag: lags.length ? lags[Math.floor(lags.length / 2)] : null };
      });
      const slider = document.querySelector('[data-testid="graph-physics-repulsion"]');
      const physics = await period(async () => {
        window.benchSetValue(slider, String(Number(slider.value) === 95 ? 90 : 95));
        await sleep(3000);
        return {};
      });
      return { engine: canvas().dataset.physics ?? 'main', physics, drag };
    };
    const worker = await motion();
    document.querySelector('[data-testid="tab-thoughts"]').click();
    await sleep(1500);

    // The same on the interface thread, as before the worker and wherever none can start: the
    // view falls back to it when making a worker fails.
    const Worker = window.Worker;
    window.Worker = function () { throw new Error('No worker for the reference run'); };
    document.querySelector('[data-testid="tab-graph"]').click();
    await window.benchUntil(() => canvas()?.graphProbe?.renders() > 0, 300000);
    await sleep(1000);
    const main = await motion();
    window.Worker = Worker;
    document.querySelector('[data-testid="tab-thoughts"]').click();
    return { first, frozen, fps, caption, worker, main };`,
  );
  figures.graph = { ...graph, load: loadavg()[0]! };
  await sleep(1500);
}

const f = (value: number | null, digits = 0) => (value === null ? '—' : value.toFixed(digits));
const ratio = (value: number | null, reference: number | null) =>
  value === null || reference === null || reference === 0 ? '' : ` (${(value / reference).toFixed(2)}×)`;

let empty: Figures | null = null;
for (const size of [0, ...sizes]) {
  const workspace = generate(size);
  try {
    const refs = references(workspace);
    const figures = await measure(workspace);
    if (size === 0) empty = figures;
    const mb = workspace.bytes / 1e6;
    console.log(`\n## ${size.toLocaleString('en')} thoughts, ${mb.toFixed(1)} MB of files`);
    console.log(
      `references: cat ${f(refs.cat)} ms, rg -c -i ${f(refs.rg)} ms, naive Node read + yaml ${f(refs.naive)} ms`,
    );
    const extra = empty && size > 0 ? figures.start - empty.start : null;
    console.log(
      `start → usable            ${f(figures.start)} ms` +
        (extra === null ? '' : `; over empty ${f(extra)} ms${ratio(extra, refs.naive)} of naive load`),
    );
    const budget = empty ? empty.memoryLoaded + (4 * workspace.bytes) / 1048576 : null;
    console.log(
      `memory (PSS)              loaded ${f(figures.memoryLoaded)} MB, after search and graph ${f(figures.memoryAfter)} MB` +
        (budget === null || size === 0 ? '' : `; budget empty + 4× files = ${f(budget)} MB`),
    );
    if (size === 0) continue;
    console.log(
      `edit → "Saved locally"    ${f(figures.edit)} ms, longest frame gap ${f(figures.editFrozen)} ms; ` +
        `host commit_files round trip of one thought ${f(figures.commitTrip, 1)} ms`,
    );
    if (figures.editSplit) {
      const [before, trip, after] = figures.editSplit;
      console.log(
        `  of which                page before the commit ${f(before)} ms, commit_files round trip ${f(trip)} ms, page after it ${f(after)} ms`,
      );
    }
    if (figures.listing) {
      const { invoke, message, body, appMb, webMb } = figures.listing;
      console.log(
        `listing hand-over        host alone (invoke) ${f(invoke)} ms, ${(message.characters / 1e6).toFixed(1)} M characters; ` +
          `PSS app process ${f(appMb)} MB, web processes ${f(webMb)} MB after loading`,
      );
      console.log(
        `  as a message answer     arrived ${f(message.arrived)} ms, JSON.parse ${f(message.parse)} ms`,
      );
      console.log(
        body
          ? `  as a response body      arrived ${f(body.arrived)} ms, JSON.parse ${f(body.parse)} ms; response.json() ${f(body.json)} ms`
          : '  as a response body      not served by this build',
      );
    }
    console.log(
      `keystroke → results       first ${f(figures.firstKey)} ms${ratio(figures.firstKey, refs.rg)} of rg, next ${f(figures.nextKey)} ms${ratio(figures.nextKey, refs.rg)} of rg, longest frame gap ${f(figures.keyFrozen)} ms`,
    );
    console.log(`open thought → painted    ${f(figures.open)} ms`);
    const g = figures.graph;
    if (g) {
      const period = (p: GraphPeriod) =>
        `${f(p.fps, 1)} frames/s, ${f(p.draws, 1)} draws/s, ${f(p.steps)} sub-steps/s (120 is real time), ` +
        `longest frame gap ${f(p.frozen)} ms, thread busy ≤ ${f(p.blocked)} ms`;
      console.log(
        `graph open → first frame  ${f(g.first)} ms, longest frame gap ${f(g.frozen)} ms, ${f(g.fps, 1)} frames/s after`,
      );
      console.log(`graph load average        ${f(g.load, 2)} (one minute, 2 cores)`);
      for (const m of [g.worker, g.main]) {
        const where = m.engine.padEnd(6);
        console.log(`graph physics (${where})   ${period(m.physics)}`);
        console.log(`graph drag (${where})      ${period(m.drag)}, pointer to node ${f(m.drag.lag, 1)} px`);
      }
      console.log(`graph caption             ${g.caption.replace(/\s+/g, ' ').trim()}`);
    }
  } finally {
    if (!keep) rmSync(workspace.root, { recursive: true, force: true });
  }
}
