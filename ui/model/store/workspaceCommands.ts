// The workspace commands views use beside the store, so that no view assembles a commit of its
// own for creating, saving, renaming or deleting a thought, or for one workspace operation.
import { assertTitleAvailable, THOUGHT_NO_LONGER_EXISTS } from '../links';
import { applyToolCall } from '../operations';
import type { JsonValue } from '../operations';
import { DEFAULT_THOUGHT_TITLE, newId, newThought, nowTimestamp } from '../records';
import type { Thought, ToolCall } from '../records';
import { translate } from '../../shell/i18n/translate';
import { pushHistory } from './appStore';
import type { AppStore, WorkspaceState } from './appStore';
import { shareUnchanged } from './sharing';

/**
 * The shell's prompt dialog: resolves with "yes" for a confirmed confirmation, the trimmed text
 * for a text prompt (`initial` given), or nothing when cancelled.
 */
export type PromptFunction = (
  title: string,
  initial?: string,
  danger?: boolean,
  description?: string,
  /** For a text prompt: an English message keeps the prompt open with it; nothing accepts the text. */
  check?: (answer: string) => string | undefined,
) => Promise<string | null | undefined>;

export interface CommandServices {
  prompt: PromptFunction;
  /** The current time as a record timestamp. */
  now?: () => string;
}

export interface WorkspaceCommands {
  reportFailure(action: PromiseLike<unknown>): void;
  workspaceSnapshot(): WorkspaceState;
  runWorkspaceOperation(name: string, args?: Record<string, unknown>): Promise<JsonValue>;
  createThought(title?: string): Promise<Thought>;
  saveThought(thought: Thought): Promise<void>;
  renameThoughtWithPrompt(thought: Thought): Promise<void>;
  deleteThoughtWithConfirm(thought: Thought): Promise<void>;
}

/**
 * The description of a thought's deletion: "1 block", "2 blocks". The translator's pattern reads
 * both forms and counts them in Russian.
 */
export function blocksRemovedText(count: number): string {
  const blocks = count === 1 ? 'block' : 'blocks';
  return `This removes ${count} ${blocks} from the workspace. This action cannot be undone.`;
}

export function createWorkspaceCommands(store: AppStore, services: CommandServices): WorkspaceCommands {
  const now = services.now ?? nowTimestamp;

  const workspaceSnapshot = (): WorkspaceState => {
    const { thoughts, workspace } = store.getState();
    return { thoughts, workspace };
  };

  const runWorkspaceOperation = async (
    name: string,
    args: Record<string, unknown> = {},
  ): Promise<JsonValue> => {
    const call: ToolCall = {
      id: `call_${newId()}`,
      type: 'function',
      function: { name, arguments: JSON.stringify(args) },
    };
    const before = workspaceSnapshot();
    const outcome = applyToolCall(before, call, { now: now() });
    let next = shareUnchanged(before, outcome.next);
    if (outcome.layoutChanged) {
      next = {
        ...next,
        workspace: {
          ...next.workspace,
          history: pushHistory(before.workspace.history, before.workspace.layout),
        },
      };
    }
    await store.getState().commit(next);
    return outcome.result;
  };

  return {
    reportFailure: (action) => {
      Promise.resolve(action).then(undefined, (failure: unknown) => store.getState().notify(failure));
    },

    workspaceSnapshot,

    runWorkspaceOperation,

    createThought: async (title) => {
      const { thoughts, workspace } = workspaceSnapshot();
      const at = now();
      const thought: Thought = {
        ...newThought(title ?? translate(DEFAULT_THOUGHT_TITLE, workspace.language)),
        createdAt: at,
        updatedAt: at,
      };
      await store.getState().commit({ thoughts: [...thoughts, thought], workspace });
      store.getState().open(thought.id);
      return thought;
    },

    saveThought: async (thought) => {
      const { thoughts, workspace } = workspaceSnapshot();
      const index = thoughts.findIndex((stored) => stored.id === thought.id);
      // Replacing nothing would report an edit as saved that went nowhere.
      if (index < 0) throw new Error(THOUGHT_NO_LONGER_EXISTS);
      const next = thoughts.slice();
      next[index] = { ...thought, updatedAt: now() };
      await store.getState().commit({ thoughts: next, workspace });
    },

    renameThoughtWithPrompt: async (thought) => {
      // A title another thought has is refused while the dialog is still open, with the text kept.
      const answer = await services.prompt('Rename Thought', thought.title, false, undefined, (title) => {
        try {
          assertTitleAvailable(store.getState().thoughts, title, thought.id);
          return undefined;
        } catch (failure) {
          return failure instanceof Error ? failure.message : String(failure);
        }
      });
      const title = answer?.trim();
      if (!title || title === thought.title) return;
      await runWorkspaceOperation('rename_thought', { id: thought.id, title });
    },

    deleteThoughtWithConfirm: async (thought) => {
      const answer = await services.prompt(
        `Delete “${thought.title}”?`,
        undefined,
        true,
        blocksRemovedText(thought.blocks.length),
      );
      if (answer !== 'yes') return;
      await runWorkspaceOperation('delete_thought', { id: thought.id });
      if (store.getState().selected === thought.id) store.setState({ selected: null });
    },
  };
}
