// The journal, calendar and tasks in the real desktop app on a large workspace: 10,000 thoughts,
// 3,000 journal days and 3,000 task days (the days up to today). Run under a display:
//   xvfb-run -a npx tsx scripts/bench-desktop/planner.ts [--days=3000] [--thoughts=10000] [--keys=40]
//
// Every figure is measured in the page of the running app, end to end: on the large workspace, on
// the same days without the thoughts (so without the sidebar's list of 10,000 of them), and on an
// empty workspace in the same run as the reference:
//   - opening the Journal and the Tasks view: the click to the loaded view on screen, beside the
//     bare listing (read_workspace through the bridge) that each load needs;
//   - a keystroke in the journal's text area (today's page, and in the calendar view): keydown to
//     the next frame on screen, one key per WebDriver command; beside it the same for a plain text
//     area added to the page, which is what any keystroke costs in a page of this size;
//   - switching the calendar month: the click to the next frame, 24 months back and forth;
//   - 100 keystrokes 100 ms and 30 ms apart on a day that has a file: how many writes reached
//     the disk (each leaves one backup folder) and how long until the last one had landed.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dateKey } from '../../ui/planner/dates';
import { DesktopApp } from '../../tests/desktop/webdriver';
import { plannerWorkspace } from '../bench/plannerWorkspace';
import { median } from '../bench/support';

const args = process.argv.slice(2);
const option = (name: string, fallback: number) =>
  Number(args.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3) ?? fallback);
const dayCount = option('days', 3000);
const thoughtCount = option('thoughts', 10_000);
const keyCount = option('keys', 40);
const burst = 100;
// A fast typist and a very fast one: about 10 and 30 keys a second.
const burstSpacings = [100, 30];

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Workspace {
  root: string;
  thoughts: number;
  bytes: number;
  today: string;
}

/** Writes the generated workspace: thoughts, then one journal page and one task list per day. */
function generate(thoughts: number, days: number): Workspace {
  const root = mkdtempSync(join(tmpdir(), 'kavilo-bench-planner-'));
  const today = dateKey();
  let bytes = 0;
  const files = plannerWorkspace(thoughts, days, today);
  for (const path in files) {
    const text = files[path] as string;
    mkdirSync(join(root, path, '..'), { recursive: true });
    writeFileSync(join(root, path), text);
    bytes += Buffer.byteLength(text);
  }
  // Onto the disk before the app starts: otherwise the first writes' flushes would also carry
  // the thousands of files just created, which a workspace in use never has waiting.
  spawnSync('sync');
  return { root, thoughts, bytes, today };
}

// Page helpers, defined once per app: the next frame on screen (a frame callback, then a task
// after its paint), and waiting for a view's store to be read.
const helpers = `
  window.benchFrame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  window.benchUntil = (test) => new Promise((done) => {
    const check = () => (test() ? done() : requestAnimationFrame(check));
    check();
  });
  // Every key: keydown to the next frame, and keydown to the end of the page's own handling of
  // its input (on the window, so after the app's handlers at its root, and after their microtasks).
  window.benchKeys = [];
  window.benchKeyWork = [];
  window.addEventListener('keydown', () => {
    const began = performance.now();
    window.benchKeyStart = began;
    window.benchFrame().then(() => window.benchKeys.push(performance.now() - began));
  }, { capture: true });
  window.addEventListener('input', () => {
    const began = window.benchKeyStart;
    queueMicrotask(() => window.benchKeyWork.push(performance.now() - began));
  });`;

interface Figures {
  listing: number;
  journalOpen: number;
  tasksOpen: number;
  bareKeystroke: number;
  keystroke: number;
  keystrokeWork: number;
  keystrokeWorst: number;
  calendarKeystroke: number;
  calendarKeystrokeWork: number;
  monthSwitch: number;
  monthSwitchWork: number;
  monthSwitchWorst: number;
  bursts: Burst[];
}

async function until(app: DesktopApp, script: string, timeoutMs = 60_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await app.execute<boolean>(script)) return;
    await sleep(50);
  }
  throw new Error(`Timed out waiting for: ${script}`);
}

/** Opens a view from the sidebar; the click to the view with its store read, on screen. */
function openView(app: DesktopApp, view: string): Promise<number> {
  return app.execute<number>(`
    const start = performance.now();
    document.querySelector('[data-testid="tab-${view}"]').click();
    await window.benchUntil(() => document.querySelector('[data-testid="view-${view}"]')?.dataset.loaded === 'true');
    await window.benchFrame();
    return performance.now() - start;`);
}

