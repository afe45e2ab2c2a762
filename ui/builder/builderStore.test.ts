import { describe, expect, it } from 'vitest';
import { block, id, thought } from '../model/operations/testSupport';
import { WorkspacePersistence } from '../model/persistence';
import { indentedJson } from '../model/persistence/jsonText';
import type { ChatMessage } from '../model/records';
import { createAppStore } from '../model/store/appStore';
import { MemoryFileBackend } from '../model/storage/memoryFileBackend';
import { serializeThought } from '../model/thoughtFile';
import { AI_PROVIDER_UNAVAILABLE, createBuilderStore, HISTORY_NOT_SAVED } from './builderStore';
import { builderSystemPrompt } from './systemPrompt';
import { calling, saying, ScriptedClient, toolCall } from './testSupport';

const plan = thought(1, 'Plan', { blocks: [block(11, 'one')] });

async function setup(files: Record<string, string> = {}) {
  const backend = new MemoryFileBackend({ [`thoughts/${plan.id}.md`]: serializeThought(plan), ...files });
  const app = createAppStore(new WorkspacePersistence(backend));
  await app.getState().load();
  const client = new ScriptedClient([]);
  const builder = createBuilderStore({ app, client });
  const savedConversation = (): unknown => JSON.parse(backend.files.get('.kavilo/builder.json') ?? 'null');
  return { backend, app, builder, savedConversation };
}

/** Answers every preview with `answer` as soon as it appears. */
function answerPreviews(builder: ReturnType<typeof createBuilderStore>, answer: boolean) {
  const seen: { rows: string[]; destructive: boolean }[] = [];
  builder.subscribe((state) => {
    if (!state.pending) return;
    seen.push({ rows: state.pending.rows, destructive: state.pending.destructive });
    state.pending.resolve(answer);
  });
  return seen;
}

