// The small graph beside an open thought: its first ten neighbours on an ellipse around it, each
// a focusable dot that opens its thought, and a way into the full graph view.
import { useId, useMemo, type KeyboardEvent } from 'react';
import { useStore } from 'zustand';
import { appStore, type AppState } from '../model/store';
import type { Thought } from '../model/records';
import { getTranslator } from '../shell/i18n';
import { useBacklinkIndex } from '../shell/thoughts/linkIndexCache';
import {
  LOCAL_GRAPH_CENTER,
  LOCAL_GRAPH_HEIGHT,
  LOCAL_GRAPH_TITLE_LENGTH,
  LOCAL_GRAPH_WIDTH,
  localNeighbours,
  neighbourPosition,
} from './localGraph';
import './LocalGraphWidget.css';

const selectThoughts = (state: AppState) => state.thoughts;
const selectLanguage = (state: AppState) => state.workspace.language;

function open(thought: Thought): void {
  appStore.getState().open(thought.id);
}

export function LocalGraphWidget({ thought }: { thought: Thought }) {
  const thoughts = useStore(appStore, selectThoughts);
  const { t } = getTranslator(useStore(appStore, selectLanguage));
  const glow = useId();
  const index = useBacklinkIndex(thoughts);
  const neighbours = useMemo(
    () => (index ? localNeighbours(thought, thoughts, index) : []),
    [thought, thoughts, index],
  );
  const { x: cx, y: cy } = LOCAL_GRAPH_CENTER;

  const onKey = (event: KeyboardEvent, neighbour: Thought) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    open(neighbour);
  };

  return (
    <section className="panel-section local-graph" data-testid="local-graph">
      <h3 className="panel-heading">{t('LOCAL GRAPH')}</h3>
      <svg
        className="local-graph-picture"
        viewBox={`0 0 ${LOCAL_GRAPH_WIDTH} ${LOCAL_GRAPH_HEIGHT}`}
        role="group"
        aria-label={t('Local connections')}
      >
        <defs>
          <radialGradient id={glow}>
            <stop offset="0" style={{ stopColor: 'var(--accent)', stopOpacity: 0.12 }} />
            <stop offset="1" style={{ stopColor: 'var(--accent)', stopOpacity: 0 }} />
          </radialGradient>
        </defs>
        <circle cx={cx} cy={cy} r={80} fill={`url(#${glow})`} />
        {neighbours.map((neighbour, k) => {
          const at = neighbourPosition(k, neighbours.length);
          return (
            <line
              key={`line-${neighbour.id}`}
              x1={cx}
              y1={cy}
              x2={at.x}
              y2={at.y}
              style={{ stroke: 'var(--border-strong)' }}
            />
          );
        })}
        {neighbours.map((neighbour, k) => {
          const at = neighbourPosition(k, neighbours.length);
          const name = t('Open {name}', { name: neighbour.title });
          return (
            <circle
              key={neighbour.id}
              className="local-graph-node"
              cx={at.x}
              cy={at.y}
              r={5}
              style={{ fill: 'var(--accent)' }}
              tabIndex={0}
              role="button"
              aria-label={name}
              data-testid="local-graph-node"
              onClick={() => open(neighbour)}
              onKeyDown={(event) => onKey(event, neighbour)}
            >
              <title>{neighbour.title}</title>
            </circle>
          );
        })}
        <circle cx={cx} cy={cy} r={9} style={{ fill: 'var(--accent)' }} />
        <text x={cx} y={109} textAnchor="middle" fontSize={10} style={{ fill: 'var(--muted)' }}>
          {thought.title.length > LOCAL_GRAPH_TITLE_LENGTH
            ? `${thought.title.slice(0, LOCAL_GRAPH_TITLE_LENGTH - 1)}…`
            : thought.title}
          <title>{thought.title}</title>
        </text>
      </svg>
      <button
        type="button"
        className="text-button"
        data-testid="explore-graph"
        onClick={() => appStore.setState({ view: 'graph' })}
      >
        {t('Explore full graph')}
      </button>
    </section>
  );
}
