// The page's copy of the host's workspace allowlist. The host checks every path again; this copy
// lets the page refuse a path before asking, and lets adapters without a host (the browser
// database) apply the same rule themselves.

const allowedPaths: readonly RegExp[] = [
  // Unlike the host, at least one character before ".md": "thoughts/.md" is not a thought file.
  /^thoughts\/[^/\\:]+\.md$/,
  /^journal\/[0-9]{4}-[0-9]{2}-[0-9]{2}\.md$/,
  /^tasks\/[0-9]{4}-[0-9]{2}-[0-9]{2}\.json$/,
  /^\.kavilo\/(?:workspace|layout|settings|builder)\.json$/,
];

/** Whether the page may name this workspace path at all. Comparisons are exact and case-sensitive. */
export function isAllowedWorkspacePath(path: string): boolean {
  return typeof path === 'string' && allowedPaths.some((rule) => rule.test(path));
}

export const INVALID_WORKSPACE_PATH = 'Invalid workspace path';

/**
 * Splits a workspace path into its folder and name, or returns undefined when it is not of the
 * two-piece form the host accepts: exactly one slash, and neither piece empty, ".", "..", or
 * holding a colon or a backslash.
 */
export function splitWorkspacePath(path: string): { folder: string; name: string } | undefined {
  const pieces = path.split('/');
  if (pieces.length !== 2) return undefined;
  const [folder, name] = pieces as [string, string];
  const sound = (piece: string) =>
    piece !== '' && piece !== '.' && piece !== '..' && !piece.includes(':') && !piece.includes('\\');
  return sound(folder) && sound(name) ? { folder, name } : undefined;
}
