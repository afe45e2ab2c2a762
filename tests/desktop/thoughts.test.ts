// The main thought journey in the real desktop app: blocks written through the composer (the first
// names the thought), a wiki link followed to a missing thought and created, a tag added, and the
// thought's file read from disk afterwards holds exactly what the screen shows; and a footnote
// link that moves within its block instead of leaving the app.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Thought } from '../../ui/model/records';
import { parseThought } from '../../ui/model/thoughtFile';
import { DesktopApp } from './webdriver';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('thoughts in the desktop app', () => {
  let workspace: string;
  let app: DesktopApp;

  /** Every thought file on disk, parsed, by title. */
  function thoughtsOnDisk(): Map<string, Thought> {
    const folder = join(workspace, 'thoughts');
    const thoughts = new Map<string, Thought>();
    for (const name of readdirSync(folder).filter((file) => file.endsWith('.md'))) {
      const thought = parseThought(readFileSync(join(folder, name), 'utf8'));
      thoughts.set(thought.title, thought);
    }
    return thoughts;
  }

  /** Waits until the page reports the expected value, polling a script. */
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

  const blockCount = `return document.querySelectorAll('[data-testid="block-card"]').length;`;
  const title = `return document.querySelector('[data-testid="thought-title"]')?.textContent ?? null;`;
  const saved = `return document.querySelector('[data-testid="save-status"]')?.textContent ?? '';`;

  async function settled(): Promise<void> {
    await until<string>(saved, (text) => text !== '' && !text.includes('…'));
  }

  async function write(text: string): Promise<void> {
    const before = await app.execute<number>(blockCount);
    await app.type('[data-testid="composer"]', text);
    await app.click('button[aria-label="Send thought"]');
    await until<number>(blockCount, (count) => count === before + 1);
    await settled();
  }

  async function answerPrompt(text?: string): Promise<void> {
    await app.find('[data-testid="prompt-dialog"]');
    if (text !== undefined) await app.type('[data-testid="prompt-field"]', text);
    await app.click('[data-testid="prompt-submit"]');
    await until<boolean>(
      `return document.querySelector('[data-testid="prompt-dialog"]') === null;`,
      (gone) => gone,
    );
    await settled();
  }

  beforeAll(async () => {
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-desktop-thoughts-'));
    app = await DesktopApp.start({ workspace });
    await until<boolean>(
      `return document.querySelector('[data-testid="app-frame"]') !== null;`,
      (open) => open,
    );
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('writes blocks, follows a wiki link to a new thought, tags it, and the files match the screen', async () => {
    await app.click('[data-testid="new-thought"]');
    await until<string | null>(title, (text) => text === 'Untitled Thought');

    await write('Plan for *Monday* [[Trip]] and more words here');
    await write('Second thought with **bold** text');
    await write('Third one with a [link](https://example.com)');
    expect(await app.execute<string | null>(title)).toBe('Plan for Monday Trip and more');

    await app.click('.wiki-link.broken');
    expect(await app.text('[data-testid="prompt-dialog"] h2')).toBe('Create “Trip”?');
    await answerPrompt();
    await until<string | null>(title, (text) => text === 'Trip');

    await app.click('.tag-add');
    await answerPrompt('Travel');
    await until<string>(
      `return document.querySelector('[data-testid="tag-chip"]')?.textContent ?? '';`,
      (text) => text.includes('Travel'),
    );
    await app.screenshot('desktop-thoughts');

    const onDisk = thoughtsOnDisk();
    expect([...onDisk.keys()].sort()).toEqual(['Plan for Monday Trip and more', 'Trip']);
    expect(onDisk.get('Trip')?.tags).toEqual(['Travel']);
    const plan = onDisk.get('Plan for Monday Trip and more')!;
    expect(plan.blocks.map((block) => block.content)).toEqual([
      'Plan for *Monday* [[Trip]] and more words here',
      'Second thought with **bold** text',
      'Third one with a [link](https://example.com)',
    ]);

    // Back on the first thought, the screen shows the same blocks, now with a working link.
    await app.click('[data-testid="backlinks"] .panel-link');
    await until<string | null>(title, (text) => text === 'Plan for Monday Trip and more');
    const shown = await app.execute<{ texts: string[]; times: string[]; broken: number }>(`
      const cards = [...document.querySelectorAll('[data-testid="block-card"]')];
      return {
        texts: cards.map((card) => card.querySelector('.block-markdown').textContent.replace(/\\s+/g, ' ').trim()),
        times: cards.map((card) => card.querySelector('time').getAttribute('datetime')),
        broken: document.querySelectorAll('.wiki-link.broken').length,
      };`);
    expect(shown).toEqual({
      texts: [
        'Plan for Monday Trip and more words here',
        'Second thought with bold text',
        'Third one with a link',
      ],
      times: plan.blocks.map((block) => block.createdAt),
      broken: 0,
    });
  });

  it('follows a footnote within its own block and stays on the app', async () => {
    await app.click('[data-testid="new-thought"]');
    await until<string | null>(title, (text) => text === 'Untitled Thought');
    // Typed line breaks take a key round trip each, so the composer gets its text as a paste would.
    const text = ['See this[^1]', ...Array.from({ length: 30 }, () => 'filler'), '[^1]: The note'].join(
      '\n\n',
    );
    await app.execute(`
      const field = document.querySelector('[data-testid="composer"]');
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, ${JSON.stringify(text)});
      field.dispatchEvent(new Event('input', { bubbles: true }));`);
    const before = await app.execute<number>(blockCount);
    await app.click('button[aria-label="Send thought"]');
    await until<number>(blockCount, (count) => count === before + 1);
    await settled();
    const contents = [...thoughtsOnDisk().values()].flatMap((thought) =>
      thought.blocks.map((b) => b.content),
    );
    expect(contents).toContain(text);

    // The place of an element wholly inside the window, or null. A link is clicked only once its
    // place held still for a poll: the driver aims at where the element was, and a view still
    // gliding moves it from under the pointer.
    const placeInView = (selector: string) => `
      const element = document.querySelector(${JSON.stringify(selector)});
      if (!element) return null;
      const box = element.getBoundingClientRect();
      return box.top >= 0 && box.bottom <= window.innerHeight ? box.top : null;`;
    async function untilStillInView(selector: string): Promise<void> {
      let previous: number | null = null;
      await until<number | null>(placeInView(selector), (top) => {
        const still = top !== null && top === previous;
        previous = top;
        return still;
      });
    }
    const note = 'li[id="user-content-fn-1"]';
    const reference = '[data-footnote-ref]';

    // The new block is shown to its end, so its note and not its reference.
    await untilStillInView(note);
    expect(await app.execute<number | null>(placeInView(reference))).toBeNull();

    // Scrolled back up as a person would with the wheel, which also tells the view to stop
    // holding the end in place on a slow machine.
    await app.execute(`
      window.dispatchEvent(new WheelEvent('wheel', { deltaY: -600 }));
      document.querySelector(${JSON.stringify(reference)}).scrollIntoView({ block: 'center' });`);
    await untilStillInView(reference);
    expect(await app.execute<number | null>(placeInView(note))).toBeNull();
    await app.click(reference);
    await untilStillInView(note);
    await app.click('[data-footnote-backref]');
    await untilStillInView(reference);
    expect(await app.execute<string>('return location.href')).toBe('kavilo://app/index.html');
  });
});
