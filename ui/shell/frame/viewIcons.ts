// One icon per view, shared by the Sidebar, the BottomBar and the tab-order editor.

import {
  CalendarDays,
  ListTodo,
  NotebookPen,
  Sparkles,
  Waypoints,
  Lightbulb,
  type LucideIcon,
} from 'lucide-react';
import type { AppView } from '../navigation';

export const viewIcons: Readonly<Record<AppView, LucideIcon>> = {
  thoughts: Lightbulb,
  graph: Waypoints,
  journal: NotebookPen,
  calendar: CalendarDays,
  tasks: ListTodo,
  builder: Sparkles,
};
