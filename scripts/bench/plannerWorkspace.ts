// The generated workspace of the planner benchmarks: thoughts, then one journal page and one task
// list for each of the `days` days up to `today`. Deterministic, so every run measures the same.
import type { Block, Thought } from '../../ui/model/records';
import type { FileMap } from '../../ui/model/storage';
import { serializeThought } from '../../ui/model/thoughtFile';
import { addDays } from '../../ui/planner/dates';
import type { Task } from '../../ui/planner/taskRecords';
import { random, T0, uuidOf, WORDS } from './support';

/** Every file, path to text, in ascending path order as the host lists them. */
export function plannerWorkspace(thoughts: number, days: number, today: string): FileMap {
  const next = random(11);
  const pick = <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)]!;
  const words = (min: number, max: number) =>
    Array.from({ length: min + Math.floor(next() * (max - min)) }, () => pick(WORDS)).join(' ');
  const files: [string, string][] = [];
  let id = 0;
  for (let n = 0; n < thoughts; n += 1) {
    const blocks: Block[] = Array.from({ length: 1 + Math.floor(next() * 4) }, () => ({
      id: uuidOf(++id + 1_000_000),
      content: words(20, 60),
      createdAt: T0,
      updatedAt: T0,
    }));
    const thought: Thought = {
      id: uuidOf(n),
      title: `Thought ${n} ${pick(WORDS)}`,
      createdAt: T0,
      updatedAt: T0,
      parentId: null,
      tags: next() < 0.3 ? [pick(WORDS)] : [],
      links: next() < 0.5 ? [uuidOf(Math.floor(next() * thoughts))] : [],
      blocks,
    };
    files.push([`thoughts/${thought.id}.md`, serializeThought(thought)]);
  }
  for (let d = 0; d < days; d += 1) {
    const day = addDays(today, -d);
    const paragraphs = Array.from({ length: 1 + Math.floor(next() * 4) }, () => words(20, 80));
    files.push([`journal/${day}.md`, paragraphs.join('\n\n')]);
    const tasks: Task[] = Array.from({ length: 1 + Math.floor(next() * 5) }, () => {
      const subtasks = Array.from({ length: Math.floor(next() * 4) }, () => ({
        id: uuidOf(++id + 1_000_000),
        title: words(2, 6),
        completed: next() < 0.5,
      }));
      const time = `${String(Math.floor(next() * 24)).padStart(2, '0')}:${pick(['00', '15', '30', '45'])}`;
      return {
        id: uuidOf(++id + 1_000_000),
        title: words(2, 8),
        time: next() < 0.6 ? time : null,
        completed: subtasks.length > 0 ? subtasks.every((s) => s.completed) : next() < 0.5,
        subtasks,
      };
    });
    files.push([`tasks/${day}.json`, `${JSON.stringify({ version: 1, tasks }, null, 2)}\n`]);
  }
  files.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return Object.fromEntries(files);
}
