// Small fixtures for the operation tests: numbered ids, thoughts, snapshots and calls.
import { deepFreeze, defaultWorkspaceSettings } from '../records';
import type { Language, Thought, ToolCall } from '../records';
import type { WorkspaceSnapshot } from './types';

export const T0 = '2025-01-01T00:00:00.000Z';
export const NOW = '2025-03-01T09:30:00.000Z';

/** A valid identifier numbered `n`, so tests can name thoughts by number. */
export function id(n: number): string {
  return `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
}

export function thought(n: number, title: string, fields: Partial<Thought> = {}): Thought {
  return {
    id: id(n),
    title,
    createdAt: T0,
    updatedAt: T0,
    parentId: null,
    tags: [],
    links: [],
    blocks: [],
    ...fields,
  };
}

export function block(
  n: number,
  content: string,
  attachments?: { id: string; name: string; data: string }[],
) {
  return { id: id(n), content, ...(attachments ? { attachments } : {}), createdAt: T0, updatedAt: T0 };
}

/** A frozen snapshot, so any attempt to change the input in place throws. */
export function snapshot(thoughts: Thought[], language: Language = 'en'): WorkspaceSnapshot {
  return deepFreeze({ thoughts, workspace: { ...defaultWorkspaceSettings(), language } });
}

export function call(name: string, args: unknown = {}): ToolCall {
  return { id: 'call-1', type: 'function', function: { name, arguments: JSON.stringify(args) } };
}

/** The operations table's names in its order, which is also the order the AI is offered them in. */
export const OPERATION_NAMES: readonly string[] = [
  'get_workspace_state',
  'set_sidebar_width',
  'set_sidebar_collapsed',
  'set_panel_visibility',
  'set_right_panel_width',
  'reorder_navigation',
  'set_default_view',
  'set_density',
  'set_font_scale',
  'set_theme',
  'list_thoughts',
  'create_thought',
  'rename_thought',
  'delete_thought',
  'get_thought',
  'search_thoughts',
  'link_thoughts',
  'unlink_thoughts',
  'add_tag',
  'remove_tag',
];
