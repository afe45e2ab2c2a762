// Main view `thoughts` when a thought is selected: heading, the column of blocks, and the
// composer. Everything inside is keyed by the thought, so choosing another thought starts afresh
// (composer text and pending attachments cleared, a running voice note stopped).
import { useEffect, useRef } from 'react';
import type { Thought } from '../../model/records';
import { AppLogo } from '../appearance/AppLogo';
import { useAppStore } from '../store';
import { useTranslator } from '../useTranslator';
import { BlockCard } from './BlockCard';
import { Composer } from './Composer';
import { ThoughtHeading } from './ThoughtHeading';
import { reveal } from './reveal';
import './thoughtView.css';

function EmptyThought() {
  const { t } = useTranslator();
  return (
    <div className="thought-empty" data-testid="thought-empty">
      <AppLogo size={40} />
      <p className="thought-empty-title">{t('Every idea starts somewhere.')}</p>
      <p className="muted">{t('Leave a thought. See where it leads.')}</p>
    </div>
  );
}

function ThoughtPage({ thought }: { thought: Thought }) {
  const focusBlock = useAppStore((state) => state.focusBlock);
  const end = useRef<HTMLDivElement>(null);
  const blockCount = thought.blocks.length;

  useEffect(() => {
    // A block opened from the graph stays the target until another thought or block is opened.
    const target = focusBlock === null ? null : document.getElementById(`block-${focusBlock}`);
    if (target) reveal(target, 'center');
    else if (end.current) reveal(end.current, 'end');
  }, [blockCount, focusBlock]);

  return (
    <section className="thought-view" data-testid="thought-view">
      <div className="thought-scroll">
        <div className="thought-column">
          <ThoughtHeading thought={thought} />
          {blockCount === 0 ? (
            <EmptyThought />
          ) : (
            <div className="thought-blocks">
              {thought.blocks.map((block) => (
                <BlockCard key={block.id} thoughtId={thought.id} block={block} />
              ))}
            </div>
          )}
          <div ref={end} className="thought-end" />
        </div>
      </div>
      <Composer thoughtId={thought.id} />
    </section>
  );
}

export function ThoughtView() {
  const thought = useAppStore((state) => state.thoughts.find((candidate) => candidate.id === state.selected));
  if (!thought) return null;
  return <ThoughtPage key={thought.id} thought={thought} />;
}
