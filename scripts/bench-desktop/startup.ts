// Start-up as the person waits for it: the real desktop app started on a new, empty workspace.
//   - Window: the program started directly, as a launcher starts it, until its window is on
//     screen showing the loading screen (the shell draws it in the window's first frame, before
//     the web engine has started).
//   - Through WebKitWebDriver, from the program's own start (its process start time, so the
//     driver's work before it launches the program does not count): the page's own loading
//     screen laid out (the document parsed, before the script runs) and the welcome screen drawn
//     (the interface's mark after the frame that shows the workspace).
// References from the same run: how long the bare program takes to start and leave
// (`kavilo --version`), and when the web engine was ready to load the page, which no page work
// can come before. Also the CPU time the app and its web engine processes used until the welcome
// screen (steadier than the wall clock on a busy machine), and their memory: the proportional set
// size with the welcome screen up. Run under a display:
//   xvfb-run -a npx tsx scripts/bench-desktop/startup.ts [runs]
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { appBinary, DesktopApp } from '../../tests/desktop/webdriver';
import { median } from '../bench/support';

// Measured as a person gets it: the window's own choice of compositing for this machine.
process.env.KAVILO_COMPOSITING ??= 'auto';

const RUNS = Number(process.argv[2] ?? 5);
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Watches the X server for a main-sized window being mapped, through `xev` on the root window,
 * which reports each event as it happens. (Polling with `xwininfo` costs ~70 ms a call here,
 * which the measure would then include.) No other program maps windows on the benchmark's
 * display while it runs, so the first large top-level window mapped is the app's.
 */
async function watchForMainWindow(): Promise<{ shown: Promise<number>; stop: () => void }> {
  const watcher = spawn('stdbuf', ['-oL', 'xev', '-root', '-event', 'substructure'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const large = new Set<string>();
  let pending = '';
  const shown = new Promise<number>((resolve) => {
    watcher.stdout.setEncoding('utf8');
    watcher.stdout.on('data', (chunk: string) => {
      const at = Date.now();
      pending += chunk;
      // `CreateNotify event, …\n    parent 0x…, window 0x400002, (0,0), width 1380, height 900`
      // and `MapNotify event, …\n    event 0x…, window 0x400002, override NO`.
      for (const match of pending.matchAll(
        /window (0x[0-9a-f]+), \(-?\d+,-?\d+\), width (\d+), height (\d+)/g,
      )) {
        if (Number(match[2]) >= 360 && Number(match[3]) >= 360) large.add(match[1] ?? '');
      }
      for (const match of pending.matchAll(
        /MapNotify event[^\n]*\n\s*event 0x[0-9a-f]+, window (0x[0-9a-f]+)/g,
      )) {
        if (large.has(match[1] ?? '')) resolve(at);
      }
      pending = pending.slice(Math.max(0, pending.lastIndexOf('\n\n')));
    });
    watcher.once('exit', () => resolve(Number.NaN));
  });
  // xev has selected the root window's events once it is running; give it that moment.
  await sleep(500);
  return { shown, stop: () => watcher.kill() };
}

/** The app's process (found by its program path) and every process it started (the web engine's). */
function appFamily(): string[] {
  const processes = readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  const parentOf = new Map<string, string>();
  for (const pid of processes) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      parentOf.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1] ?? '');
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
  if (app === undefined) return [];
  const family = [app];
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parentOf) {
      if (family.includes(parent) && !family.includes(pid)) {
        family.push(pid);
        grew = true;
      }
    }
  }
  return family;
}

/** The fields of /proc/<pid>/stat after the command name (field 3 onwards), or null. */
function statFields(pid: string): string[] | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());

/** When a process started, in epoch ms (to the kernel's 10 ms tick). */
function processStartedAt(pid: string): number {
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  const startTicks = Number(statFields(pid)?.[19]);
  return Date.now() - (uptimeSeconds - startTicks / TICKS) * 1000;
}

/** CPU time (user and system), in ms, the given processes have used. */
function cpuTime(family: readonly string[]): number {
  let ticks = 0;
  for (const pid of family) {
    const fields = statFields(pid);
    if (fields) ticks += Number(fields[11]) + Number(fields[12]);
  }
  return (ticks / TICKS) * 1000;
}

/** Proportional set size, in MB, of the given processes. */
function memory(family: readonly string[]): number {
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

/** The program started directly on a new workspace: ms from the start to its window on screen. */
async function directWindow(): Promise<number> {
  const workspace = mkdtempSync(join(tmpdir(), 'kavilo-bench-startup-'));
  const configHome = mkdtempSync(join(tmpdir(), 'kavilo-bench-config-'));
  const watch = await watchForMainWindow();
  const started = Date.now();
  const child = spawn(appBinary, [workspace], {
    env: { ...process.env, XDG_CONFIG_HOME: configHome },
    stdio: 'ignore',
  });
  try {
    const shown = await Promise.race([watch.shown, sleep(30_000).then(() => Number.NaN)]);
    return shown - started;
  } finally {
    watch.stop();
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await exited;
    rmSync(workspace, { recursive: true, force: true });
    rmSync(configHome, { recursive: true, force: true });
  }
}

interface Run {
  window: number;
  engine: number;
  pageLoading: number;
  welcome: number;
  cpu: number;
  memory: number;
}

async function oneRun(): Promise<Run> {
  const window = await directWindow();
  const workspace = mkdtempSync(join(tmpdir(), 'kavilo-bench-startup-'));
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
    const family = appFamily();
    const since = family[0] === undefined ? Number.NaN : processStartedAt(family[0]);
    return {
      window,
      engine: page.origin - since,
      pageLoading: page.origin + page.interactive - since,
      welcome: page.origin + page.welcome - since,
      cpu: cpuTime(family),
      memory: memory(family),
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
console.log(
  `start-up on an empty workspace, ${RUNS} runs, from the program's start (load average ${loadavg()[0]?.toFixed(1)}):`,
);
console.log(`  window on screen with the loading screen   ${figure((run) => run.window)}`);
console.log(`  page's own loading screen laid out         ${figure((run) => run.pageLoading)}`);
console.log(`  welcome screen drawn                       ${figure((run) => run.welcome)}`);
console.log(`  CPU time of app and engine until welcome   ${figure((run) => run.cpu)}`);
console.log('references from the same run:');
console.log(`  bare program start (kavilo --version)      median ${median(bare).toFixed(0)} ms`);
console.log(`  web engine ready to load the page          ${figure((run) => run.engine)}`);
console.log(
  `memory with the welcome screen up (PSS, app and web engine): median ${median(runs.map((run) => run.memory)).toFixed(0)} MB`,
);
