// The page's side of the command bridge. The desktop host places `__kaviloHost` into the page
// before any page script runs; in a plain browser it is absent and the page runs in browser mode.

export interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  openUrl(url: string): Promise<void>;
  /** The account web page of the service the host talks to; null when it has no usable one. */
  accountPage?: string | null;
}

declare global {
  interface Window {
    __kaviloHost?: HostBridge;
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__kaviloHost;
}

export function isDesktopHost(): boolean {
  return bridge() !== undefined;
}

/** The account web page the host's service serves, or null outside the desktop host. */
export function hostAccountPage(): string | null {
  const page = bridge()?.accountPage;
  return typeof page === 'string' ? page : null;
}

const notDesktop = 'The desktop host is not available.';

/**
 * Calls one host command. Resolves with its JSON answer; rejects with the host's message string
 * unchanged, so the translator can match it word for word.
 */
export async function invokeHost<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const host = bridge();
  if (!host) throw notDesktop;
  return (await host.invoke(command, args)) as T;
}

/** Turns whatever a host call rejected with into an Error carrying a readable message. */
export function hostError(reason: unknown, fallback: string): Error {
  if (typeof reason === 'string') return new Error(reason);
  return new Error(fallback);
}

/** Asks the host to open a web or mail address with the system's default handler. */
export async function openExternalUrl(url: string): Promise<void> {
  const host = bridge();
  if (!host) {
    window.open(url, '_blank', 'noopener,noreferrer');
    return;
  }
  await host.openUrl(url);
}

/** How a download the page offered ended, as the desktop host reports it. */
export interface HostDownload {
  /** Where the file was saved, as the person would type it; null when saving failed. */
  readonly path: string | null;
}

const downloadEvent = 'kavilo-download';

/**
 * Waits for the desktop host's report of the download that is starting now. Null outside the
 * desktop host, or when no report comes within `timeoutMs` (the browser shows its own downloads).
 */
export function nextHostDownload(timeoutMs = 60_000): Promise<HostDownload | null> {
  if (!isDesktopHost()) return Promise.resolve(null);
  return new Promise((resolve) => {
    const done = (report: HostDownload | null) => {
      window.clearTimeout(timer);
      window.removeEventListener(downloadEvent, listener);
      resolve(report);
    };
    const listener = (event: Event) => {
      const path = (event as CustomEvent<{ path?: unknown }>).detail?.path;
      done({ path: typeof path === 'string' ? path : null });
    };
    const timer = window.setTimeout(() => done(null), timeoutMs);
    window.addEventListener(downloadEvent, listener);
  });
}
