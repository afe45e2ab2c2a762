import { describe, expect, it, vi } from 'vitest';
import { applyToolCall } from '../model/operations';
import type { WorkspaceSnapshot } from '../model/operations';
import { block, id, NOW, snapshot, thought } from '../model/operations/testSupport';
import { deepFreeze } from '../model/records';
import type { ChatMessage } from '../model/records';
import { STALE_REVISION } from '../model/store/appStore';
import { applyCall } from './applyCall';
import {
  CHANGE_DECLINED,
  runToolRounds,
  SAVE_FAILED,
  TOOL_LIMIT_REACHED,
  type BuilderWorkspace,
  type ConfirmChanges,
} from './toolRounds';
import { calling, saying, ScriptedClient, toolCall, toolResults } from './testSupport';

const DECLINED = { cancelled: true, message: CHANGE_DECLINED };

/** A workspace in memory with the store's revision rule. */
function memoryWorkspace(initial: WorkspaceSnapshot) {
  let state = initial;
  let revision = 1;
  const commits: { next: WorkspaceSnapshot; expected: number }[] = [];
  const workspace: BuilderWorkspace & {
    commits: typeof commits;
    failNext: unknown;
    bump(): void;
  } = {
    commits,
    failNext: undefined,
    snapshot: () => state,
    revision: () => revision,
    commit: async (next, expected) => {
      if (workspace.failNext !== undefined) {
        const failure = workspace.failNext;
        workspace.failNext = undefined;
        throw failure;
      }
      if (expected !== revision) throw new Error(STALE_REVISION);
      commits.push({ next, expected });
      state = next;
      revision += 1;
    },
    bump: () => {
      revision += 1;
    },
  };
  return workspace;
}

const plan = thought(1, 'Plan', { blocks: [block(11, 'one'), block(12, 'two')], tags: ['work'] });
const trip = thought(2, 'Trip', { links: [id(1)] });
const start = () => snapshot([plan, trip]);

interface Run {
  messages: ChatMessage[];
  confirm: ReturnType<typeof vi.fn<ConfirmChanges>>;
  client: ScriptedClient;
  workspace: ReturnType<typeof memoryWorkspace>;
  failure: unknown;
}

async function run(
  answers: (ChatMessage | Error)[],
  answer: boolean | ((rows: string[], destructive: boolean) => Promise<boolean>) = true,
  initial: WorkspaceSnapshot = start(),
): Promise<Run> {
  const workspace = memoryWorkspace(initial);
  const client = new ScriptedClient(answers);
  const confirm = vi.fn<ConfirmChanges>(typeof answer === 'function' ? answer : async () => answer);
  const messages: ChatMessage[] = [{ role: 'user', content: 'Please.' }];
  let failure: unknown;
  try {
    await runToolRounds(messages, client, confirm, () => undefined, { workspace, now: () => NOW });
  } catch (error) {
    failure = error;
  }
  return { messages, confirm, client, workspace, failure };
}

