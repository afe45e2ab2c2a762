// Shared pieces of the benchmark modules: a deterministic generator, so every run measures the
// same workspace, and small statistics helpers.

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