/** Types `count` single keys into a text area; keydown to the next frame, each. */
async function keystrokes(
  app: DesktopApp,
  count: number,
  selector = '[data-testid="journal-text"]',
): Promise<Keys> {
  await app.execute(`
    window.benchKeys = [];
    window.benchKeyWork = [];
    const area = document.querySelector('${selector}');
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);`);
  for (let i = 0; i < count; i += 1) {
    await app.type(selector, 'abcdefghij klmnopqrstuvwxyz'[i % 27]!);
    await sleep(30);
  }
  await until(app, `return window.benchKeys.length >= ${count};`);
  return app.execute<Keys>('return { frame: window.benchKeys, work: window.benchKeyWork };');
}

interface Keys {
  /** Keydown to the next frame on screen. */
  frame: number[];
  /** Keydown to the end of the page's script work for it. */
  work: number[];
}

const settledScript = `return document.querySelector('[data-testid="save-status"]')?.textContent === 'Saved locally';`;

function backupFolders(root: string): number {
  try {
    return readdirSync(join(root, '.kavilo', 'backups')).length;
  } catch {
    return 0;
  }
}

interface Burst {
  spacing: number;
  writes: number;
  settled: number;
}

/**
 * 100 keys typed into today's page, which already has a file, one every `spacing` ms. Keys are
 * inserted as text input inside the page (WebDriver types far slower than a person), and every
 * write replaces the file and leaves one backup folder, so the folders count the writes.
 */
async function typeBurst(app: DesktopApp, workspace: Workspace, spacing: number): Promise<Burst> {
  const before = backupFolders(workspace.root);
  // Started in the page and polled from here: the burst outlasts a WebDriver call's deadline.
  await app.execute(`
    window.benchBurst = null;
    const area = document.querySelector('[data-testid="journal-text"]');
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
    const start = performance.now();
    void (async () => {
      for (let i = 0; i < ${burst}; i++) {
        document.execCommand('insertText', false, 'x');
        await new Promise((done) => setTimeout(done, ${spacing}));
      }
      await window.benchUntil(() => document.querySelector('[data-testid="save-status"]')?.textContent === 'Saved locally');
      window.benchBurst = performance.now() - start;
    })();`);
  await until(app, 'return window.benchBurst !== null;', 300_000);
  const typed = await app.execute<number>('return window.benchBurst;');
  const page = readFileSync(join(workspace.root, 'journal', `${workspace.today}.md`), 'utf8');
  if (!page.endsWith('x'.repeat(burst))) throw new Error('The last write did not hold the newest text');
  return { spacing, writes: backupFolders(workspace.root) - before, settled: typed };
}

async function measure(workspace: Workspace, label: string): Promise<Figures> {
  const app = await DesktopApp.start({ workspace: workspace.root });
  try {
    await until(app, `return document.querySelector('[data-testid="app-frame"]') !== null;`, 300_000);
    await app.execute(helpers);
    // The thought list grows in slices after the workspace opens; measure once it is complete.
    await until(
      app,
      `return document.querySelectorAll('[data-testid="thought-row"]').length === ${workspace.thoughts};`,
      300_000,
    );
    await sleep(2000);
    const listings = await app.execute<number[]>(`
      const times = [];
      for (let i = 0; i < 3; i++) {
        const start = performance.now();
        await window.__kaviloHost.invoke('read_workspace');
        times.push(performance.now() - start);
      }
      return times;`);

    // What any keystroke costs in this page: a plain text area outside the app's views.
    await app.execute(`
      const area = document.createElement('textarea');
      area.id = 'bench-bare';
      area.style.cssText = 'position: fixed; right: 0; bottom: 0; width: 8rem; height: 3rem; z-index: 99';
      document.body.append(area);`);
    const bare = await keystrokes(app, keyCount, '#bench-bare');
    await app.execute(`document.getElementById('bench-bare').remove();`);

    const journalOpen = await openView(app, 'journal');
    const keys = await keystrokes(app, keyCount);
    await until(app, settledScript);

    const bursts = [];
    for (const spacing of burstSpacings) bursts.push(await typeBurst(app, workspace, spacing));

    const tasksOpen = await openView(app, 'tasks');
    await app.click('[data-testid="tab-calendar"]');
    await until(
      app,
      `return document.querySelector('[data-testid="view-calendar"]')?.dataset.loaded === 'true';`,
    );
    const calendarKeys = await keystrokes(app, Math.min(keyCount, 20));
    await until(app, settledScript);
    const switches = await app.execute<{ times: number[]; work: number[] }>(`
      const times = [];
      const work = [];
      for (const [button, steps] of [['calendar-previous', 24], ['calendar-next', 24]]) {
        const target = document.querySelector('[data-testid="' + button + '"]');
        for (let i = 0; i < steps; i++) {
          const month = document.querySelector('[data-testid="calendar-month"]').textContent;
          const start = performance.now();
          target.click();
          await Promise.resolve();
          work.push(performance.now() - start);
          await window.benchFrame();
          times.push(performance.now() - start);
          if (document.querySelector('[data-testid="calendar-month"]').textContent === month) throw new Error('month did not change');
        }
      }
      return { times, work };`);
    await app.screenshot(`bench-planner-${label}`);
    return {
      listing: median(listings),
      journalOpen,
      tasksOpen,
      bareKeystroke: median(bare.frame),
      keystroke: median(keys.frame),
      keystrokeWork: median(keys.work),
      keystrokeWorst: Math.max(...keys.frame),
      calendarKeystroke: median(calendarKeys.frame),
      calendarKeystrokeWork: median(calendarKeys.work),
      monthSwitch: median(switches.times),
      monthSwitchWork: median(switches.work),
      monthSwitchWorst: Math.max(...switches.times),
      bursts,
    };
  } finally {
    await app.stop();
  }
}

