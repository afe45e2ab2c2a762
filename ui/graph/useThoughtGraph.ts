// The graph view's graph, built after the view has painted rather than while it renders: opening
// the view or changing a filter answers at once, and a large workspace's budget and graph are
// worked out in a task of their own. A result is kept for as long as its inputs are the same.
import { useEffect, useState } from 'react';
import type { Thought } from '../model/records';
import { buildThoughtGraph, type ThoughtGraph } from './buildThoughtGraph';
import { mostConnected } from './graphBudget';

export interface BuiltThoughtGraph {
  graph: ThoughtGraph;
  /** How many of the shown thoughts it draws (fewer past the node budget). */
  drawnCount: number;
}

interface Built extends BuiltThoughtGraph {
  shown: readonly Thought[];
  detailed: boolean;
  sharedTags: boolean;
}

/** The graph of `shown`, or null until it is built for exactly these inputs. */
export function useThoughtGraph(
  shown: readonly Thought[],
  detailed: boolean,
  sharedTags: boolean,
): BuiltThoughtGraph | null {
  const [built, setBuilt] = useState<Built | null>(null);
  const current =
    built && built.shown === shown && built.detailed === detailed && built.sharedTags === sharedTags
      ? built
      : null;

  useEffect(() => {
    if (current) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // A frame first, so what the view shows meanwhile is painted; then the build as a task of its own.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        const drawn = mostConnected(shown);
        setBuilt({
          shown,
          detailed,
          sharedTags,
          graph: buildThoughtGraph(drawn, detailed, sharedTags),
          drawnCount: drawn.length,
        });
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [shown, detailed, sharedTags, current]);

  return current;
}
