// A wiki link inside a rendered block, connected to the workspace: it learns from the store
// whether its target exists and follows itself when chosen. Each link subscribes on its own, so a
// save elsewhere redraws only links whose answer changed, never the Markdown around them.
import { useAppStore, workspaceCommands, appStore } from '../store';
import { promptCenter } from '../promptCenter';
import type { ReactNode } from 'react';
import { WikiLinkButton } from './BlockMarkdown';
import { followWikiLink, hasThoughtTitled } from './followWikiLink';

function choose(target: string): void {
  workspaceCommands.reportFailure(
    followWikiLink(target, {
      thoughts: () => appStore.getState().thoughts,
      open: (id) => appStore.getState().open(id),
      prompt: promptCenter.prompt,
      createThought: (title) => workspaceCommands.createThought(title),
    }),
  );
}

export function StoreWikiLink({ target, children }: { target: string; children?: ReactNode }) {
  const exists = useAppStore((state) => hasThoughtTitled(state.thoughts, target));
  return (
    <WikiLinkButton target={target} broken={!exists} onChoose={choose}>
      {children}
    </WikiLinkButton>
  );
}
