// The small drawing beside an open thought: its neighbours in store order, placed evenly on an
// ellipse around it, the first at the top and the rest clockwise.
import type { LinkIndex } from '../model/linksIndex';
import type { Thought } from '../model/records';

export const LOCAL_GRAPH_NEIGHBOURS_MAX = 10;
export const LOCAL_GRAPH_WIDTH = 240;
export const LOCAL_GRAPH_HEIGHT = 170;
export const LOCAL_GRAPH_CENTER = { x: 120, y: 85 } as const;
const RADIUS_X = 70;
const RADIUS_Y = 57;
export const LOCAL_GRAPH_TITLE_LENGTH = 25;

/**
 * The thoughts, in list order, that the thought links to or that link to it; at most the first
 * ten. The index must have been built from the same list.
 */
export function localNeighbours(thought: Thought, thoughts: readonly Thought[], index: LinkIndex): Thought[] {
  const ids = new Set(index.linkedIds(thought));
  for (const source of index.backlinks(thought)) ids.add(source.id);
  ids.delete(thought.id);
  const neighbours: Thought[] = [];
  if (ids.size === 0) return neighbours;
  for (const candidate of thoughts) {
    if (!ids.has(candidate.id)) continue;
    neighbours.push(candidate);
    if (neighbours.length === LOCAL_GRAPH_NEIGHBOURS_MAX) break;
  }
  return neighbours;
}

/** Where neighbour k of n sits: angle k/n·2π − π/2 on the ellipse of radii 70 and 57. */
export function neighbourPosition(k: number, n: number): { x: number; y: number } {
  const angle = (k / n) * 2 * Math.PI - Math.PI / 2;
  return {
    x: LOCAL_GRAPH_CENTER.x + Math.cos(angle) * RADIUS_X,
    y: LOCAL_GRAPH_CENTER.y + Math.sin(angle) * RADIUS_Y,
  };
}
