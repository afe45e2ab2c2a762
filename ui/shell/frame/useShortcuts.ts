// The frame's keyboard shortcuts, on the window: new thought, search, settings and undo layout.
// They rest while a modal dialog is open; Escape there is the dialog's own.

import { useEffect, useRef } from 'react';
import { isTextField, shortcutFor, type ShortcutAction } from '../shortcuts';

export type ShortcutHandlers = Readonly<Record<ShortcutAction, () => void>> & {
  /** Escape outside dialogs and editors: closes the overlay that is open, if any. */
  readonly escape: () => void;
};

export function useShortcuts(handlers: ShortcutHandlers): void {
  // The latest handlers, without re-adding the listener on every render.
  const latest = useRef(handlers);
  useEffect(() => {
    latest.current = handlers;
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing || document.querySelector('dialog[open]')) return;
      if (event.key === 'Escape') {
        latest.current.escape();
        return;
      }
      const action = shortcutFor(event, isTextField(document.activeElement));
      if (action === null) return;
      event.preventDefault();
      latest.current[action]();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
