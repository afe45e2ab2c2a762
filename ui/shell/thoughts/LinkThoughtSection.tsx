// Explicit links: a selector of the thoughts not yet linked, and the list of links with unlinking.
import { X } from 'lucide-react';
import { useMemo, useState } from 'react';
import type { Thought } from '../../model/records';
import { appStore, useAppStore, workspaceCommands } from '../store';
import { useTranslator } from '../useTranslator';
import { linkChoices, withoutLink } from './linkChoices';

function unlink(thought: Thought, targetId: string): Promise<unknown> {
  const exists = appStore.getState().thoughts.some((candidate) => candidate.id === targetId);
  // The operation refuses a target that no longer exists; a link left dangling by an edit outside
  // the app is removed from the thought directly, so it can always be taken away.
  if (!exists) return workspaceCommands.saveThought(withoutLink(thought, targetId));
  return workspaceCommands.runWorkspaceOperation('unlink_thoughts', { sourceId: thought.id, targetId });
}

/** The choices as text: equal texts mean equal options, whatever the list of thoughts. */
function choicesSignature(choices: readonly Thought[]): string {
  return JSON.stringify(choices.map((choice) => [choice.id, choice.title]));
}

function signatureChoices(signature: string): [string, string][] {
  return JSON.parse(signature) as [string, string][];
}

/**
 * Above this many thoughts the selector is filled when the person turns to it (focus, a press, a
 * key), not whenever a thought opens: thousands of options took most of the time to open a
 * thought in a large workspace.
 */
export const LINK_CHOICES_ON_DEMAND = 300;

export function LinkThoughtSection({ thought }: { thought: Thought }) {
  const { t } = useTranslator();
  const thoughts = useAppStore((state) => state.thoughts);
  const [wantedFor, setWantedFor] = useState<string | null>(null);
  const filled = thoughts.length <= LINK_CHOICES_ON_DEMAND || wantedFor === thought.id;
  const fill = () => setWantedFor(thought.id);
  // A workspace can offer thousands of choices, and every save makes a new list of thoughts: the
  // options are rebuilt only when the choices themselves (ids and titles) change.
  const signature = useMemo(
    () => (filled ? choicesSignature(linkChoices(thought, thoughts)) : '[]'),
    [filled, thought, thoughts],
  );
  const options = useMemo(
    () =>
      signatureChoices(signature).map(([id, title]) => (
        <option key={id} value={id}>
          {title}
        </option>
      )),
    [signature],
  );
  const titles = useMemo(() => new Map(thoughts.map((other) => [other.id, other.title])), [thoughts]);

  return (
    <section className="panel-section" data-testid="link-thought">
      <h3 className="panel-heading">{t('LINK THOUGHT')}</h3>
      <select
        className="panel-select"
        aria-label={t('Link Thought')}
        value=""
        onFocus={fill}
        onPointerDown={fill}
        onKeyDown={fill}
        onChange={(event) => {
          const targetId = event.target.value;
          if (targetId === '') return;
          workspaceCommands.reportFailure(
            workspaceCommands.runWorkspaceOperation('link_thoughts', { sourceId: thought.id, targetId }),
          );
        }}
      >
        <option value="">{t('Choose a Thought...')}</option>
        {options}
      </select>
      {thought.links.length > 0 && (
        <ul className="panel-list" data-testid="link-list">
          {thought.links.map((targetId, i) => (
            <li key={`${i}:${targetId}`} className="panel-link-row">
              <button type="button" className="panel-link" onClick={() => appStore.getState().open(targetId)}>
                {titles.get(targetId) ?? t('Missing Thought')}
              </button>
              <button
                type="button"
                className="icon-button"
                aria-label={t('Unlink Thought')}
                title={t('Unlink Thought')}
                onClick={() => workspaceCommands.reportFailure(unlink(thought, targetId))}
              >
                <X size={13} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
