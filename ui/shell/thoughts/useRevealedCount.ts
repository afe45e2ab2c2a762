// Long lists appear in slices: the first rows at once, the rest between frames, so a list of
// thousands never holds up the frame that shows it. Once grown, the count stays grown; a list that
// must start again from its first rows is given a new key.
import { useEffect, useState } from 'react';

const FIRST_ROWS = 60;
const ROWS_PER_SLICE = 500;

/** How many of `total` rows to render now. */
export function useRevealedCount(total: number): number {
  const [shown, setShown] = useState(FIRST_ROWS);
  useEffect(() => {
    if (shown >= total) return;
    const timer = window.setTimeout(() => setShown((count) => count + ROWS_PER_SLICE), 0);
    return () => window.clearTimeout(timer);
  }, [shown, total]);
  return Math.min(shown, total);
}
