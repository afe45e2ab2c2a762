// The planner stores' own page work on the generated workspace (10,000 thoughts, 3,000 journal
// days, 3,000 task days), from a listing held in memory so that only the page's work is timed:
// loading both stores, a journal keystroke (draft and the write it starts), and the calendar's
// day information for one month. Reference in the same run: the thought persistence loading the
// same listing, and the same journal and calendar figures on a workspace of one day.
import { performance } from 'node:perf_hooks';
import { WorkspacePersistence } from '../../ui/model/persistence';
import type { FileMap } from '../../ui/model/storage';
import { dateFromKey, dateKey, monthGrid } from '../../ui/planner/dates';
import { JournalRepository } from '../../ui/planner/journalRepository';
import { createJournalStore, journalText } from '../../ui/planner/journalStore';
import { dayProgress } from '../../ui/planner/taskOperations';
import { TaskRepository } from '../../ui/planner/taskRepository';
import { createTaskStore } from '../../ui/planner/taskStore';
import { plannerWorkspace } from './plannerWorkspace';
import { median, ms, PreparedBackend } from './support';

const us = (value: number): string => `${(value * 1000).toFixed(1)} µs`;

const RUNS = 7;
const KEYS = 200;

async function time(task: () => Promise<unknown> | unknown): Promise<number> {
  const start = performance.now();
  await task();
  return performance.now() - start;
}

/** Processor time of the task (this process, all threads), in ms: steadier on a shared machine. */
async function cpuTime(task: () => Promise<unknown> | unknown): Promise<number> {
  const start = process.cpuUsage();
  await task();
  const used = process.cpuUsage(start);
  return (used.user + used.system) / 1000;
}

async function loadFigures(listing: FileMap) {
  const backend = new PreparedBackend(listing);
  const both: number[] = [];
  const bothCpu: number[] = [];
  const journal: number[] = [];
  const tasks: number[] = [];
  const thoughts: number[] = [];
  const thoughtsCpu: number[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    const journalStore = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
    const taskStore = createTaskStore(new TaskRepository(() => backend));
    let j = 0;
    let t = 0;
    bothCpu.push(
      await cpuTime(async () => {
        j = await time(() => journalStore.getState().load());
        t = await time(() => taskStore.getState().load());
      }),
    );
    if (!journalStore.getState().loaded || !taskStore.getState().loaded) throw new Error('load failed');
    journal.push(j);
    tasks.push(t);
    both.push(j + t);
    let wall = 0;
    thoughtsCpu.push(
      await cpuTime(async () => (wall = await time(() => new WorkspacePersistence(backend).load()))),
    );
    thoughts.push(wall);
  }
  return {
    both: median(both),
    bothCpu: median(bothCpu),
    journal: median(journal),
    tasks: median(tasks),
    thoughts: median(thoughts),
    thoughtsCpu: median(thoughtsCpu),
  };
}

/** Per keystroke on today's page: the draft, and the write it starts, until the store is idle. */
async function keystroke(listing: FileMap, today: string): Promise<number> {
  const backend = new PreparedBackend(listing);
  const store = createJournalStore(new JournalRepository(() => backend), { writeSpacingMs: 0 });
  await store.getState().load();
  let text = journalText(store.getState(), today);
  const times: number[] = [];
  for (let key = 0; key < KEYS; key += 1) {
    text += 'x';
    times.push(
      await time(async () => {
        store.getState().draft(today, text);
        while (store.getState().saving) await Promise.resolve();
      }),
    );
  }
  if (backend.batches.length !== KEYS)
    throw new Error(`expected ${KEYS} writes, saw ${backend.batches.length}`);
  return median(times);
}

/** The calendar's day information for the 42 days of each of 24 months, as the views compute it. */
async function monthInfo(listing: FileMap, today: string): Promise<number> {
  const backend = new PreparedBackend(listing);
  const journal = createJournalStore(new JournalRepository(() => backend));
  const tasks = createTaskStore(new TaskRepository(() => backend));
  await journal.getState().load();
  await tasks.getState().load();
  const times: number[] = [];
  const start = dateFromKey(today);
  for (let month = 0; month < 24; month += 1) {
    times.push(
      await time(() => {
        const shown = new Date(start.getFullYear(), start.getMonth() - month, 1, 12);
        let marked = 0;
        for (const day of monthGrid(shown)) {
          const key = dateKey(day);
          if (/\S/.test(journalText(journal.getState(), key))) marked += 1;
          const dayTasks = tasks.getState().days.get(key);
          if (dayTasks && dayProgress(dayTasks).total > 0) marked += 1;
        }
        return marked;
      }),
    );
  }
  return median(times);
}

export async function run(): Promise<void> {
  const today = dateKey();
  const large = plannerWorkspace(10_000, 3000, today);
  const small = plannerWorkspace(0, 1, today);
  const load = await loadFigures(large);
  console.log('Workspace: 10,000 thoughts, 3,000 journal days, 3,000 task days (listing in memory)');
  console.log(
    `  load both planner stores:       ${ms(load.both)}, processor ${ms(load.bothCpu)}  (journal ${ms(load.journal)}, tasks ${ms(load.tasks)})`,
  );
  console.log(
    `  reference, thought persistence: ${ms(load.thoughts)}, processor ${ms(load.thoughtsCpu)}  (the app store's load of the same listing)`,
  );
  console.log(
    `  journal keystroke (draft + write): ${us(await keystroke(large, today))}  reference, one day: ${us(await keystroke(small, today))}`,
  );
  console.log(
    `  calendar day information, 42 days: ${us(await monthInfo(large, today))}  reference, one day: ${us(await monthInfo(small, today))}`,
  );
}