const format = (value: number) => `${value.toFixed(1).padStart(7)} ms`;

async function main(): Promise<void> {
  const large = generate(thoughtCount, dayCount);
  const daysOnly = generate(0, dayCount);
  const empty = generate(0, 1);
  try {
    console.log(
      `Workspace: ${thoughtCount} thoughts, ${dayCount} journal days, ${dayCount} task days, ${(large.bytes / 1e6).toFixed(1)} MB` +
        ` (reference: one journal day, one task day, no thoughts)`,
    );
    const reference = await measure(empty, 'reference');
    // The same days without the thoughts (and so without the sidebar's list of 10,000 of them):
    // what is left is the cost of the planner's views themselves.
    const withoutThoughts = await measure(daysOnly, 'days-only');
    const figures = await measure(large, 'large');
    const rows: [string, (f: Figures) => string][] = [
      ['read_workspace through the bridge (median of 3)', (f) => format(f.listing)],
      ['open Journal: click to loaded view on screen', (f) => format(f.journalOpen)],
      ['  of which page work (open − listing)', (f) => format(f.journalOpen - f.listing)],
      ['open Tasks: click to loaded view on screen', (f) => format(f.tasksOpen)],
      ['  of which page work (open − listing)', (f) => format(f.tasksOpen - f.listing)],
      [`plain text area keystroke to frame, median of ${keyCount}`, (f) => format(f.bareKeystroke)],
      [`journal keystroke to frame, median of ${keyCount}`, (f) => format(f.keystroke)],
      ['  worst', (f) => format(f.keystrokeWorst)],
      ['  of which page script work, median', (f) => format(f.keystrokeWork)],
      ['journal keystroke in the calendar view, median', (f) => format(f.calendarKeystroke)],
      ['  of which page script work, median', (f) => format(f.calendarKeystrokeWork)],
      ['calendar month switch to frame, median of 48', (f) => format(f.monthSwitch)],
      ['  worst', (f) => format(f.monthSwitchWorst)],
      ['  of which page script work, median', (f) => format(f.monthSwitchWork)],
      ...burstSpacings.flatMap((spacing, index): [string, (f: Figures) => string][] => [
        [
          `writes for ${burst} keystrokes ${spacing} ms apart`,
          (f) => String(f.bursts[index]!.writes).padStart(10),
        ],
        ['  first key to the last write landed', (f) => format(f.bursts[index]!.settled)],
      ]),
    ];
    console.log(
      `\n${''.padEnd(50)}${'large'.padStart(10)}  ${'days only'.padStart(10)}  ${'reference'.padStart(10)}`,
    );
    for (const [name, show] of rows) {
      console.log(`${name.padEnd(50)}${show(figures)}  ${show(withoutThoughts)}  ${show(reference)}`);
    }
  } finally {
    rmSync(large.root, { recursive: true, force: true });
    rmSync(daysOnly.root, { recursive: true, force: true });
    rmSync(empty.root, { recursive: true, force: true });
  }
}

await main();
