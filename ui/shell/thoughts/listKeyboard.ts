// Keyboard movement in a list that is one tab stop: arrow keys move between its rows, and Left
// and Right between the controls of one row. Pure arithmetic, so the rules are tested apart from
// the page.

/** The row a key moves to from row `index` of `count`, or null when the key does not move rows. */
export function rowAfterKey(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return Math.min(index + 1, count - 1);
    case 'ArrowUp':
      return Math.max(index - 1, 0);
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    case 'PageDown':
      return Math.min(index + 10, count - 1);
    case 'PageUp':
      return Math.max(index - 10, 0);
    default:
      return null;
  }
}

/** The control of a row that Left or Right moves to, or null; it stops at either end. */
export function controlAfterKey(key: string, index: number, count: number): number | null {
  if (key === 'ArrowRight') return index + 1 < count ? index + 1 : null;
  if (key === 'ArrowLeft') return index > 0 ? index - 1 : null;
  return null;
}

/** The row that takes the focus once row `removed` is gone: the next one, else the one before. */
export function rowAfterRemoval(ids: readonly string[], removed: string): string | null {
  const index = ids.indexOf(removed);
  if (index < 0) return null;
  return ids[index + 1] ?? ids[index - 1] ?? null;
}
