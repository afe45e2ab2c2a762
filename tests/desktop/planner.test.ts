// The journal and the tasks in the real desktop app: a journal entry and a task written through
// the views land on disk, through the host's commit, with exactly the expected bytes.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dateKey } from '../../ui/planner/dates';
import { DesktopApp } from './webdriver';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('journal and tasks in the desktop app', () => {
  let workspace: string;
  let app: DesktopApp;
  // The app and this test share the machine's time zone, so they agree on today.
  const today = dateKey();

  async function until<T>(script: string, accept: (value: T) => boolean, timeoutMs = 20_000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    let last: T | undefined;
    while (Date.now() < deadline) {
      last = await app.execute<T>(script);
      if (accept(last)) return last;
      await sleep(100);
    }
    throw new Error(`Timed out; last value ${JSON.stringify(last)}`);
  }

  const loaded = (view: string) =>
    until<boolean>(
      `return document.querySelector('[data-testid="view-${view}"]')?.dataset.loaded === 'true';`,
      Boolean,
    );

  async function settled(): Promise<void> {
    await until<string>(
      `return document.querySelector('[data-testid="save-status"]')?.textContent ?? '';`,
      (text) => text === 'Saved locally',
    );
  }

  beforeAll(async () => {
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-desktop-planner-'));
    app = await DesktopApp.start({ workspace });
    await until<boolean>(`return document.querySelector('[data-testid="app-frame"]') !== null;`, Boolean);
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it("writes today's journal page to its file as it is typed", async () => {
    await app.click('[data-testid="tab-journal"]');
    await loaded('journal');
    await app.type('[data-testid="journal-text"]', 'Desktop diary: ёлка, naïve café.');
    await settled();
    expect(readFileSync(join(workspace, 'journal', `${today}.md`), 'utf8')).toBe(
      'Desktop diary: ёлка, naïve café.',
    );
    await app.screenshot('desktop-journal');
  });

  it('shows the page another program changed while the journal is open, without a reload', async () => {
    writeFileSync(join(workspace, 'journal', `${today}.md`), 'Rewritten in another editor.');
    await until<string>(
      `return document.querySelector('[data-testid="journal-text"]')?.value ?? '';`,
      (text) => text === 'Rewritten in another editor.',
    );
    expect(
      await app.execute<boolean>(`return document.querySelector('[data-testid="view-journal"]') !== null;`),
    ).toBe(true);
  });

  it('writes a planned task to the day file as two-space JSON with a final line feed', async () => {
    await app.click('[data-testid="tab-tasks"]');
    await loaded('tasks');
    await app.type('[data-testid="new-task-form"] [data-testid="task-form-title"]', '  Water the plants  ');
    await app.type('[data-testid="new-task-form"] [data-testid="task-form-time"]', '09:30');
    await app.click('[data-testid="new-task-form"] [data-testid="task-form-submit"]');
    await until<number>(
      `return document.querySelectorAll('[data-testid="task-card"]').length;`,
      (n) => n === 1,
    );
    await settled();
    await app.click('[data-testid="task-check"]');
    await until<boolean>(`return document.querySelector('[data-testid="task-check"]').checked;`, Boolean);
    await settled();

    const text = readFileSync(join(workspace, 'tasks', `${today}.json`), 'utf8');
    const id = (JSON.parse(text) as { tasks: { id: string }[] }).tasks[0]?.id ?? '';
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(text).toBe(
      [
        '{',
        '  "version": 1,',
        '  "tasks": [',
        '    {',
        `      "id": "${id}",`,
        '      "title": "Water the plants",',
        '      "time": "09:30",',
        '      "completed": true,',
        '      "subtasks": []',
        '    }',
        '  ]',
        '}',
        '',
      ].join('\n'),
    );
    expect(
      await app.execute<string>(
        `return document.querySelector('[data-testid="tasks-progress-text"]').textContent;`,
      ),
    ).toBe('1 of 1 completed');
    await app.screenshot('desktop-tasks');
  });
});
