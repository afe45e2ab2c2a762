// Start-up as the person waits for it: the real desktop app started on a new, empty workspace,
// from the moment it is asked to start until
//   - its window is on screen, showing the loading screen (the shell draws it in the window's
//     first frame, before the web engine has started),
//   - the page has its own loading screen laid out (the document parsed, before the script runs),
//   - the welcome screen is drawn (the interface's mark after the frame that shows the workspace).
// References from the same run: how long the bare program takes to start and leave
// (`kavilo --version`), and when the web engine was ready to load the page, which no page work
// can come before. Memory: the proportional set size of the app and its web engine processes with
// the welcome screen up. Run under a display:  xvfb-run -a npx tsx scripts/bench-desktop/startup.ts [runs]
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { appBinary, DesktopApp } from '../../tests/desktop/webdriver';
import { median } from '../bench/support';

const RUNS = Number(process.argv[2] ?? 5);
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The X windows titled with the product's name that are large enough to be the main window. */
function mainWindowIds(): string[] {
  const tree = spawnSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' }).stdout ?? '';
  // Lines read `0x400003 "Kavilo Voriruza": ("class" "Class")  1380x900+0+0  +0+0`; GTK's
  // unmapped leader window carries the name too, but is tiny.
  return [...tree.matchAll(/^\s*(0x[0-9a-f]+) "Kavilo Voriruza":.*?\s(\d+)x(\d+)\+/gm)]
    .filter((match) => Number(match[2]) >= 360)
    .map((match) => match[1] ?? '');
}

/** Polls the X server until the main window is viewable; epoch ms, or NaN. */
async function windowShownAt(deadline: number): Promise<number> {
  while (Date.now() < deadline) {
    for (const id of mainWindowIds()) {
      const probe = spawnSync('xwininfo', ['-id', id], { encoding: 'utf8' });
      if (probe.stdout?.includes('IsViewable')) return Date.now();
    }
    await sleep(10);
  }
  return Number.NaN;
}

/** Proportional set size, in MB, of the app and every process it started (the web engine's). */
function appMemory(): number {
  const processes = readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  const parentOf = new Map<string, string>();
  const nameOf = new Map<string, string>();
  for (const pid of processes) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      nameOf.set(pid, stat.slice(stat.indexOf('(') + 1, close));
      parentOf.set(pid, stat.slice(close + 2).split(' ')[1] ?? '');
    } catch {
      // gone meanwhile
    }
  }
  const app = processes.find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] === appBinary;
    } catch {
      return false;
    }
  });
  if (app === undefined) return Number.NaN;
  const family = new Set([app]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parentOf) {
      if (family.has(parent) && !family.has(pid)) {
        family.add(pid);
        grew = true;
      }
    }
  }
  let kilobytes = 0;
  for (const pid of family) {
    try {
      const pss = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      kilobytes += Number(pss?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return kilobytes / 1024;
}

interface Run {
  window: number;
  engine: number;
  pageLoading: number;
  welcome: number;
  memory: number;
}

async function oneRun(): Promise<Run> {
  const workspace = mkdtempSync(join(tmpdir(), 'kavilo-bench-startup-'));
  const startRequested = Date.now();
  const shown = windowShownAt(startRequested + 30_000);
  const app = await DesktopApp.start({ workspace });
  try {
    const page = await app.execute<{ origin: number; interactive: number; welcome: number }>(`
      const mark = 'kavilo:workspace-shown';
      await new Promise((resolve, reject) => {
        const deadline = performance.now() + 30000;
        const check = () => {
          if (performance.getEntriesByName(mark).length > 0) resolve();
          else if (performance.now() > deadline) reject(new Error('the workspace never showed'));
          else setTimeout(check, 10);
        };
        check();
      });
      if (document.querySelector('[data-testid="welcome"]') === null) throw new Error('no welcome screen');
      const navigation = performance.getEntriesByType('navigation')[0];
      return {
        origin: performance.timeOrigin,
        interactive: navigation ? navigation.domInteractive : NaN,
        welcome: performance.getEntriesByName(mark)[0].startTime,
      };`);
    const windowAt = await shown;
    const since = app.requestedAt;
    return {
      window: windowAt - since,
      engine: page.origin - since,
      pageLoading: page.origin + page.interactive - since,
      welcome: page.origin + page.welcome - since,
      memory: appMemory(),
    };
  } finally {
    await app.stop();
    rmSync(workspace, { recursive: true, force: true });
  }
}

function bareStart(): number {
  const started = performance.now();
  execFileSync(appBinary, ['--version']);
  return performance.now() - started;
}

const runs: Run[] = [];
const bare: number[] = [];
for (let run = 0; run < RUNS; run += 1) {
  bare.push(bareStart());
  runs.push(await oneRun());
}
const figure = (pick: (run: Run) => number) => {
  const values = runs.map(pick);
  return `median ${median(values).toFixed(0)} ms (${values.map((value) => value.toFixed(0)).join(', ')})`;
};
console.log(`start-up on an empty workspace, ${RUNS} runs, from the request to start the app:`);
console.log(`  window on screen with the loading screen   ${figure((run) => run.window)}`);
console.log(`  page's own loading screen laid out         ${figure((run) => run.pageLoading)}`);
console.log(`  welcome screen drawn                       ${figure((run) => run.welcome)}`);
console.log('references from the same run:');
console.log(`  bare program start (kavilo --version)      median ${median(bare).toFixed(0)} ms`);
console.log(`  web engine ready to load the page          ${figure((run) => run.engine)}`);
console.log(
  `memory with the welcome screen up (PSS, app and web engine): median ${median(runs.map((run) => run.memory)).toFixed(0)} MB`,
);
