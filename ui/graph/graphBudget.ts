// How many thoughts the graph view draws at once. Past the budget the renderer and the physics
// would freeze the window, so the view draws the most connected thoughts and says how many of
// how many it shows.
import { createLinkIndex } from '../model/linksIndex';
import type { Thought } from '../model/records';

export const GRAPH_NODE_BUDGET = 2000;

/**
 * The thoughts to draw: all of them within the budget; otherwise the `budget` thoughts with the
 * most links (out and in, each linked thought counted once per direction), ties going to the
 * earlier thought, kept in list order.
 */
export function mostConnected(thoughts: readonly Thought[], budget = GRAPH_NODE_BUDGET): readonly Thought[] {
  if (thoughts.length <= budget) return thoughts;
  const links = createLinkIndex(thoughts);
  const position = new Map<string, number>();
  thoughts.forEach((thought, i) => {
    if (!position.has(thought.id)) position.set(thought.id, i);
  });
  const degree = new Float64Array(thoughts.length);
  thoughts.forEach((thought, i) => {
    for (const id of links.linkedIds(thought)) {
      degree[i] = degree[i]! + 1;
      const target = position.get(id);
      if (target !== undefined) degree[target] = degree[target]! + 1;
    }
  });
  const order = Array.from({ length: thoughts.length }, (_, i) => i);
  order.sort((a, b) => degree[b]! - degree[a]! || a - b);
  const kept = order.slice(0, budget).sort((a, b) => a - b);
  return kept.map((i) => thoughts[i]!);
}
