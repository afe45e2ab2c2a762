// One builder tool round over a generated 10,000-thought workspace: five tool calls applied to the
// working state, the preview, and the approved commit through the real store and persistence,
// with a backend that takes each batch in memory, so only the page's own work is timed (no disk).
// Target: under 100 ms per round. For reference, the same run times the copying executor (a deep
// copy and two whole-workspace JSON texts per call) on the same five calls, and a manual save of
// one edited thought through the same store.
import { performance } from 'node:perf_hooks';
import { runToolRounds } from '../../ui/builder/toolRounds';
import type { BuilderChatClient } from '../../ui/builder/chatClient';
import { applyToolCall, previewChanges } from '../../ui/model/operations';
import type { WorkspaceSnapshot } from '../../ui/model/operations';
import { WorkspacePersistence } from '../../ui/model/persistence';
import type { ChatMessage, ToolCall } from '../../ui/model/records';
import { createAppStore } from '../../ui/model/store/appStore';
import { createWorkspaceCommands } from '../../ui/model/store/workspaceCommands';
import type { FileMap } from '../../ui/model/storage';
import { median, ms, PreparedBackend, thoughtListing, uuidOf } from './support';

const THOUGHTS = 10_000;
const ROUNDS = 15;
const WARM_UP = 3;

export function generateListing(seed: number): FileMap {
  return thoughtListing(seed, THOUGHTS, { titleWord: false, wikiLinks: true });
}

let callNumber = 0;
const call = (name: string, args: unknown): ToolCall => ({
  id: `call_${++callNumber}`,
  type: 'function',
  function: { name, arguments: JSON.stringify(args) },
});

/** The five calls of round `run`: a read, a layout change, a rename, a tag and a link. */
export function roundCalls(run: number): ToolCall[] {
  const target = 100 + run;
  return [
    call('get_workspace_state', {}),
    call('set_sidebar_width', { width: run % 2 === 0 ? 220 : 300 }),
    call('rename_thought', { id: uuidOf(target), title: `Renamed thought ${run}` }),
    call('add_tag', { thoughtId: uuidOf(target + 1), tag: `round-${run}` }),
    call('link_thoughts', { sourceId: uuidOf(target + 2), targetId: uuidOf(target + 3) }),
  ];
}

/** A model that asks for the round's calls, then answers in words. */
function scriptedModel(calls: ToolCall[]): BuilderChatClient {
  const answers: ChatMessage[] = [
    { role: 'assistant', content: null, tool_calls: calls },
    { role: 'assistant', content: 'Done.' },
  ];
  return { supportsTools: () => true, sendConversation: async () => answers.shift()! };
}

export async function run(): Promise<void> {
  const listing = generateListing(20250301);
  const store = createAppStore(new WorkspacePersistence(new PreparedBackend(listing)));
  await store.getState().load();
  const commands = createWorkspaceCommands(store, { prompt: async () => undefined });
  console.log(`workspace: ${store.getState().thoughts.length} thoughts`);
  // The first save writes the configuration files and renders every thought once.
  await store.getState().commit(commands.workspaceSnapshot());

  let commitTime = 0;
  const workspace = {
    snapshot: (): WorkspaceSnapshot => commands.workspaceSnapshot(),
    revision: () => store.getState().revision,
    commit: async (next: WorkspaceSnapshot, expected: number) => {
      const start = performance.now();
      await store.getState().commit(next, expected);
      commitTime = performance.now() - start;
    },
  };

  const rounds: number[] = [];
  const commits: number[] = [];
  for (let run = 0; run < WARM_UP + ROUNDS; run += 1) {
    const messages: ChatMessage[] = [{ role: 'user', content: 'Tidy up.' }];
    let rows = 0;
    const start = performance.now();
    await runToolRounds(
      messages,
      scriptedModel(roundCalls(run)),
      async (preview) => {
        rows = preview.length;
        return true;
      },
      () => undefined,
      { workspace },
    );
    const elapsed = performance.now() - start;
    if (rows !== 4) throw new Error(`The preview of round ${run} has ${rows} lines, expected 4.`);
    if (run >= WARM_UP) {
      rounds.push(elapsed);
      commits.push(commitTime);
    }
  }
  const round = median(rounds);
  const commit = median(commits);
  console.log(
    `builder round of 5 calls (apply, preview, approved commit): median ${ms(round)}, ` +
      `best ${ms(Math.min(...rounds))} (target 100 ms)`,
  );
  console.log(`  of which the commit (validate, render changed thoughts, compare; no disk): ${ms(commit)}`);
  console.log(`  of which applying the calls and the preview: ${ms(round - commit)}`);

  // Reference: the same five calls through the copying executor, and the preview after them.
  const copying: number[] = [];
  for (let run = 0; run < 5; run += 1) {
    const before = commands.workspaceSnapshot();
    const start = performance.now();
    let working = before;
    for (const each of roundCalls(100 + run)) working = applyToolCall(working, each).next;
    previewChanges(before, working);
    copying.push(performance.now() - start);
  }
  console.log(
    `reference, same run: the copying executor on the same 5 calls + preview: median ${ms(median(copying))}`,
  );

  // Reference: a manual edit of one thought through the same store.
  const saves: number[] = [];
  for (let run = 0; run < 9; run += 1) {
    const thought = store.getState().thoughts[500 + run]!;
    const start = performance.now();
    await commands.saveThought({ ...thought, title: `${thought.title} edited` });
    saves.push(performance.now() - start);
  }
  console.log(`reference, same run: saving one edited thought (saveThought): median ${ms(median(saves))}`);
}
