// Shared pieces of the benchmark modules: a deterministic generator, so every run measures the
// same workspace, the thoughts of a generated workspace, a storage that only hands them out, and
// small statistics helpers.

import type { Block, Thought } from '../../ui/model/records';
import type { FileBackend, FileChange, FileMap } from '../../ui/model/storage';
import { serializeThought } from '../../ui/model/thoughtFile';

export const WORDS = (
  'river stone lamp garden memory north signal paper window quiet orbit harvest meadow copper ' +
  'lantern thread winter echo canvas harbor summit velvet ember compass ledger prism willow'
).split(' ');

export const T0 = '2025-01-01T00:00:00.000Z';

/** A small deterministic generator (mulberry32). */
export function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** A valid, readable identifier for generated record number `n`. */
export const uuidOf = (n: number): string => `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
}

export const ms = (value: number): string => `${value.toFixed(2)} ms`;

export interface ThoughtListingOptions {
  /** Adds a word to every title ("Thought 7 river"); plain "Thought 7" otherwise. */
  titleWord?: boolean;
  /** Lets one block in five name another thought by a wiki link, so renames have links to rewrite. */
  wikiLinks?: boolean;
}

/** `count` generated thought files, path to text, in ascending path order as the host lists them. */
export function thoughtListing(seed: number, count: number, options: ThoughtListingOptions = {}): FileMap {
  const { titleWord = true, wikiLinks = false } = options;
  const next = random(seed);
  const pick = <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)]!;
  const files: [string, string][] = [];
  let blockNumber = count;
  for (let n = 0; n < count; n += 1) {
    const blocks: Block[] = [];
    for (let b = 0, blockCount = 1 + Math.floor(next() * 4); b < blockCount; b += 1) {
      const words = Array.from({ length: 20 + Math.floor(next() * 40) }, () => pick(WORDS));
      if (wikiLinks && next() < 0.2) words.push(`[[Thought ${Math.floor(next() * count)}]]`);
      blocks.push({ id: uuidOf(blockNumber++), content: words.join(' '), createdAt: T0, updatedAt: T0 });
    }
    const thought: Thought = {
      id: uuidOf(n),
      title: titleWord ? `Thought ${n} ${pick(WORDS)}` : `Thought ${n}`,
      createdAt: T0,
      updatedAt: T0,
      parentId: null,
      tags: next() < 0.3 ? [pick(WORDS)] : [],
      links: next() < 0.5 ? [uuidOf(Math.floor(next() * count))] : [],
      blocks,
    };
    files.push([`thoughts/${thought.id}.md`, serializeThought(thought)]);
  }
  files.sort(([a], [b]) => (a < b ? -1 : 1));
  return Object.fromEntries(files);
}

/** Hands out a prepared listing and keeps every batch it is given, so no disk time enters the figures. */
export class PreparedBackend implements FileBackend {
  readonly batches: FileChange[][] = [];
  constructor(private readonly listing: FileMap) {}
  async list() {
    return this.listing;
  }
  async commit(changes: readonly FileChange[]) {
    this.batches.push([...changes]);
  }
  async location() {
    return 'Benchmark';
  }
}
