// Follows the operating system's dark-mode preference live. Shaped for React's
// useSyncExternalStore(subscribe, getSnapshot); harmless where the media query is unavailable.

export const darkSchemeQuery = '(prefers-color-scheme: dark)';

/** The part of `window` this needs. */
export interface MediaQueryHost {
  matchMedia?: (
    query: string,
  ) => Pick<MediaQueryList, 'matches' | 'addEventListener' | 'removeEventListener'>;
}

function defaultHost(): MediaQueryHost {
  return typeof window === 'undefined' ? {} : window;
}

export function systemPrefersDark(host: MediaQueryHost = defaultHost()): boolean {
  return host.matchMedia?.(darkSchemeQuery).matches ?? false;
}

/** Calls onChange whenever the preference changes; returns the function that stops following. */
export function subscribeToSystemTheme(
  onChange: () => void,
  host: MediaQueryHost = defaultHost(),
): () => void {
  const query = host.matchMedia?.(darkSchemeQuery);
  if (!query) return () => {};
  const listener = () => onChange();
  query.addEventListener('change', listener);
  return () => query.removeEventListener('change', listener);
}
