// ComponentPlacement: the fixed region of each named component, reported by
// the `get_workspace_state` operation and read by nothing else.
import { deepFreeze } from './common';

export type Region = 'sidebar' | 'navigation' | 'main' | 'rightPanel' | 'workspace';

export const componentPlacement = deepFreeze({
  thoughtsList: 'sidebar',
  search: 'sidebar',
  graphNavigation: 'navigation',
  aiBuilderNavigation: 'navigation',
  noteEditor: 'main',
  backlinks: 'rightPanel',
  localGraph: 'rightPanel',
  properties: 'rightPanel',
  rightPanel: 'workspace',
} as const satisfies Record<string, Region>);

export type ComponentName = keyof typeof componentPlacement;
