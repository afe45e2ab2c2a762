// The graph view in the real app: WebKitGTK's WebGL draws it under Xvfb, its physics runs in a
// worker loaded from the app's own scheme under the app's content security policy, a dragged node
// pulls the graph along, and a click on a node opens that thought.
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

  it('moves the graph with the physics worker while a node is dragged', async () => {
    await app.waitForText('[data-testid="thought-count"]', (text) => text.startsWith('4 thoughts'));
    await app.click('[data-testid="tab-graph"]');
    const dragged = await app.execute<{
      engine: string | null;
      subSteps: number;
      frames: number;
      moved: number;
      neighbourMoved: number;
    }>(`
      const wait = (ms) => new Promise((r) => setTimeout(r, ms));
      let host = null;
      for (let i = 0; i < 100 && !host?.graphProbe?.renders(); i++) {
        host = document.querySelector('[data-testid="graph-canvas"]');
        await wait(100);
      }
      const probe = host.graphProbe;
      const key = ${JSON.stringify(seededId(1))};
      const neighbour = ${JSON.stringify(seededId(2))};
      const from = probe.nodePosition(key);
      const neighbourFrom = probe.nodePosition(neighbour);
      const box = host.getBoundingClientRect();
      const mouse = (type, x, y, target) => target.dispatchEvent(new MouseEvent(type, { bubbles: true,
        cancelable: true, clientX: box.left + x, clientY: box.top + y, button: 0, buttons: 1 }));
      mouse('mousedown', from.x, from.y, document.elementFromPoint(box.left + from.x, box.top + from.y));
      for (let step = 1; step <= 10; step++) {
        mouse('mousemove', from.x + step * 12, from.y + step * 8, document);
        await wait(50);
      }
      // The worker sends positions as it steps: wait until the node has followed the pointer.
      for (let i = 0; i < 100; i++) {
        const at = probe.nodePosition(key);
        if (Math.hypot(at.x - from.x, at.y - from.y) > 60) break;
        await wait(100);
      }
      mouse('mouseup', from.x + 120, from.y + 80, document);
      const at = probe.nodePosition(key);
      const neighbourAt = probe.nodePosition(neighbour);
      return {
        engine: host.dataset.physics ?? null,
        subSteps: probe.subSteps(),
        frames: probe.physicsFrames(),
        moved: Math.hypot(at.x - from.x, at.y - from.y),
        neighbourMoved: Math.hypot(neighbourAt.x - neighbourFrom.x, neighbourAt.y - neighbourFrom.y),
      };`);
    expect(dragged.engine).toBe('worker');
    expect(dragged.subSteps).toBeGreaterThan(0);
    expect(dragged.frames).toBeGreaterThan(0);
    expect(dragged.moved).toBeGreaterThan(60);
    // Its linked neighbour is pulled along by the spring between them.
    expect(dragged.neighbourMoved).toBeGreaterThan(0);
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

    // The renderer hit-tests against the positions it last drew, which trail the simulation
    // by a frame while the layout still moves: let it settle, and click again if a click
    // landed where the node had just been.
    const opened = await app.execute<string>(`
      const host = [...document.querySelectorAll('div')].find((d) => d.graphProbe);
      const wait = (ms) => new Promise((r) => setTimeout(r, ms));
      for (let i = 0; i < 50 && host.graphProbe.moving(); i++) await wait(100);
      for (let attempt = 0; attempt < 5; attempt++) {
        const at = host.graphProbe.nodePosition(${JSON.stringify(seededId(4))});
        const box = host.getBoundingClientRect();
        const target = document.elementFromPoint(box.left + at.x, box.top + at.y);
        const options = { bubbles: true, clientX: box.left + at.x, clientY: box.top + at.y, button: 0, pointerId: 1 };
        for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click']) {
          const Event = type.startsWith('pointer') ? PointerEvent : MouseEvent;
          target.dispatchEvent(new Event(type, options));
        }
        for (let i = 0; i < 10; i++) {
          const heading = document.querySelector('[data-testid="thought-title"], h1');
          if (heading && heading.textContent.includes('Pond')) return heading.textContent;
          await wait(100);
        }
      }
      return document.querySelector('[data-testid="breadcrumb-view"]')?.textContent ?? '';`);
    expect(opened).toContain('Pond');
  });
});
