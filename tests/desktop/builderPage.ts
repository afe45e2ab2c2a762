// Page object for the builder view in the desktop app: stable test ids, and waits that poll the
// page until it shows what a step expects.
import type { DesktopApp } from './webdriver';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export class BuilderPage {
  constructor(readonly app: DesktopApp) {}

  /** Waits until the page script's value is accepted. */
  async until<T>(script: string, accept: (value: T) => boolean, timeoutMs = 20_000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    let last: T | undefined;
    while (Date.now() < deadline) {
      last = await this.app.execute<T>(script);
      if (accept(last)) return last;
      await sleep(100);
    }
    throw new Error(`Timed out; last value ${JSON.stringify(last)}`);
  }

  async waitForApp(): Promise<void> {
    await this.until<boolean>(
      `return document.querySelector('[data-testid="app-frame"]') !== null;`,
      Boolean,
    );
  }

  async open(): Promise<void> {
    await this.app.click('[data-testid="tab-builder"]');
    await this.until<boolean>(
      `return document.querySelector('[data-testid="view-builder"]') !== null;`,
      Boolean,
    );
  }

  /** A screenshot taken once the page has painted its current state. */
  async screenshot(name: string): Promise<void> {
    await this.app.execute(
      `await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));`,
    );
    await this.app.screenshot(name);
  }

  async heading(): Promise<string> {
    return this.app.text('.builder-title');
  }

  /** Types into the request field and sends with the Enter key. */
  async ask(text: string): Promise<void> {
    await this.app.type('[data-testid="builder-field"]', text);
    await this.app.type('[data-testid="builder-field"]', '\uE007');
  }

  async fieldValue(): Promise<string> {
    return this.app.execute<string>(`return document.querySelector('[data-testid="builder-field"]').value;`);
  }

  /** The shown cards, as role and text. */
  async cards(): Promise<{ role: string; text: string }[]> {
    return this.app.execute(`
      return [...document.querySelectorAll('[data-testid^="builder-message-"]')].map((card) => ({
        role: card.getAttribute('data-testid').replace('builder-message-', ''),
        text: card.querySelector('.block-markdown').textContent.trim(),
      }));`);
  }

  async waitForCards(count: number): Promise<{ role: string; text: string }[]> {
    return this.until<{ role: string; text: string }[]>(
      `return [...document.querySelectorAll('[data-testid^="builder-message-"]')].map((card) => ({
        role: card.getAttribute('data-testid').replace('builder-message-', ''),
        text: card.querySelector('.block-markdown').textContent.trim(),
      }));`,
      (cards) => cards.length === count,
    );
  }

  /** Waits for the preview and returns its heading, rows and apply button text. */
  async waitForPreview(): Promise<{ heading: string; rows: string[]; apply: string; destructive: boolean }> {
    return this.until(
      `const preview = document.querySelector('[data-testid="builder-preview"]');
       if (!preview) return null;
       return {
         heading: preview.querySelector('.builder-preview-heading').textContent,
         rows: [...preview.querySelectorAll('[data-testid="builder-preview-rows"] li')].map((li) => li.textContent),
         apply: preview.querySelector('[data-testid="preview-apply"]').textContent,
         destructive: preview.classList.contains('destructive'),
       };`,
      (value) => value !== null,
    );
  }

  async apply(): Promise<void> {
    await this.app.click('[data-testid="preview-apply"]');
  }

  async cancel(): Promise<void> {
    await this.app.click('[data-testid="preview-cancel"]');
  }

  /** Waits until no request runs (the send button's state follows the store). */
  async idle(): Promise<void> {
    await this.until<boolean>(
      `return document.querySelector('[data-testid="builder-thinking"]') === null &&
        document.querySelector('[data-testid="builder-preview"]') === null &&
        !document.querySelector('[data-testid="save-status"]').textContent.includes('…');`,
      Boolean,
    );
  }

  async error(): Promise<string> {
    return this.app.waitForText('[data-testid="builder-error"]', (text) => text !== '');
  }
}
