// Times read_workspace of a generated 10,000-thought workspace (~40 MB) as the page sees it in the
// real desktop app: from the call to the parsed object. Run under a display:
//   xvfb-run -a npx tsx scripts/bench-desktop/bridge.ts [count]
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DesktopApp } from '../../tests/desktop/webdriver';

// Measured as a person gets it: the window's own choice of compositing for this machine.
process.env.KAVILO_COMPOSITING ??= 'auto';

const count = Number(process.argv[2] ?? 10_000);
const workspace = mkdtempSync(join(tmpdir(), 'kavilo-bench-bridge-'));
mkdirSync(join(workspace, 'thoughts'));
const words = ['idea', 'мысль', 'graph', 'link', 'note', 'garden', 'day', '[[Thought 7]]', '#tag'];
let bytes = 0;
for (let i = 0; i < count; i++) {
  let text = `---\nid: 00000000-0000-4000-8000-${String(100000000000 + i)}\ntitle: Thought ${i}\ntags: []\n---\n`;
  for (let w = 0; text.length < 4000; w++)
    text += words[(i * 7 + w * 13) % words.length] + (w % 11 ? ' ' : '\n');
  bytes += Buffer.byteLength(text);
  writeFileSync(join(workspace, 'thoughts', `thought-${i}.md`), text);
}

const app = await DesktopApp.start({ workspace });
try {
  const runs = await app.execute<number[]>(`
    const times = [];
    for (let i = 0; i < 5; i++) {
      const start = performance.now();
      const listing = await window.__kaviloHost.invoke('read_workspace');
      times.push(performance.now() - start);
      if (Object.keys(listing).length !== ${count}) throw new Error('wrong count');
    }
    return times;`);
  runs.sort((a, b) => a - b);
  console.log(`read_workspace through the bridge: ${count} thoughts, ${(bytes / 1e6).toFixed(1)} MB`);
  console.log(
    `  best ${runs[0]!.toFixed(0)} ms, median ${runs[2]!.toFixed(0)} ms (5 calls, parsed in the page)`,
  );
} finally {
  await app.stop();
  rmSync(workspace, { recursive: true, force: true });
}
