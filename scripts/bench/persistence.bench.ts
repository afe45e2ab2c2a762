// Workspace persistence on a generated 10,000-thought workspace: load from a listing handed in
// (parse and validate every file), then saves of one edited thought each. Target: one such save
// under 20 ms of page work. A save from records it has never seen (every thought rendered afresh)
// is timed too, and its batch must equal the cached save's batch exactly.
import { isDeepStrictEqual } from 'node:util';
import { performance } from 'node:perf_hooks';
import { WorkspacePersistence } from '../../ui/model/persistence';
import type { Thought, WorkspaceSettings } from '../../ui/model/records';
import { median, ms, PreparedBackend, thoughtListing } from './support';

const THOUGHTS = 10_000;
const SAVES = 25;

async function time(task: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await task();
  return performance.now() - start;
}

function edit(thought: Thought, run: number): Thought {
  const [first, ...rest] = thought.blocks;
  return { ...thought, blocks: [{ ...first!, content: `${first!.content} edit ${run}` }, ...rest] };
}

export async function run(): Promise<void> {
  const listing = thoughtListing(20250301, THOUGHTS);
  console.log(`workspace: ${THOUGHTS} thoughts, ${Object.keys(listing).length} files`);

  const backend = new PreparedBackend(listing);
  const persistence = new WorkspacePersistence(backend);
  let loaded!: { thoughts: Thought[]; workspace: WorkspaceSettings };
  const loadTime = await time(async () => (loaded = await persistence.load()));
  console.log(`load (parse and validate every thought): ${ms(loadTime)}`);

  // The first save writes the four .kavilo files; the timed saves after it edit one thought each.
  let thoughts = loaded.thoughts;
  await persistence.save({ thoughts, workspace: loaded.workspace });
  const times: number[] = [];
  for (let n = 0; n < SAVES; n += 1) {
    const index = 200 + n * 397;
    thoughts = thoughts.slice();
    thoughts[index] = edit(thoughts[index]!, n);
    const state = { thoughts, workspace: loaded.workspace };
    times.push(await time(() => persistence.save(state)));
  }
  const batch = backend.batches.at(-1)!;
  console.log(
    `save of one edited thought: best ${ms(Math.min(...times))}, median ${ms(median(times))} ` +
      `(target 20 ms); batch of ${batch.length} file`,
  );

  // The same last save, from a persistence that has never seen these records: every thought is
  // validated and rendered again. It must send exactly the same batch.
  const fresh = new PreparedBackend(persistence.raw);
  const reference = new WorkspacePersistence(fresh);
  const before = await reference.load();
  const lastIndex = 200 + (SAVES - 1) * 397;
  const previous = before.thoughts.slice();
  previous[lastIndex] = edit(loaded.thoughts[lastIndex]!, SAVES + 1);
  const cold = structuredClone({ thoughts: previous, workspace: before.workspace });
  const coldTime = await time(() => reference.save(cold));
  const warmBackend = new PreparedBackend(persistence.raw);
  const warm = new WorkspacePersistence(warmBackend);
  const warmLoaded = await warm.load();
  const warmState = warmLoaded.thoughts.slice();
  warmState[lastIndex] = previous[lastIndex]!;
  await warm.save({ thoughts: warmState, workspace: warmLoaded.workspace });
  const same = isDeepStrictEqual(fresh.batches.at(-1), warmBackend.batches.at(-1));
  console.log(
    `save of one edited thought with nothing remembered: ${ms(coldTime)}; ` +
      `same batch as the remembered save: ${same ? 'yes' : 'NO'}`,
  );
  if (!same) process.exitCode = 1;
}
