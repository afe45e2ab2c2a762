// What the link selector offers, and removing a link whose target has gone.
import type { Thought } from '../../model/records';

/** Every other thought not yet among the thought's links, in list order. */
export function linkChoices(thought: Thought, thoughts: readonly Thought[]): Thought[] {
  const linked = new Set(thought.links);
  return thoughts.filter((other) => other.id !== thought.id && !linked.has(other.id));
}

/** The thought without any link to `targetId`. */
export function withoutLink(thought: Thought, targetId: string): Thought {
  return { ...thought, links: thought.links.filter((id) => id !== targetId) };
}
