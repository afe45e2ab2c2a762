// Page object for the thought list, thought view and right panel in browser mode, on top of the
// shell's page object (workspace files in the browser's private storage, reload, settled).
import type { Locator } from 'playwright-core';
import { parseThought } from '../../ui/model/thoughtFile';
import type { Thought } from '../../ui/model/records';
import type { ShellPage } from './shellPage';

export class ThoughtsPage {
  constructor(readonly shell: ShellPage) {}

  get page() {
    return this.shell.page;
  }

  byId(id: string): Locator {
    return this.shell.byId(id);
  }

  title(): Promise<string | null> {
    return this.byId('thought-title').textContent();
  }

  blocks(): Locator {
    return this.byId('block-card');
  }

  block(index: number): Locator {
    return this.blocks().nth(index);
  }

  /**
   * The rendered text of every block, in order, white space collapsed. (Not `innerText`: blocks
   * out of view are not laid out, and their `innerText` is empty until they are.)
   */
  blockTexts(): Promise<string[]> {
    return this.blocks()
      .locator('.block-markdown')
      .evaluateAll((nodes) => nodes.map((node) => (node.textContent ?? '').replace(/\s+/g, ' ').trim()));
  }

  /** Types into the composer and sends with Enter; waits for the block to appear and the save to end. */
  async write(text: string): Promise<void> {
    const before = await this.blocks().count();
    await this.byId('composer').fill(text);
    await this.byId('composer').press('Enter');
    await this.blocks().nth(before).waitFor();
    await this.shell.settled();
  }

  /** Answers the open prompt dialog: a text for a text prompt, or just confirms. */
  async answerPrompt(text?: string): Promise<void> {
    const dialog = this.byId('prompt-dialog');
    await dialog.waitFor();
    if (text !== undefined) await this.byId('prompt-field').fill(text);
    await this.byId('prompt-submit').click();
    await dialog.waitFor({ state: 'detached' });
    await this.shell.settled();
  }

  promptTitle(): Promise<string | null> {
    return this.byId('prompt-dialog').locator('h2').first().textContent();
  }

  row(title: string): Locator {
    return this.byId('thought-row').filter({
      has: this.page.getByRole('button', { name: title, exact: true }),
    });
  }

  async openFromList(title: string): Promise<void> {
    await this.row(title).getByRole('button', { name: title, exact: true }).click();
    await this.page.waitForFunction(
      (expected) => document.querySelector('[data-testid="thought-title"]')?.textContent === expected,
      title,
    );
  }

  /** Every thought file of the workspace, parsed, by title. */
  async thoughtFiles(): Promise<Map<string, Thought>> {
    const files = await this.shell.workspaceFiles();
    const thoughts = new Map<string, Thought>();
    for (const [path, text] of Object.entries(files)) {
      if (!path.startsWith('thoughts/')) continue;
      const thought = parseThought(text);
      thoughts.set(thought.title, thought);
    }
    return thoughts;
  }

  async thoughtFile(title: string): Promise<Thought> {
    const thought = (await this.thoughtFiles()).get(title);
    if (!thought) throw new Error(`No thought file titled ${JSON.stringify(title)}.`);
    return thought;
  }
}