describe('BuilderStore.send', () => {
  it('sends the system message, the earlier conversation and the request, and saves all but the system message', async () => {
    const { builder, savedConversation } = await setup();
    const earlier: ChatMessage[] = [
      { role: 'user', content: 'Hello' },
      { role: 'assistant', content: 'Hi!' },
    ];
    builder.getState().showSaved(earlier);
    const client = new ScriptedClient([saying('Sure.')]);
    await builder.getState().send('  Make it calm. ', client);

    expect(client.requests[0]).toEqual([
      { role: 'system', content: builderSystemPrompt('en') },
      ...earlier,
      { role: 'user', content: '  Make it calm. ' },
    ]);
    const expected = [...earlier, { role: 'user', content: '  Make it calm. ' }, saying('Sure.')];
    expect(savedConversation()).toEqual(expected);
    expect(builder.getState()).toMatchObject({ running: false, pending: null, error: null });
    expect(builder.getState().messages.filter((m) => m.role !== 'system')).toEqual(expected);
  });

  it('rebuilds the system message in the current language for every request', async () => {
    const { app, builder } = await setup();
    const client = new ScriptedClient([saying('One.'), saying('Два.')]);
    await builder.getState().send('first', client);
    const { thoughts, workspace } = app.getState();
    await app.getState().commit({ thoughts, workspace: { ...workspace, language: 'ru' } });
    await builder.getState().send('второй', client);
    expect(client.requests[0]![0]!.content).toBe(builderSystemPrompt('en'));
    expect(client.requests[1]![0]!.content).toBe(builderSystemPrompt('ru'));
    // Only one system message is ever sent, and none is saved.
    expect(client.requests[1]!.filter((m) => m.role === 'system')).toHaveLength(1);
  });

  it('sends reasoning members back to the provider in the next request', async () => {
    const { builder } = await setup();
    const thinking: ChatMessage = {
      role: 'assistant',
      content: null,
      reasoning_content: 'The user wants a narrower sidebar.',
      reasoning_details: [{ type: 'reasoning.encrypted', data: 'abc' }],
      tool_calls: [toolCall('get_workspace_state')],
    };
    const client = new ScriptedClient([thinking, saying('Here it is.')]);
    await builder.getState().send('Show me the layout', client);
    expect(client.requests[1]).toContainEqual(thinking);
  });

  it('applies an approved batch and saves the conversation after it', async () => {
    const { app, builder, backend } = await setup();
    const seen = answerPreviews(builder, true);
    await builder
      .getState()
      .send(
        'Make the sidebar narrower.',
        new ScriptedClient([calling(toolCall('set_sidebar_width', { width: 220 })), saying('Done.')]),
      );
    expect(seen).toEqual([{ rows: ['Sidebar width: 280 → 220'], destructive: false }]);
    expect(app.getState().workspace.layout.sidebar.width).toBe(220);
    expect(JSON.parse(backend.files.get('.kavilo/layout.json')!).layout.sidebar.width).toBe(220);
    expect(app.getState().workspace.builderMessages.at(-1)).toEqual(saying('Done.'));
  });

  it('commits nothing but the conversation when the person cancels a deletion', async () => {
    const { builder, backend } = await setup();
    const thoughtFile = backend.files.get(`thoughts/${plan.id}.md`);
    const seen = answerPreviews(builder, false);
    await builder
      .getState()
      .send(
        'Delete the plan',
        new ScriptedClient([calling(toolCall('delete_thought', { id: id(1) })), saying('Kept.')]),
      );
    expect(seen).toEqual([{ rows: ['Delete Thought: Plan (1 block)'], destructive: true }]);
    expect(backend.files.get(`thoughts/${plan.id}.md`)).toBe(thoughtFile);
    const saved = JSON.parse(backend.files.get('.kavilo/builder.json')!) as ChatMessage[];
    expect(JSON.parse(saved.find((m) => m.role === 'tool')!.content!)).toEqual({
      cancelled: true,
      message: 'User declined this change. Nothing was applied.',
    });
  });

  it.each([
    [
      'its message',
      new Error('AI provider returned HTTP 401. Check model, API key and quota.'),
      'AI provider returned HTTP 401. Check model, API key and quota.',
    ],
    ['no message', new Error(''), AI_PROVIDER_UNAVAILABLE],
  ])('shows a failed request with %s and still saves what was said', async (_what, failure, text) => {
    const { builder, savedConversation } = await setup();
    await builder.getState().send('Hi', new ScriptedClient([failure]));
    expect(builder.getState().error).toBe(text);
    expect(builder.getState().running).toBe(false);
    expect(savedConversation()).toEqual([{ role: 'user', content: 'Hi' }]);
  });

  it('says so when the conversation cannot be saved, and loses no thought', async () => {
    const { app, builder, backend } = await setup();
    backend.failNextCommit = 'Could not save file. Check disk space.';
    await builder.getState().send('Hi', new ScriptedClient([saying('Hello.')]));
    expect(builder.getState().error).toBe(HISTORY_NOT_SAVED);
    expect(app.getState().thoughts).toEqual([plan]);
    expect(backend.files.has('.kavilo/builder.json')).toBe(false);
    expect(builder.getState().messages.at(-1)).toEqual(saying('Hello.'));
  });

  it('does not wait for another save in progress: the conversation stays unsaved and the failure says so', async () => {
    const { app, builder, backend } = await setup();
    const client = {
      supportsTools: () => true,
      // Another save starts while the model is thinking, and is still running when the answer comes.
      sendConversation: async () => {
        app.setState({ busy: true });
        return saying('Hello.');
      },
    };
    await builder.getState().send('Hi', client);
    expect(builder.getState().error).toBe(HISTORY_NOT_SAVED);
    expect(backend.files.has('.kavilo/builder.json')).toBe(false);
  });

  it('ignores a second request while one runs', async () => {
    const { builder } = await setup();
    let answer!: (message: ChatMessage) => void;
    const slow = {
      supportsTools: () => true,
      sendConversation: () => new Promise<ChatMessage>((resolve) => (answer = resolve)),
    };
    const first = builder.getState().send('first', slow);
    const second = new ScriptedClient([saying('never')]);
    await builder.getState().send('second', second);
    expect(second.requests).toHaveLength(0);
    answer(saying('first done'));
    await first;
    expect(builder.getState().messages.map((m) => m.content)).not.toContain('second');
  });

  it('keeps the live conversation when the saved one is shown during a request', async () => {
    const { builder } = await setup();
    let answer!: (message: ChatMessage) => void;
    const slow = {
      supportsTools: () => true,
      sendConversation: () => new Promise<ChatMessage>((resolve) => (answer = resolve)),
    };
    const running = builder.getState().send('live', slow);
    builder.getState().showSaved([{ role: 'user', content: 'old' }]);
    expect(builder.getState().messages.at(-1)).toEqual({ role: 'user', content: 'live' });
    answer(saying('ok'));
    await running;
  });
});

describe('BuilderStore.clear', () => {
  it('empties the saved and shown conversation', async () => {
    const { builder, backend } = await setup();
    await builder.getState().send('Hi', new ScriptedClient([saying('Hello.')]));
    builder.setState({ error: 'old failure' });
    await builder.getState().clear();
    expect(builder.getState()).toMatchObject({ messages: [], error: null });
    expect(backend.files.get('.kavilo/builder.json')).toBe(indentedJson([]));
  });

  it('leaves the conversation as it was when the commit fails', async () => {
    const { builder, backend } = await setup();
    await builder.getState().send('Hi', new ScriptedClient([saying('Hello.')]));
    const before = builder.getState().messages;
    backend.failNextCommit = 'Could not save file. Check disk space.';
    await expect(builder.getState().clear()).rejects.toThrow('Could not save file. Check disk space.');
    expect(builder.getState().messages).toBe(before);
    expect(JSON.parse(backend.files.get('.kavilo/builder.json')!)).toHaveLength(2);
  });
});
