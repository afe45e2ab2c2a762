// The thought index under the graph: every shown thought as a button that opens it. It also keeps
// the thoughts reachable when the graph cannot be drawn.
import { useState } from 'react';
import type { Thought } from '../model/records';
import type { Translator } from '../shell/i18n';

interface ThoughtIndexProps {
  t: Translator;
  thoughts: readonly Thought[];
  /** Open from the start, e.g. when the graph cannot be drawn. */
  initiallyOpen: boolean;
  onOpen(thoughtId: string): void;
}

export function ThoughtIndex({ t, thoughts, initiallyOpen, onOpen }: ThoughtIndexProps) {
  const [open, setOpen] = useState(initiallyOpen);
  return (
    <details
      className="graph-index"
      data-testid="graph-index"
      open={open}
      onToggle={(event) => setOpen(event.currentTarget.open)}
    >
      <summary>
        {t.t('Thought index ·')}
        {thoughts.length}
      </summary>
      {/* Listed only while open: a workspace of thousands of thoughts need not build them all. */}
      {open && (
        <ul>
          {thoughts.map((thought) => (
            <li key={thought.id}>
              <button type="button" onClick={() => onOpen(thought.id)}>
                {thought.title}
              </button>
            </li>
          ))}
        </ul>
      )}
    </details>
  );
}
