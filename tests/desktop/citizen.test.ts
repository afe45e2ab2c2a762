// The app as a desktop program: the folder on its command line, the window it remembers, the
// keyboard shortcuts a person presses, and one instance per workspace.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { appBinary, DesktopApp } from './webdriver';

const CONTROL = '\uE009';
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The app processes started on `workspace` (found by the variable the driver hands them). */
function appProcessesOn(workspace: string): number[] {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] !== appBinary) return false;
        return readFileSync(`/proc/${pid}/environ`, 'utf8')
          .split('\0')
          .includes(`KAVILO_WORKSPACE=${workspace}`);
      } catch {
        return false;
      }
    })
    .map(Number);
}

/**
 * Presses a chord on the program's window through the X server, as a keyboard would: the desktop
 * host's own shortcuts (Ctrl+Q, Ctrl+W) never see keys that the driver hands the page directly.
 */
function pressOnWindowOf(pid: number, chord: string): void {
  const xdotool = (...args: string[]) => {
    const done = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 15_000 });
    if (done.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${done.stderr}`);
    return done.stdout.trim();
  };
  const [window] = xdotool(
    'search',
    '--sync',
    '--onlyvisible',
    '--all',
    '--pid',
    String(pid),
    '--name',
    '^Kavilo Voriruza$',
  ).split('\n');
  xdotool('windowfocus', '--sync', window ?? '');
  // Through the X test extension, to whichever window has the focus: a real key press.
  xdotool('key', chord);
}

async function waitUntil(check: () => boolean, timeoutMs = 15_000): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (check()) return true;
    await sleep(100);
  }
  return check();
}

describe('the desktop program', () => {
  const folders: string[] = [];
  const folder = (name: string) => {
    const made = mkdtempSync(join(tmpdir(), `kavilo-${name}-`));
    folders.push(made);
    return made;
  };

  afterAll(() => {
    for (const made of folders) rmSync(made, { recursive: true, force: true });
  });

  it('opens the folder named on its command line rather than the one in the variable', async () => {
    const fromVariable = folder('variable');
    const fromLine = folder('line');
    const app = await DesktopApp.start({ workspace: fromVariable, args: [fromLine] });
    try {
      await app.waitForText('[data-testid="welcome"]', (text) => text.includes('Create your first thought'));
      await app.click('[data-testid="create-first-thought"]');
      await app.waitForText('[data-testid="thought-count"]', (text) => text.startsWith('1 thought'));
      expect(readdirSync(join(fromLine, 'thoughts'))).toHaveLength(1);
      expect(existsSync(join(fromVariable, 'thoughts'))).toBe(false);
    } finally {
      await app.stop();
    }
  });

  it('answers Ctrl+N, Ctrl+K and Ctrl+comma pressed on the keyboard', async () => {
    const workspace = folder('keys');
    const app = await DesktopApp.start({ workspace });
    try {
      await app.waitForText('[data-testid="welcome"]', (text) => text.includes('Create your first thought'));
      await app.pressChord(CONTROL, 'n');
      await app.waitForText('[data-testid="thought-count"]', (text) => text.startsWith('1 thought'));
      expect(readdirSync(join(workspace, 'thoughts'))).toHaveLength(1);

      await app.pressChord(CONTROL, 'k');
      await sleep(300);
      expect(
        await app.execute<string | null>(
          "return document.activeElement?.getAttribute('data-testid') ?? null;",
        ),
      ).toBe('thought-search');

      await app.pressChord(CONTROL, ',');
      await app.waitForText('[data-testid="settings-dialog"]', (text) => text.length > 0);
      // Escape closes the dialog.
      await app.pressChord('\uE00C');
      await sleep(300);
      expect(await app.execute<boolean>("return document.querySelector('dialog[open]') === null;")).toBe(
        true,
      );
    } finally {
      await app.stop();
    }
  });

  it('remembers the size and position of the window for the workspace, and Ctrl+W closes it', async () => {
    const workspace = folder('window');
    const configHome = folder('config');
    const first = await DesktopApp.start({ workspace, configHome });
    try {
      await first.waitForText('[data-testid="welcome"]', (text) => text.length > 0);
      await first.setWindowRect({ x: 70, y: 60, width: 1040, height: 720 });
      await sleep(500);
      const [pid] = appProcessesOn(workspace);
      expect(pid).toBeDefined();
      pressOnWindowOf(pid as number, 'ctrl+w');
      // Closing the only window ends the program, which writes down where its window was.
      expect(await waitUntil(() => appProcessesOn(workspace).length === 0)).toBe(true);
    } finally {
      await first.stop().catch(() => undefined);
    }
    const saved = JSON.parse(
      readFileSync(join(configHome, 'kavilo-voriruza', 'window-state.json'), 'utf8'),
    ) as {
      windows: { width: number; height: number; x: number; y: number; maximized: boolean }[];
    };
    expect(saved.windows[0]).toMatchObject({ width: 1040, height: 720, x: 70, y: 60, maximized: false });

    const second = await DesktopApp.start({ workspace, configHome });
    try {
      await second.waitForText('[data-testid="welcome"]', (text) => text.length > 0);
      expect(await second.windowRect()).toMatchObject({ x: 70, y: 60, width: 1040, height: 720 });
    } finally {
      await second.stop();
    }
  });

  describe('with a session bus', () => {
    let bus: ChildProcess;
    let address: string;

    beforeAll(async () => {
      bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
        stdio: ['ignore', 'pipe', 'ignore'],
      });
      const lines = createInterface({ input: bus.stdout! });
      address = await new Promise<string>((resolve) => lines.once('line', resolve));
    });

    afterAll(() => {
      bus?.kill();
    });

    /** Starts the program as a person would, without the driver; resolves when it leaves. */
    const startAgain = (workspace: string) => {
      const child = spawn(appBinary, [workspace], {
        env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address, KAVILO_WORKSPACE: '' },
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      let out = '';
      child.stdout.on('data', (chunk: Buffer) => (out += chunk.toString()));
      const ended = new Promise<{ code: number | null; out: string }>((resolve) =>
        child.on('exit', (code) => resolve({ code, out })),
      );
      return { child, ended };
    };

    it('brings the open window forward when started again on its workspace, and opens a second workspace apart', async () => {
      const workspace = folder('unique');
      const other = folder('other');
      const app = await DesktopApp.start({ workspace, env: { DBUS_SESSION_BUS_ADDRESS: address } });
      try {
        await app.waitForText('[data-testid="welcome"]', (text) => text.length > 0);
        // Another spelling of the same folder reaches the same instance.
        const again = startAgain(`${workspace}/thoughts/..`);
        const answer = await again.ended;
        expect(answer.code).toBe(0);
        expect(answer.out).toBe(
          `Kavilo Voriruza is already open on ${workspace}; its window comes to the front.\n`,
        );
        expect(appProcessesOn(workspace)).toHaveLength(1);

        const second = startAgain(other);
        try {
          const left = await Promise.race([second.ended, sleep(4000).then(() => null)]);
          expect(left).toBeNull();
          expect(existsSync(join(other, '.kavilo'))).toBe(true);
          // Ctrl+Q there quits that program only.
          pressOnWindowOf(second.child.pid as number, 'ctrl+q');
          expect((await second.ended).code).toBe(0);
        } finally {
          second.child.kill('SIGTERM');
          await second.ended;
        }
        // The first window is still there and still answers.
        await app.pressChord(CONTROL, 'n');
        await app.waitForText('[data-testid="thought-count"]', (text) => text.startsWith('1 thought'));
      } finally {
        await app.stop();
      }
    });
  });
});
