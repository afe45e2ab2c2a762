// Short notices that are not failures ("Backup saved to …"): shown beside the main view for a
// while, each with a dismiss button. Failures keep their own toast, which stays until dismissed.

export interface Toast {
  readonly id: number;
  /** The text as shown, already in the interface's language. */
  readonly text: string;
}

export interface ToastCenter {
  /** Shows a notice; it goes away by itself after `durationMs` unless dismissed first. */
  show(text: string, durationMs?: number): number;
  dismiss(id: number): void;
  current(): readonly Toast[];
  subscribe(listener: () => void): () => void;
}

/** Long enough to read a path twice. */
export const toastDurationMs = 8_000;
const kept = 3;

export function createToastCenter(
  schedule: (run: () => void, ms: number) => unknown = (run, ms) => setTimeout(run, ms),
): ToastCenter {
  let toasts: readonly Toast[] = [];
  let nextId = 1;
  const listeners = new Set<() => void>();
  const changed = () => listeners.forEach((listener) => listener());
  const dismiss = (id: number) => {
    if (!toasts.some((toast) => toast.id === id)) return;
    toasts = toasts.filter((toast) => toast.id !== id);
    changed();
  };
  return {
    show(text, durationMs = toastDurationMs) {
      const id = nextId++;
      // The newest last; older ones beyond a few go, so notices never pile up over the view.
      toasts = [...toasts, { id, text }].slice(-kept);
      changed();
      schedule(() => dismiss(id), durationMs);
      return id;
    },
    dismiss,
    current: () => toasts,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The interface's one toast center. */
export const toastCenter = createToastCenter();
