// BuilderStore: the builder's conversation, whether a request runs, the preview waiting for the
// person's answer, and the last failure. It sits beside the application store, commits through it,
// and saves the conversation after every request whatever its outcome.
import { createStore } from 'zustand/vanilla';
import type { StoreApi } from 'zustand/vanilla';
import type { ChatMessage } from '../model/records';
import type { AppStore } from '../model/store/appStore';
import type { BuilderChatClient } from './chatClient';
import { builderSystemMessage } from './systemPrompt';
import { runToolRounds } from './toolRounds';
import type { BuilderWorkspace } from './toolRounds';

export const AI_PROVIDER_UNAVAILABLE = 'AI provider is unavailable. Your local workspace is safe.';
export const HISTORY_NOT_SAVED = 'Could not save Builder history. Export a backup and check local storage.';

/** A batch of changes waiting for the person: the preview lines and the answer to give. */
export interface PendingPreview {
  rows: string[];
  destructive: boolean;
  /** true applies the batch, false cancels it; clears `pending`. */
  resolve(approved: boolean): void;
}

export interface BuilderState {
  messages: ChatMessage[];
  running: boolean;
  pending: PendingPreview | null;
  error: string | null;

  /** Runs one user request with `text` as typed; does nothing while a request runs. */
  send(text: string, client?: BuilderChatClient): Promise<void>;
  /** Shows the saved conversation, unless a request runs and keeps its live one. */
  showSaved(saved: readonly ChatMessage[]): void;
  /**
   * Empties the conversation on disk and here, unless a request runs. Fails with the commit's
   * failure and then leaves the conversation as it was.
   */
  clear(): Promise<void>;
}

export type BuilderStore = StoreApi<BuilderState>;

export interface BuilderServices {
  app: AppStore;
  client: BuilderChatClient;
  /** The current time as a record timestamp, for the `updatedAt` of the builder's changes. */
  now?: () => string;
}

const withoutSystem = (messages: readonly ChatMessage[]): ChatMessage[] =>
  messages.filter((message) => message.role !== 'system');

export function createBuilderStore(services: BuilderServices): BuilderStore {
  const { app } = services;

  const workspace: BuilderWorkspace = {
    snapshot: () => {
      const { thoughts, workspace: settings } = app.getState();
      return { thoughts, workspace: settings };
    },
    revision: () => app.getState().revision,
    commit: (next, expectedRevision) => app.getState().commit(next, expectedRevision),
  };

  return createStore<BuilderState>()((set, get) => ({
    messages: [],
    running: false,
    pending: null,
    error: null,

    send: async (text, client = services.client) => {
      if (get().running) return;
      const language = app.getState().workspace.language;
      const messages: ChatMessage[] = [
        builderSystemMessage(language),
        ...withoutSystem(get().messages),
        { role: 'user', content: text },
      ];
      set({ running: true, error: null, messages: [...messages] });

      const confirm = (rows: string[], destructive: boolean) =>
        new Promise<boolean>((resolve) => {
          set({
            pending: {
              rows,
              destructive,
              resolve: (approved) => {
                if (get().pending === null) return;
                set({ pending: null });
                resolve(approved);
              },
            },
          });
        });

      try {
        await runToolRounds(messages, client, confirm, (current) => set({ messages: current }), {
          workspace,
          now: services.now,
        });
      } catch (failure) {
        const message = failure instanceof Error ? failure.message : '';
        set({ error: message !== '' ? message : AI_PROVIDER_UNAVAILABLE });
      }

      // Saved after every request, succeeded, failed or cancelled; the system message never is.
      try {
        const { thoughts, workspace: settings } = app.getState();
        await app.getState().commit({
          thoughts,
          workspace: { ...settings, builderMessages: withoutSystem(messages) },
        });
      } catch {
        set({ error: HISTORY_NOT_SAVED });
      }
      set({ running: false, pending: null });
    },

    showSaved: (saved) => {
      if (get().running) return;
      set({ messages: [...saved] });
    },

    clear: async () => {
      if (get().running) return;
      const { thoughts, workspace: settings } = app.getState();
      await app.getState().commit({ thoughts, workspace: { ...settings, builderMessages: [] } });
      set({ messages: [], error: null });
    },
  }));
}
