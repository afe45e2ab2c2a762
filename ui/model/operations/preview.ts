// The preview of a batch of operations: short English lines that describe the difference between
// the snapshot before and the one after, for the user to approve. The view translates them.
import type { Layout, Thought } from '../records';
import type { WorkspaceSnapshot } from './types';

const ARROW = '→';

type LayoutValue = string | number | boolean | readonly string[];

/** The layout values a preview names, with their labels and how each is written. */
const layoutLines: readonly {
  label: string;
  read: (layout: Layout) => LayoutValue;
  write?: (value: LayoutValue) => string;
}[] = [
  { label: 'Sidebar width', read: (l) => l.sidebar.width },
  { label: 'Sidebar visible', read: (l) => l.sidebar.visible },
  { label: 'Sidebar collapsed', read: (l) => l.sidebar.collapsed },
  { label: 'Right panel visible', read: (l) => l.rightPanel.visible },
  { label: 'Right panel width', read: (l) => l.rightPanel.width },
  { label: 'Navigation', read: (l) => l.navigation, write: (v) => (v as readonly string[]).join(' / ') },
  {
    label: 'Hidden navigation',
    read: (l) => l.hiddenNavigation,
    write: (v) => ((v as readonly string[]).length === 0 ? 'none' : (v as readonly string[]).join(', ')),
  },
  { label: 'Default view', read: (l) => l.mainView },
  { label: 'Density', read: (l) => l.appearance.density },
  { label: 'Font scale', read: (l) => l.appearance.fontScale },
  { label: 'Theme', read: (l) => l.appearance.theme },
];

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

function byId(thoughts: readonly Thought[]): Map<string, Thought> {
  const map = new Map<string, Thought>();
  // The first of repeated ids wins, as lookups by id do everywhere else.
  for (const thought of thoughts) if (!map.has(thought.id)) map.set(thought.id, thought);
  return map;
}

/** Link targets as the titles they have in that snapshot, or the raw id where none exists. */
function linkTitles(links: readonly string[], thoughts: ReadonlyMap<string, Thought>): string {
  return links.map((id) => thoughts.get(id)?.title ?? id).join(',');
}

/**
 * The lines describing what changed from `before` to `after`: layout values first, then for each
 * earlier thought its rename, tags and links, or its deletion, then each new thought.
 */
export function previewChanges(before: WorkspaceSnapshot, after: WorkspaceSnapshot): string[] {
  const lines: string[] = [];
  const oldLayout = before.workspace.layout;
  const newLayout = after.workspace.layout;
  for (const { label, read, write = String } of layoutLines) {
    const from = read(oldLayout);
    const to = read(newLayout);
    if (!same(from, to)) lines.push(`${label}: ${write(from)} ${ARROW} ${write(to)}`);
  }

  const beforeById = byId(before.thoughts);
  const afterById = byId(after.thoughts);
  for (const [id, old] of beforeById) {
    const current = afterById.get(id);
    if (!current) {
      lines.push(
        `Delete Thought: ${old.title} (${old.blocks.length} ${old.blocks.length === 1 ? 'block' : 'blocks'})`,
      );
      continue;
    }
    if (old.title !== current.title) lines.push(`Rename Thought: ${old.title} ${ARROW} ${current.title}`);
    if (!same(old.tags, current.tags)) {
      lines.push(`Tags · ${current.title}: ${old.tags.join(',')} ${ARROW} ${current.tags.join(',')}`);
    }
    if (!same(old.links, current.links)) {
      const from = linkTitles(old.links, beforeById);
      const to = linkTitles(current.links, afterById);
      lines.push(`Links · ${current.title}: ${from} ${ARROW} ${to}`);
    }
  }
  for (const [id, created] of afterById) {
    if (!beforeById.has(id)) lines.push(`Create Thought: ${created.title}`);
  }
  return lines;
}
