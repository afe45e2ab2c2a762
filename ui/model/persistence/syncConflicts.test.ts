import { describe, expect, it } from 'vitest';
import { syncConflictOriginal } from './syncConflicts';

describe('syncConflictOriginal', () => {
  it.each([
    ['thoughts/Trip.sync-conflict-20260301-101500-ABCDEF7.md', 'thoughts/Trip.md'],
    ["thoughts/Trip (Anna's conflicted copy 2026-03-01).md", 'thoughts/Trip.md'],
    ['thoughts/Trip (conflicted copy 2026-03-01 101500).md', 'thoughts/Trip.md'],
    ['thoughts/Trip (Conflict 2026-03-01).md', 'thoughts/Trip.md'],
  ])('names the original of %s', (copy, original) => {
    expect(syncConflictOriginal(copy)).toBe(original);
  });

  it.each([
    'thoughts/Conflict resolution.md',
    'thoughts/team-conflict.md',
    'thoughts/Trip (copy).md',
    'journal/2026-03-01.sync-conflict-20260301-101500-ABCDEF7.md',
    'thoughts/.sync-conflict-20260301-101500-ABCDEF7.md',
  ])('leaves %s alone', (path) => {
    expect(syncConflictOriginal(path)).toBeUndefined();
  });
});
