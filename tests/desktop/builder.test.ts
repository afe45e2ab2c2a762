// The builder journey in the real desktop app: the host relays every request to a scripted
// OpenAI-compatible stand-in on 127.0.0.1. A layout change is previewed, approved and lands on
// disk; a deletion is flagged, cancelled and leaves every file untouched; the conversation
// survives a restart.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ChatMessage } from '../../ui/model/records';
import { serializeThought } from '../../ui/model/thoughtFile';
import { AiStandIn, textAnswer, toolCallsAnswer } from '../support/aiStandIn';
import { BuilderPage } from './builderPage';
import { DesktopApp } from './webdriver';

const OLD_PLAN = {
  id: '0f8fad5b-d9cb-469f-a165-70867728950e',
  title: 'Old plan',
  createdAt: '2025-01-01T00:00:00.000Z',
  updatedAt: '2025-01-02T00:00:00.000Z',
  parentId: null,
  tags: ['work'],
  links: [],
  blocks: [
    {
      id: '7c9e6679-7425-40de-944b-e07fc1f90ae7',
      content: 'First step',
      createdAt: '2025-01-01T00:00:00.000Z',
      updatedAt: '2025-01-01T00:00:00.000Z',
    },
    {
      id: '16fd2706-8baf-433b-82eb-8c7fada847da',
      content: 'Second step',
      createdAt: '2025-01-01T00:00:00.000Z',
      updatedAt: '2025-01-01T00:00:00.000Z',
    },
  ],
};

/** Every file of the workspace except backups, path to text. */
function filesOf(workspace: string): Record<string, string> {
  const files: Record<string, string> = {};
  for (const folder of ['thoughts', '.kavilo']) {
    for (const entry of readdirSync(join(workspace, folder), { withFileTypes: true })) {
      if (entry.isFile())
        files[`${folder}/${entry.name}`] = readFileSync(join(workspace, folder, entry.name), 'utf8');
    }
  }
  return files;
}

const readJson = (workspace: string, path: string): unknown =>
  JSON.parse(readFileSync(join(workspace, path), 'utf8'));

