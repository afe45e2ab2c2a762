// Links and search on a generated 10,000-thought workspace: backlinks of every thought by the
// plain definition and through the link index, and search per query. Targets: backlinks of
// every thought within 50 ms, one search within 16 ms. The workspace is the same on every run.
import { performance } from 'node:perf_hooks';
import { backlinks } from '../../ui/model/links';
import { createLinkIndex } from '../../ui/model/linksIndex';
import type { Block, Thought } from '../../ui/model/records';
import { searchThoughts } from '../../ui/model/search';
import { median, ms, random, T0, uuidOf, WORDS } from './support';

const THOUGHTS = 10_000;

function generateWorkspace(seed: number): Thought[] {
  const next = random(seed);
  const pick = <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)]!;
  const title = (n: number) => `Thought ${n} ${WORDS[n % WORDS.length]}`;
  const thoughts: Thought[] = [];
  let blockNumber = THOUGHTS;
  for (let n = 0; n < THOUGHTS; n += 1) {
    const blocks: Block[] = [];
    const blockCount = 1 + Math.floor(next() * 4);
    for (let b = 0; b < blockCount; b += 1) {
      const parts: string[] = [];
      const length = 20 + Math.floor(next() * 40);
      for (let w = 0; w < length; w += 1) {
        const roll = next();
        if (roll < 0.03) {
          // Links in varying case and spacing, a few to titles nobody has.
          const target = title(Math.floor(next() * THOUGHTS));
          parts.push(roll < 0.01 ? `[[ ${target.toUpperCase()} ]]` : `[[${target}]]`);
        } else if (roll < 0.035) parts.push('[[Nobody here]]');
        else if (roll < 0.04) parts.push(`\`[[${title(Math.floor(next() * THOUGHTS))}]]\``);
        else parts.push(pick(WORDS));
      }
      blocks.push({ id: uuidOf(blockNumber++), content: parts.join(' '), createdAt: T0, updatedAt: T0 });
    }
    const links: string[] = [];
    const linkCount = Math.floor(next() * 3);
    for (let l = 0; l < linkCount; l += 1) links.push(uuidOf(Math.floor(next() * THOUGHTS)));
    thoughts.push({
      id: uuidOf(n),
      title: title(n),
      createdAt: T0,
      updatedAt: T0,
      parentId: null,
      tags: next() < 0.3 ? [pick(WORDS)] : [],
      links,
      blocks,
    });
  }
  return thoughts;
}

function time(task: () => void): number {
  const start = performance.now();
  task();
  return performance.now() - start;
}

export async function run(): Promise<void> {
  const thoughts = generateWorkspace(20250301);
  const blocks = thoughts.reduce((sum, t) => sum + t.blocks.length, 0);
  console.log(`workspace: ${thoughts.length} thoughts, ${blocks} blocks`);

  // The definition is cubic for all thoughts at once, so time one thought and scale up.
  const naiveOne = time(() => backlinks(thoughts[0]!, thoughts));
  console.log(
    `backlinks, plain definition: ${ms(naiveOne)} for one thought, ` +
      `~${Math.round((naiveOne * THOUGHTS) / 60_000)} min for every thought (extrapolated)`,
  );

  const allBacklinks = (list: readonly Thought[]) => {
    const index = createLinkIndex(list);
    for (const thought of list) index.backlinks(thought);
  };
  // Best and median of several runs: the best shows the cost without other work on the machine.
  const runs = (task: () => void) => {
    const times = Array.from({ length: 9 }, () => time(task));
    return `best ${ms(Math.min(...times))}, median ${ms(median(times))}`;
  };
  console.log(
    `backlinks of every thought, index, first build (links not yet read): ${ms(time(() => allBacklinks(thoughts)))}`,
  );
  console.log(
    `backlinks of every thought, index, rebuilt with blocks unchanged: ${runs(() => allBacklinks(thoughts))} (target 50 ms)`,
  );
  // Each run edits a different thought, as typing does: only that thought is read afresh.
  let editRun = 0;
  const afterEdit = () => {
    const n = 1000 + editRun++;
    const edited = [...thoughts];
    const source = thoughts[n]!;
    edited[n] = {
      ...source,
      blocks: source.blocks.map((b) => ({ ...b, content: `${b.content} [[Thought 7 lantern]]` })),
    };
    allBacklinks(edited);
  };
  console.log(`backlinks of every thought, index, after editing one thought: ${runs(afterEdit)}`);

  const queries = [
    'lantern',
    'THOUGHT 99',
    'copper harbor',
    'nobody here',
    'zzz no match',
    'e',
    'thought 1234 ',
  ];
  console.log(
    `search, first query (reads every thought once): ${ms(time(() => searchThoughts(thoughts, 'river')))}`,
  );
  const perQuery = queries.map((query) =>
    median(Array.from({ length: 5 }, () => time(() => searchThoughts(thoughts, query)))),
  );
  console.log(
    `search per query (median of 5 runs each): median ${ms(median(perQuery))}, slowest query ${ms(Math.max(...perQuery))} (target 16 ms)`,
  );
}
