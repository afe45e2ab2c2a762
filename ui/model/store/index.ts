// The page's one application store and its workspace commands. The storage adapter is chosen
// here, once, when the page starts; the shell registers its prompt dialog with `providePrompt`.
import { WorkspacePersistence } from '../persistence';
import { chooseFileBackend } from '../storage/chooseFileBackend';
import { createAppStore } from './appStore';
import { createOutsideChanges } from './outsideChanges';
import { createWorkspaceCommands } from './workspaceCommands';
import type { PromptFunction } from './workspaceCommands';

export * from './appStore';
export { createWorkspaceCommands } from './workspaceCommands';
export { createOutsideChanges } from './outsideChanges';
export type { Conflict, OutsideChanges, OutsideState } from './outsideChanges';
export type { CommandServices, PromptFunction, WorkspaceCommands } from './workspaceCommands';

let shellPrompt: PromptFunction | undefined;

/** Registers the shell's prompt dialog; the rename and delete commands ask through it. */
export function providePrompt(prompt: PromptFunction): void {
  shellPrompt = prompt;
}

/** The persistence in use. Browser mode replaces `files` with a picked folder, then loads again. */
export const appPersistence = new WorkspacePersistence(chooseFileBackend());

export const appStore = createAppStore(appPersistence);

export const workspaceCommands = createWorkspaceCommands(appStore, {
  prompt: (...request) =>
    shellPrompt ? shellPrompt(...request) : Promise.reject(new Error('The prompt dialog is not ready.')),
});

/** Other programs' changes to the workspace files, taken in while the page runs. */
export const outsideChanges = createOutsideChanges(appStore, appPersistence, {
  copy: (text) => navigator.clipboard.writeText(text),
});