describe('the AI builder in the desktop app', () => {
  let standIn: AiStandIn;
  let workspace: string;
  let app: DesktopApp;
  let builder: BuilderPage;

  const start = async () => {
    app = await DesktopApp.start({
      workspace,
      env: {
        KAVILO_AI_BASE_URL: `${standIn.origin}/`,
        KAVILO_AI_API_KEY: 'stand-in-key',
        KAVILO_AI_MODEL: 'stand-in-model',
        KAVILO_SERVICE_URL: standIn.origin,
      },
    });
    builder = new BuilderPage(app);
    await builder.waitForApp();
  };

  beforeAll(async () => {
    standIn = await AiStandIn.start();
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-desktop-builder-'));
    mkdirSync(join(workspace, 'thoughts'));
    writeFileSync(join(workspace, 'thoughts', `${OLD_PLAN.id}.md`), serializeThought(OLD_PLAN));
    await start();
  });

  afterAll(async () => {
    await app?.stop();
    await standIn?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('previews "Make the sidebar narrower.", applies it on approval and saves layout and conversation', async () => {
    await builder.open();
    expect(await builder.heading()).toBe('Make room for your mind.');
    expect(await app.text('[data-testid="builder-suggestions"]')).toContain('Make the sidebar narrower.');

    standIn.answerChat(
      toolCallsAnswer(['get_workspace_state', {}]),
      toolCallsAnswer(['set_sidebar_width', { width: 220 }]),
      textAnswer('The sidebar is now **220 pixels** wide.'),
    );
    await builder.ask('Make the sidebar narrower.');

    const preview = await builder.waitForPreview();
    expect(preview).toEqual({
      heading: 'A small change to your space',
      rows: ['Sidebar width: 280 → 220'],
      apply: 'Apply changes',
      destructive: false,
    });
    // Nothing is written before the person approves.
    expect(
      JSON.parse(filesOf(workspace)['.kavilo/layout.json'] ?? '{"layout":{"sidebar":{"width":280}}}').layout
        .sidebar.width,
    ).toBe(280);
    await builder.screenshot('builder-preview');

    const [first, second] = await standIn.waitForChats(2);
    expect(first).toMatchObject({ model: 'stand-in-model', tool_choice: 'auto' });
    expect((first!.tools as unknown[]).length).toBe(20);
    const sent = first!.messages as ChatMessage[];
    expect(sent.map((message) => message.role)).toEqual(['system', 'user']);
    expect(sent[0]!.content).toMatch(/\nThe interface language is English\. Reply in English/);
    expect(sent[1]!.content).toBe('Make the sidebar narrower.');
    const stateResult = (second!.messages as ChatMessage[]).at(-1)!;
    expect(stateResult.role).toBe('tool');
    expect(JSON.parse(stateResult.content!)).toMatchObject({
      layout: { sidebar: { width: 280 } },
      components: {},
    });

    await builder.apply();
    const cards = await builder.waitForCards(2);
    expect(cards).toEqual([
      { role: 'user', text: 'Make the sidebar narrower.' },
      { role: 'assistant', text: 'The sidebar is now 220 pixels wide.' },
    ]);
    await builder.until<number>(
      `return Math.round(document.querySelector('[data-testid="sidebar"]').getBoundingClientRect().width);`,
      (width) => width === 220,
    );
    await builder.until<string>(
      `return document.querySelector('[data-testid="save-status"]').textContent;`,
      (text) => !text.includes('…'),
    );
    await builder.screenshot('builder-conversation');

    const layout = readJson(workspace, '.kavilo/layout.json') as {
      layout: { sidebar: { width: number } };
      history: unknown[];
    };
    expect(layout.layout.sidebar.width).toBe(220);
    expect(layout.history).toHaveLength(1);
    const conversation = readJson(workspace, '.kavilo/builder.json') as ChatMessage[];
    expect(conversation.map((message) => message.role)).toEqual([
      'user',
      'assistant',
      'tool',
      'assistant',
      'tool',
      'assistant',
    ]);
    expect(conversation.some((message) => message.role === 'system')).toBe(false);
    expect(JSON.parse(conversation[4]!.content!)).toEqual({ ok: true });
    const third = (await standIn.waitForChats(3))[2]!;
    expect((third.messages as ChatMessage[]).at(-1)).toMatchObject({ role: 'tool', content: '{"ok":true}' });
  });

  it('flags a deletion, and Cancel leaves every file untouched and tells the model', async () => {
    const before = filesOf(workspace);
    standIn.answerChat(
      toolCallsAnswer(['delete_thought', { id: OLD_PLAN.id }]),
      textAnswer('I left **Old plan** alone.'),
    );
    await builder.ask('Delete the old plan.');

    const preview = await builder.waitForPreview();
    expect(preview).toEqual({
      heading: 'Review deletion carefully',
      rows: ['Delete Thought: Old plan (2 blocks)'],
      apply: 'Confirm deletion & apply',
      destructive: true,
    });
    // Leaving the view does not cancel the preview; coming back shows it again.
    await app.click('[data-testid="tab-thoughts"]');
    await builder.until<boolean>(
      `return document.querySelector('[data-testid="view-builder"]') === null;`,
      Boolean,
    );
    await builder.open();
    expect((await builder.waitForPreview()).rows).toEqual(['Delete Thought: Old plan (2 blocks)']);
    await builder.screenshot('builder-destructive-preview');

    await builder.cancel();
    await builder.waitForCards(4);
    await builder.until<string>(
      `return document.querySelector('[data-testid="save-status"]').textContent;`,
      (text) => !text.includes('…'),
    );
    const after = filesOf(workspace);
    const { ['.kavilo/builder.json']: conversationBefore, ...restBefore } = before;
    const { ['.kavilo/builder.json']: conversationAfter, ...restAfter } = after;
    expect(restAfter).toEqual(restBefore);
    expect(conversationAfter).not.toBe(conversationBefore);

    const lastRequest = (await standIn.waitForChats(5))[4]!.messages as ChatMessage[];
    expect(JSON.parse(lastRequest.at(-1)!.content!)).toEqual({
      cancelled: true,
      message: 'User declined this change. Nothing was applied.',
    });
  });

  it('shows the saved conversation after a restart', async () => {
    await app.stop();
    await start();
    await builder.open();
    const cards = await builder.waitForCards(4);
    expect(cards.map((card) => card.role)).toEqual(['user', 'assistant', 'user', 'assistant']);
    expect(cards[3]!.text).toBe('I left Old plan alone.');
    expect(
      await app.execute<boolean>(
        `return document.querySelector('[data-testid="builder-suggestions"]') === null;`,
      ),
    ).toBe(true);
  });

  it('shows a provider failure in place and still saves what was asked', async () => {
    standIn.answerChat({ status: 401, body: { error: { message: 'bad key' } } });
    await builder.ask('Make the interface more compact.');
    expect(await builder.error()).toBe(
      'AI provider returned HTTP 401. Check model, API key and quota. For 502/503/504, check VPN or proxy routing.',
    );
    await builder.until<number>(
      `return 0;`,
      () =>
        (readJson(workspace, '.kavilo/builder.json') as ChatMessage[]).at(-1)?.content ===
        'Make the interface more compact.',
    );
  });
});
