// The interface's keyboard shortcuts. Ctrl+Q and Ctrl+W (quit, close the window) belong to the
// desktop host, which handles them before the page sees them.

export type ShortcutAction = 'newThought' | 'search' | 'settings' | 'undoLayout';

export interface ShortcutKey {
  readonly key: string;
  /** The physical key, for layouts whose letters are not Latin (Russian): Ctrl+N is the key of N. */
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
}

const byKey: Readonly<Record<string, ShortcutAction>> = {
  n: 'newThought',
  k: 'search',
  f: 'search',
  ',': 'settings',
  z: 'undoLayout',
};

const byCode: Readonly<Record<string, string>> = {
  KeyN: 'n',
  KeyK: 'k',
  KeyF: 'f',
  Comma: ',',
  KeyZ: 'z',
};

/**
 * The action of a key press, or null. Ctrl (Cmd on a Mac keyboard) with N, K or F, comma, or Z;
 * Z only outside text fields, where it undoes typing instead, and never with Shift (redo).
 */
export function shortcutFor(press: ShortcutKey, inTextField: boolean): ShortcutAction | null {
  if (press.altKey || !(press.ctrlKey || press.metaKey)) return null;
  const key =
    press.key.length === 1 && /[a-z,]/i.test(press.key) ? press.key.toLowerCase() : byCode[press.code];
  const action = key === undefined ? undefined : byKey[key];
  if (action === undefined) return null;
  if (action === 'undoLayout' && (inTextField || press.shiftKey)) return null;
  if (action !== 'undoLayout' && press.shiftKey) return null;
  return action;
}

/** Whether an element takes typed text, so its own keys (Ctrl+Z) come first. */
export function isTextField(element: Element | null): boolean {
  if (!element) return false;
  if (element instanceof HTMLElement && element.isContentEditable) return true;
  if (element.tagName === 'TEXTAREA' || element.tagName === 'SELECT') return true;
  if (element.tagName !== 'INPUT') return false;
  const type = (element.getAttribute('type') ?? 'text').toLowerCase();
  return !['button', 'checkbox', 'radio', 'range', 'submit', 'reset', 'file', 'color'].includes(type);
}
