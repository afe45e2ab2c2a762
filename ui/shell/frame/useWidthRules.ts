// The width rules of the frame, followed live as the window is resized. Panels that the width
// leaves no room for are not rendered at all, so hidden graphs and lists cost nothing.

import { useSyncExternalStore } from 'react';

function useMediaQuery(query: string): boolean {
  return useSyncExternalStore(
    (onChange) => {
      const list = window.matchMedia(query);
      list.addEventListener('change', onChange);
      return () => list.removeEventListener('change', onChange);
    },
    () => window.matchMedia(query).matches,
    () => false,
  );
}

export interface WidthRules {
  /** At 1100 pixels or less there is no room for the right panel. */
  readonly rightPanel: boolean;
  /** At 820 pixels or less the BottomBar replaces the Sidebar. */
  readonly narrow: boolean;
  /** At 760 pixels or less the resize handles are left out. */
  readonly resizeHandles: boolean;
}

export function useWidthRules(): WidthRules {
  const noRightPanel = useMediaQuery('(max-width: 1100px)');
  const narrow = useMediaQuery('(max-width: 820px)');
  const noHandles = useMediaQuery('(max-width: 760px)');
  return { rightPanel: !noRightPanel, narrow, resizeHandles: !noHandles };
}
