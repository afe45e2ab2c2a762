// The graph view in the real app: WebKitGTK's WebGL draws it under Xvfb, and a click on a node
// opens that thought.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { serializeThought } from '../../ui/model/thoughtFile';
import { seededId, seededThought } from '../browser/graphWorkspace';
import { DesktopApp } from './webdriver';

describe('desktop graph view', () => {
  let workspace: string;
  let app: DesktopApp;

  beforeAll(async () => {
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-graph-'));
    mkdirSync(join(workspace, 'thoughts'));
    const thoughts = [
      seededThought(1, 'Garden', { links: [2, 3], blocks: ['Beds and paths'] }),
      seededThought(2, 'Seeds', { blocks: ['Tomatoes'] }),
      seededThought(3, 'Compost', { tags: ['soil'] }),
      seededThought(4, 'Pond', { links: [1] }),
    ];
    for (const thought of thoughts) {
      writeFileSync(join(workspace, 'thoughts', `${thought.id}.md`), serializeThought(thought));
    }
    app = await DesktopApp.start({ workspace });
  });

  afterAll(async () => {
    await app?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('draws every thought with WebGL and opens the clicked one', async () => {
    await app.waitForText('[data-testid="thought-count"]', (text) => text.startsWith('4 thoughts'));
    await app.click('[data-testid="tab-graph"]');
    const keys = await app.execute<string[]>(`
      for (let i = 0; i < 100; i++) {
        const probe = [...document.querySelectorAll('div')].find((d) => d.graphProbe)?.graphProbe;
        if (probe && probe.nodeKeys().length) return probe.nodeKeys().sort();
        await new Promise((r) => setTimeout(r, 100));
      }
      return [];`);
    expect(keys).toEqual([1, 2, 3, 4].map(seededId));
    await app.screenshot('desktop-graph');

    const opened = await app.execute<string>(`
      const host = [...document.querySelectorAll('div')].find((d) => d.graphProbe);
      const at = host.graphProbe.nodePosition(${JSON.stringify(seededId(4))});
      const box = host.getBoundingClientRect();
      const target = document.elementFromPoint(box.left + at.x, box.top + at.y);
      const options = { bubbles: true, clientX: box.left + at.x, clientY: box.top + at.y, button: 0, pointerId: 1 };
      for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click']) {
        const Event = type.startsWith('pointer') ? PointerEvent : MouseEvent;
        target.dispatchEvent(new Event(type, options));
      }
      for (let i = 0; i < 50; i++) {
        const heading = document.querySelector('[data-testid="thought-title"], h1');
        if (heading && heading.textContent.includes('Pond')) return heading.textContent;
        await new Promise((r) => setTimeout(r, 100));
      }
      return document.querySelector('[data-testid="breadcrumb-view"]')?.textContent ?? '';`);
    expect(opened).toContain('Pond');
  });
});
