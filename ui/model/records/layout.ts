// Layout: the arrangement and appearance of the interface.
import { z } from 'zod';
import { checkRecord, deepFreeze, dropUndefined, validateRecord } from './common';
import type { ValidationResult } from './common';
import { graphPhysicsSchema } from './graphPhysics';

export const NAVIGABLE_VIEWS = ['thoughts', 'graph', 'builder'] as const;
export const TAB_VIEWS = ['thoughts', 'graph', 'journal', 'calendar', 'tasks'] as const;
export const HIDEABLE_NAVIGATION = ['graph', 'builder'] as const;
export const RIGHT_PANEL_WIDGETS = ['backlinks', 'localGraph', 'properties'] as const;
export const NAVIGATION_RULE = 'Navigation must contain every view exactly once';

export type NavigableView = (typeof NAVIGABLE_VIEWS)[number];
export type TabView = (typeof TAB_VIEWS)[number];
export type RightPanelWidget = (typeof RIGHT_PANEL_WIDGETS)[number];

const hexColor = z
  .string()
  .regex(/^#[0-9a-fA-F]{6}$/, 'Invalid colour: expected # and six hexadecimal digits');

function containsEachOnce(expected: readonly string[]) {
  return (values: readonly unknown[]): boolean =>
    values.length === expected.length &&
    expected.every((view) => values.filter((v) => v === view).length === 1);
}

export const colorsSchema = z
  .object({
    primary: hexColor,
    secondary: hexColor,
    avatar: hexColor,
    background: hexColor.optional(),
  })
  .overwrite((colors) => dropUndefined(colors, ['background']));

export const layoutSchema = z
  .object({
    graphPhysics: graphPhysicsSchema.optional(),
    sidebar: z.object({
      visible: z.boolean(),
      width: z.int().min(200).max(420),
      collapsed: z.boolean(),
    }),
    navigation: z
      .array(z.enum(NAVIGABLE_VIEWS))
      .length(NAVIGABLE_VIEWS.length)
      .refine(containsEachOnce(NAVIGABLE_VIEWS), { message: NAVIGATION_RULE }),
    // Distinctness here has no text of its own: the validator's generic wording is used.
    tabOrder: z
      .array(z.enum(TAB_VIEWS))
      .length(TAB_VIEWS.length)
      .refine(containsEachOnce(TAB_VIEWS))
      .optional(),
    hiddenNavigation: z.array(z.enum(HIDEABLE_NAVIGATION)),
    mainView: z.enum(NAVIGABLE_VIEWS),
    rightPanel: z.object({
      visible: z.boolean(),
      width: z.int().min(220).max(440),
      widgets: z.array(z.enum(RIGHT_PANEL_WIDGETS)),
    }),
    appearance: z
      .object({
        density: z.enum(['comfortable', 'compact']),
        fontScale: z.number().min(0.85).max(1.3),
        theme: z.enum(['light', 'dark', 'system']),
        colors: colorsSchema.optional(),
      })
      .overwrite((appearance) => dropUndefined(appearance, ['colors'])),
  })
  .overwrite((layout) => dropUndefined(layout, ['graphPhysics', 'tabOrder']));

export type Layout = z.output<typeof layoutSchema>;
export type LayoutColors = z.output<typeof colorsSchema>;

/** The default Layout (a frozen constant: copy it, e.g. with `structuredClone`, before changing). */
export const defaultLayout: Layout = deepFreeze({
  sidebar: { visible: true, width: 280, collapsed: false },
  navigation: ['thoughts', 'graph', 'builder'],
  hiddenNavigation: [],
  mainView: 'thoughts',
  rightPanel: { visible: true, width: 270, widgets: ['properties', 'backlinks', 'localGraph'] },
  appearance: { density: 'comfortable', fontScale: 1, theme: 'system' },
});

/** Validates a Layout: the new record, or a RecordValidationError with every violation. */
export function validateLayout(value: unknown): Layout {
  return validateRecord(layoutSchema, value);
}

/** Validates a Layout without throwing. */
export function checkLayout(value: unknown): ValidationResult<Layout> {
  return checkRecord(layoutSchema, value);
}
