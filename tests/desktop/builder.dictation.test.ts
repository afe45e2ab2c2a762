// Dictating a builder command in the desktop app with a real recording from WebKit's mock
// microphone: the recording goes through the host to the shared AI stand-in, and the transcription
// lands in the composer after what was typed. A failed transcription is retried from the held
// recording without recording again.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { AiStandIn } from '../support/aiStandIn';
import { BuilderPage } from './builderPage';
import { DesktopApp } from './webdriver';

const ACCESS_CODE = `kv_${'A1b2C3d4E5'.repeat(4)}xyz`;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('dictating a builder command in the desktop app', () => {
  let standIn: AiStandIn;
  let workspace: string;
  let app: DesktopApp;
  let builder: BuilderPage;

  const status = () => app.text('[data-testid="dictation-status"]');
  const mainButton = () => app.text('[data-testid="dictation-main"]');

  async function record(): Promise<void> {
    await app.click('[data-testid="dictation-main"]');
    await app.waitForText(
      '[data-testid="dictation-status"]',
      (text) => text === 'Recording · up to 3 minutes',
    );
    expect(await mainButton()).toBe('Stop and transcribe');
    await sleep(1_500);
    await app.click('[data-testid="dictation-main"]');
  }

  beforeAll(async () => {
    standIn = await AiStandIn.start();
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-desktop-dictation-'));
    mkdirSync(join(workspace, '.kavilo'), { recursive: true });
    writeFileSync(join(workspace, '.kavilo', 'ai-access.json'), JSON.stringify({ code: ACCESS_CODE }));
    app = await DesktopApp.start({ workspace, env: { KAVILO_SERVICE_URL: standIn.origin } });
    builder = new BuilderPage(app);
    await builder.waitForApp();
    await builder.open();
  });

  afterAll(async () => {
    await app?.stop();
    await standIn?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('records, transcribes through the shared AI and puts the text after what was typed', async () => {
    expect(ACCESS_CODE).toHaveLength(46);
    await app.type('[data-testid="builder-field"]', 'Please:');
    standIn.answerMedia({ body: { text: 'Make the interface more compact.' } });
    await record();
    await builder.until<string>(
      `return document.querySelector('[data-testid="builder-field"]').value;`,
      (value) => value === 'Please:\nMake the interface more compact.',
    );
    expect(await status()).toBe('');

    const upload = standIn.requests.find((request) => request.path === '/kavilo-ai/v1/media/recognize')!;
    expect(upload.headers.authorization).toBe(`Bearer ${ACCESS_CODE}`);
    const payload = upload.body as { data: string; name: string };
    expect(payload.name).toMatch(/^Command\.(webm|m4a|ogg)$/);
    expect(payload.data).toMatch(/^data:audio\/(webm|mp4|ogg);base64,[A-Za-z0-9+/]{100,}/);
  });

  it('keeps the recording after a failed transcription and retries it without recording again', async () => {
    await app.execute(`
      const field = document.querySelector('[data-testid="builder-field"]');
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, '');
      field.dispatchEvent(new Event('input', { bubbles: true }));`);
    standIn.answerMedia({ status: 429, body: { error: { code: 'daily_limit' } } });
    await record();
    expect(await app.waitForText('[data-testid="dictation-error"]', (text) => text !== '')).toBe(
      'Shared AI daily limit reached. Try again tomorrow.',
    );
    expect(await mainButton()).toBe('Retry recognition');
    await builder.screenshot('builder-dictation-retry');

    const uploads = () => standIn.requests.filter((request) => request.path.endsWith('/media/recognize'));
    const first = uploads().at(-1)!.body;
    standIn.answerMedia({ body: { text: 'Hide the right panel.' } });
    await app.click('[data-testid="dictation-main"]');
    await builder.until<string>(
      `return document.querySelector('[data-testid="builder-field"]').value;`,
      (value) => value === 'Hide the right panel.',
    );
    // The same recording was sent again.
    expect(uploads().at(-1)!.body).toEqual(first);
    expect(await mainButton()).toBe('Dictate a command');
    expect(
      await app.execute<boolean>(
        `return document.querySelector('[data-testid="dictation-error"]') === null;`,
      ),
    ).toBe(true);
  });
});
