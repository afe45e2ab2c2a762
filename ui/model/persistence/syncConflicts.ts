// Sync tools that meet two edits of one file keep both: the loser gets a name of its own beside
// the original. The app never merges such copies; it names both so the person can compare them.

const THOUGHTS = 'thoughts/';

// Syncthing: `name.sync-conflict-20240131-101500-ABCDEF7.md`; Dropbox, Nextcloud, ownCloud and
// Google Drive: `name (… conflicted copy …).md` or `name (conflict …).md`. Looser patterns would
// catch ordinary notes about conflicts.
const markers: readonly RegExp[] = [
  /\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{7}(?=\.md$)/,
  / \([^()/]*conflicted copy[^()/]*\)(?=\.md$)/i,
  / \((?:conflict|conflicting copy)[^()/]*\)(?=\.md$)/i,
];

/** The original file a conflict copy stands beside, or undefined when the path is no such copy. */
export function syncConflictOriginal(path: string): string | undefined {
  if (!path.startsWith(THOUGHTS)) return undefined;
  for (const marker of markers) {
    if (marker.test(path)) {
      const original = path.replace(marker, '');
      return original === `${THOUGHTS}.md` ? undefined : original;
    }
  }
  return undefined;
}

export function syncConflictWarning(copy: string, original: string): string {
  return `A sync tool kept two versions: ${copy} and ${original}. Compare them and keep what you need.`;
}