describe('runToolRounds', () => {
  it('ends after one request when the answer calls no tool', async () => {
    const { messages, client, confirm, failure } = await run([saying('Nothing to change.')]);
    expect(failure).toBeUndefined();
    expect(client.requests).toHaveLength(1);
    expect(confirm).not.toHaveBeenCalled();
    expect(messages.at(-1)).toEqual(saying('Nothing to change.'));
  });

  it('previews, commits with the noted revision and reports ok', async () => {
    const width = toolCall('set_sidebar_width', { width: 220 });
    const { messages, confirm, workspace, client } = await run([calling(width), saying('Narrower now.')]);
    expect(confirm).toHaveBeenCalledWith(['Sidebar width: 280 → 220'], false);
    expect(workspace.commits).toHaveLength(1);
    expect(workspace.commits[0]!.expected).toBe(1);
    expect(workspace.snapshot().workspace.layout.sidebar.width).toBe(220);
    expect(toolResults(messages).get(width.id)).toEqual({ ok: true });
    // The model sees its call and the result before its final answer.
    expect(client.requests[1]!.slice(-2)).toEqual([
      calling(width),
      { role: 'tool', tool_call_id: width.id, content: '{"ok":true}' },
    ]);
  });

  it('turns an unknown tool, bad arguments and non-JSON arguments into errors while later calls run', async () => {
    const unknown = toolCall('format_disk');
    const badWidth = toolCall('set_sidebar_width', { width: 199 });
    const extra = toolCall('set_theme', { theme: 'dark', reason: 'nicer' });
    const notJson = toolCall('set_density', '{mode: compact');
    const missing = toolCall('delete_thought', { id: id(99) });
    const density = toolCall('set_density', { mode: 'compact' });
    const { messages, confirm, workspace } = await run([
      calling(unknown, badWidth, extra, notJson, missing, density),
      saying('Compact it is.'),
    ]);
    const results = toolResults(messages);
    expect(results.get(unknown.id)).toEqual({ error: 'Unknown Builder tool' });
    expect(results.get(badWidth.id)).toEqual({ error: 'Invalid arguments for set_sidebar_width' });
    expect(results.get(extra.id)).toEqual({ error: 'Invalid arguments for set_theme' });
    expect((results.get(notJson.id) as { error: string }).error).toMatch(/JSON/);
    expect(results.get(missing.id)).toEqual({ error: 'Thought no longer exists' });
    expect(results.get(density.id)).toEqual({ ok: true });
    expect(confirm).toHaveBeenCalledWith(['Density: comfortable → compact'], false);
    expect(workspace.snapshot().workspace.layout.appearance.density).toBe('compact');
  });

  it('shows no preview for a batch whose only call fails, and sends the error back', async () => {
    const invented = toolCall('rename_thought', { id: id(42), title: 'Ghost' });
    const { messages, confirm, workspace } = await run([
      calling(invented),
      saying('That id does not exist.'),
    ]);
    expect(confirm).not.toHaveBeenCalled();
    expect(workspace.commits).toHaveLength(0);
    expect(toolResults(messages).get(invented.id)).toEqual({ error: 'Thought no longer exists' });
  });

  it('keeps a read made before the first change when the person cancels', async () => {
    const list = toolCall('list_thoughts');
    const rename = toolCall('rename_thought', { id: id(1), title: 'Plans' });
    const { messages, workspace, confirm } = await run([calling(list, rename), saying('Cancelled.')], false);
    expect(confirm).toHaveBeenCalledWith(['Rename Thought: Plan → Plans'], false);
    const results = toolResults(messages);
    expect(results.get(list.id)).toMatchObject([{ title: 'Plan', blockCount: 2 }, { title: 'Trip' }]);
    expect(results.get(rename.id)).toEqual(DECLINED);
    expect(workspace.commits).toHaveLength(0);
    expect(workspace.snapshot()).toEqual(start());
  });

  it('lets a read see an earlier change of the batch, and cancels it with that change', async () => {
    const rename = toolCall('rename_thought', { id: id(1), title: 'Plans' });
    const read = toolCall('get_thought', { id: id(1) });
    const approved = await run([calling(rename, read), saying('Renamed.')], true);
    expect(toolResults(approved.messages).get(read.id)).toMatchObject({ title: 'Plans' });

    const cancelled = await run([calling(rename, read), saying('Left as it was.')], false);
    expect(toolResults(cancelled.messages).get(read.id)).toEqual(DECLINED);
    expect(toolResults(cancelled.messages).get(rename.id)).toEqual(DECLINED);
  });

  it('refuses the batch when anything was committed while the preview was open', async () => {
    const workspace = memoryWorkspace(start());
    const list = toolCall('list_thoughts');
    const tag = toolCall('add_tag', { thoughtId: id(2), tag: 'travel' });
    const messages: ChatMessage[] = [{ role: 'user', content: 'Tag the trip.' }];
    const client = new ScriptedClient([calling(list, tag), saying('The workspace changed.')]);
    const confirm = async () => {
      // Someone saves while the person looks at the preview.
      workspace.bump();
      return true;
    };
    await runToolRounds(messages, client, confirm, () => undefined, { workspace, now: () => NOW });
    expect(workspace.commits).toHaveLength(0);
    expect(workspace.snapshot()).toEqual(start());
    const results = toolResults(messages);
    expect(results.get(tag.id)).toEqual({ error: STALE_REVISION });
    expect(results.get(list.id)).toMatchObject([{ title: 'Plan' }, { title: 'Trip' }]);
  });

  it.each([
    [
      'with its message',
      new Error('Could not save file. Check disk space.'),
      'Could not save file. Check disk space.',
    ],
    ['without one', new Error(''), SAVE_FAILED],
  ])('reports a failed commit %s to every dependent call', async (_what, failure, text) => {
    const workspace = memoryWorkspace(start());
    workspace.failNext = failure;
    const theme = toolCall('set_theme', { theme: 'dark' });
    const messages: ChatMessage[] = [{ role: 'user', content: 'Dark please.' }];
    await runToolRounds(
      messages,
      new ScriptedClient([calling(theme), saying('Failed.')]),
      async () => true,
      () => {},
      {
        workspace,
      },
    );
    expect(toolResults(messages).get(theme.id)).toEqual({ error: text });
    expect(workspace.snapshot()).toEqual(start());
  });

  it('adds one layout history entry for a batch of several layout calls', async () => {
    const { workspace } = await run([
      calling(
        toolCall('set_sidebar_width', { width: 220 }),
        toolCall('set_panel_visibility', { panel: 'rightPanel', visible: false }),
        toolCall('reorder_navigation', { items: ['thoughts', 'builder', 'graph'] }),
      ),
      saying('Done.'),
    ]);
    const { layout, history } = workspace.snapshot().workspace;
    expect(history).toEqual([start().workspace.layout]);
    expect(layout).toMatchObject({ sidebar: { width: 220 }, rightPanel: { visible: false } });
    expect(layout.navigation).toEqual(['thoughts', 'builder', 'graph']);
  });

  it('adds no history entry for a batch that changes only thoughts', async () => {
    const { workspace } = await run([
      calling(toolCall('add_tag', { thoughtId: id(2), tag: 'x' })),
      saying('Ok'),
    ]);
    expect(workspace.snapshot().workspace.history).toEqual([]);
    expect(workspace.snapshot().thoughts[1]!.tags).toEqual(['x']);
  });

  it('flags a deletion as destructive and lists what goes', async () => {
    const remove = toolCall('delete_thought', { id: id(1) });
    const { confirm, messages, workspace } = await run([calling(remove), saying('Kept.')], false);
    expect(confirm).toHaveBeenCalledWith(['Delete Thought: Plan (2 blocks)', 'Links · Trip: Plan → '], true);
    expect(toolResults(messages).get(remove.id)).toEqual(DECLINED);
    expect(workspace.snapshot().thoughts.map((t) => t.title)).toEqual(['Plan', 'Trip']);
  });

  it('never makes an eleventh request, and ends with the results of the tenth batch', async () => {
    const batches = Array.from({ length: 11 }, () => calling(toolCall('get_workspace_state')));
    const { failure, client, messages } = await run(batches);
    expect(client.requests).toHaveLength(10);
    expect((failure as Error).message).toBe(TOOL_LIMIT_REACHED);
    expect(messages.at(-1)).toMatchObject({ role: 'tool', tool_call_id: batches[9]!.tool_calls![0]!.id });
    expect(messages).toHaveLength(1 + 10 * 2);
  });

  it('keeps earlier approved batches when a later request fails', async () => {
    const { workspace, failure, messages } = await run([
      calling(toolCall('set_theme', { theme: 'dark' })),
      new Error('AI request timed out.'),
    ]);
    expect((failure as Error).message).toBe('AI request timed out.');
    expect(workspace.snapshot().workspace.layout.appearance.theme).toBe('dark');
    expect(messages.map((message) => message.role)).toEqual(['user', 'assistant', 'tool']);
  });

  it('hands a copy of the conversation to update after every change', async () => {
    const workspace = memoryWorkspace(start());
    const seen: number[] = [];
    const messages: ChatMessage[] = [{ role: 'user', content: 'Go.' }];
    await runToolRounds(
      messages,
      new ScriptedClient([calling(toolCall('list_thoughts'), toolCall('list_thoughts')), saying('Listed.')]),
      async () => true,
      (copy) => {
        expect(copy).not.toBe(messages);
        seen.push(copy.length);
      },
      { workspace },
    );
    expect(seen).toEqual([2, 4, 5]);
  });
});

