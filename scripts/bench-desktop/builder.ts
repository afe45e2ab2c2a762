// One builder round as the person waits for it in the real desktop app, over a generated
// 10,000-thought workspace, with a scripted provider on 127.0.0.1 that answers at once:
//   send → the preview of 5 tool calls is on screen (relay, apply, preview, drawing), and
//   "Apply changes" → the sidebar drawn at its new width (the store shows a change only once it is
//   saved, so this is the commit with its disk time, and the redraw).
// The page's own work apart from disk time is measured by scripts/bench/builder.bench.ts; this one
// shows what the person waits for, relay and disk included, on JavaScriptCore rather than Node.
// Reference from the same run: a manual layout change ("Toggle right panel") until it is saved.
// Run under a display:  xvfb-run -a npx tsx scripts/bench-desktop/builder.ts
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { AiStandIn, chatAnswer, textAnswer } from '../../tests/support/aiStandIn';
import { DesktopApp } from '../../tests/desktop/webdriver';
import { generateListing, roundCalls } from '../bench/builder.bench';
import { median } from '../bench/support';

// Measured as a person gets it: the window's own choice of compositing for this machine.
process.env.KAVILO_COMPOSITING ??= 'auto';

const ROUNDS = 5;

const workspace = mkdtempSync(join(tmpdir(), 'kavilo-bench-builder-'));
for (const [path, text] of Object.entries(generateListing(20250301))) {
  mkdirSync(join(workspace, dirname(path)), { recursive: true });
  writeFileSync(join(workspace, path), text);
}
const standIn = await AiStandIn.start();
const app = await DesktopApp.start({
  workspace,
  env: { KAVILO_AI_BASE_URL: standIn.origin, KAVILO_AI_MODEL: 'bench', KAVILO_SERVICE_URL: standIn.origin },
});

/** Resolves in the page once `condition` holds at a frame; returns the milliseconds since `start`. */
const waitInPage = (condition: string) => `
  await new Promise((resolve, reject) => {
    const deadline = performance.now() + 60000;
    const check = () => {
      if (${condition}) resolve();
      else if (performance.now() > deadline) reject(new Error('timed out'));
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
  return performance.now() - start;`;

const begin = `const start = performance.now();`;

const saved = `!document.querySelector('[data-testid="save-status"]').textContent.includes('…')`;

try {
  await app.execute(`
    ${begin}
    ${waitInPage(`document.querySelector('[data-testid="app-frame"]') !== null`)}`);
  await app.click('[data-testid="tab-builder"]');

  const previews: number[] = [];
  const applies: number[] = [];
  for (let run = 0; run < ROUNDS; run += 1) {
    const calls = roundCalls(run);
    standIn.answerChat(chatAnswer({ content: null, tool_calls: calls }), textAnswer('Done.'));
    previews.push(
      await app.execute<number>(`
        const field = document.querySelector('[data-testid="builder-field"]');
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, 'Tidy up ${run}');
        field.dispatchEvent(new Event('input', { bubbles: true }));
        await new Promise((resolve) => requestAnimationFrame(resolve));
        ${begin}
        document.querySelector('[data-testid="builder-send"]').click();
        ${waitInPage(`document.querySelectorAll('[data-testid="builder-preview-rows"] li').length === 4`)}`),
    );
    const width = run % 2 === 0 ? 220 : 300;
    applies.push(
      await app.execute<number>(`
        ${begin}
        document.querySelector('[data-testid="preview-apply"]').click();
        ${waitInPage(
          `Math.round(document.querySelector('[data-testid="sidebar"]').getBoundingClientRect().width) === ${width}`,
        )}`),
    );
    // The model's last answer and the saved conversation, before the next round.
    await app.execute(`
      ${begin}
      ${waitInPage(`document.querySelector('[data-testid="builder-thinking"]') === null && ${saved}`)}`);
  }

  const toggles: number[] = [];
  for (let run = 0; run < ROUNDS; run += 1) {
    toggles.push(
      await app.execute<number>(`
        ${begin}
        document.querySelector('[data-testid="toggle-right-panel"]').click();
        await new Promise((resolve) => setTimeout(resolve, 0));
        ${waitInPage(saved)}`),
    );
  }

  const format = (waits: number[]) =>
    `median ${median(waits).toFixed(0)} ms, best ${Math.min(...waits).toFixed(0)} ms`;
  console.log(`desktop builder round over 10,000 thoughts (${ROUNDS} rounds, provider answering at once)`);
  console.log(`  send → preview of 5 calls on screen: ${format(previews)}`);
  console.log(`  "Apply changes" → sidebar redrawn at its new width (disk included): ${format(applies)}`);
  console.log(`reference, same run: "Toggle right panel" → saved (disk included): ${format(toggles)}`);
} finally {
  await app.stop();
  await standIn.stop();
  rmSync(workspace, { recursive: true, force: true });
}