describe('applyCall', () => {
  const frozen = deepFreeze(
    snapshot([
      plan,
      trip,
      thought(3, 'Ideas', {
        blocks: [
          block(31, 'See [[Plan]]', [{ id: id(32), name: 'a.png', data: 'data:image/png;base64,AA==' }]),
        ],
      }),
    ]),
  );

  it.each([
    ['get_workspace_state', {}],
    ['set_sidebar_width', { width: 300 }],
    ['set_sidebar_width', { width: 280 }],
    ['set_panel_visibility', { panel: 'graphNavigation', visible: false }],
    ['set_panel_visibility', { panel: 'sidebar', visible: true }],
    ['reorder_navigation', { items: ['graph', 'thoughts', 'builder'] }],
    ['set_default_view', { view: 'graph' }],
    ['set_font_scale', { scale: 1.3 }],
    ['list_thoughts', {}],
    ['create_thought', { title: 'New' }],
    ['create_thought', {}],
    ['rename_thought', { id: id(1), title: 'Plans' }],
    ['delete_thought', { id: id(1) }],
    ['get_thought', { id: id(3) }],
    ['search_thoughts', { query: 'plan' }],
    ['link_thoughts', { sourceId: id(3), targetId: id(2) }],
    ['unlink_thoughts', { sourceId: id(3), targetId: id(2) }],
    ['add_tag', { thoughtId: id(1), tag: 'Work' }],
    ['remove_tag', { thoughtId: id(1), tag: 'none' }],
  ])('agrees with the copying executor on %s %j, on a frozen snapshot', (name, args) => {
    const call = { id: 'c', type: 'function' as const, function: { name, arguments: JSON.stringify(args) } };
    const shared = applyCall(frozen, call, NOW);
    const copied = applyToolCall(frozen, call, { now: NOW });
    // New thoughts get random ids: compare everything else.
    const withoutNewIds = (value: unknown) =>
      JSON.parse(
        JSON.stringify(value).replace(
          /"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"/g,
          '"new"',
        ),
      );
    expect(withoutNewIds(shared.next)).toEqual(withoutNewIds(copied.next));
    expect(withoutNewIds(shared.result)).toEqual(withoutNewIds(copied.result));
    expect([shared.changed, shared.layoutChanged]).toEqual([copied.changed, copied.layoutChanged]);
  });

  it('shares every record a call leaves alone', () => {
    const { next } = applyCall(frozen, toolCall('add_tag', { thoughtId: id(2), tag: 'travel' }), NOW);
    expect(next.thoughts[0]).toBe(frozen.thoughts[0]);
    expect(next.thoughts[2]).toBe(frozen.thoughts[2]);
    expect(next.thoughts[1]).not.toBe(frozen.thoughts[1]);
    expect(next.workspace).toBe(frozen.workspace);
  });

  it('fails with the layout check when an operation would break the layout', () => {
    const broken = deepFreeze({
      ...frozen,
      workspace: {
        ...frozen.workspace,
        layout: { ...frozen.workspace.layout, navigation: ['thoughts', 'graph'] },
      },
    }) as WorkspaceSnapshot;
    expect(() => applyCall(broken, toolCall('set_theme', { theme: 'dark' }), NOW)).toThrow();
    expect(() => applyToolCall(broken, toolCall('set_theme', { theme: 'dark' }), { now: NOW })).toThrow();
  });
});
