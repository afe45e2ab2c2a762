import { describe, expect, it } from 'vitest';
import { NAVIGATION_RULE, checkLayout, defaultLayout, validateLayout } from './layout';
import { defaultGraphPhysics, graphPhysicsSchema } from './graphPhysics';
import { componentPlacement } from './componentPlacement';

// A loosely typed copy, so tests can put values of any shape anywhere in it.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Loose = Record<string, any>;

function layout(change: (l: Loose) => void = () => {}): Loose {
  const copy: Loose = structuredClone(defaultLayout);
  change(copy);
  return copy;
}

function violations(value: unknown) {
  const result = checkLayout(value);
  return result.ok ? [] : result.error.violations;
}

describe('defaultLayout', () => {
  it('is the default Layout and validates unchanged', () => {
    expect(defaultLayout).toEqual({
      sidebar: { visible: true, width: 280, collapsed: false },
      navigation: ['thoughts', 'graph', 'builder'],
      hiddenNavigation: [],
      mainView: 'thoughts',
      rightPanel: { visible: true, width: 270, widgets: ['properties', 'backlinks', 'localGraph'] },
      appearance: { density: 'comfortable', fontScale: 1, theme: 'system' },
    });
    expect(validateLayout(defaultLayout)).toEqual(defaultLayout);
    expect(Object.isFrozen(defaultLayout.sidebar)).toBe(true);
  });
});

describe('validateLayout', () => {
  it('keeps the keys in their declared order and leaves absent optional keys absent', () => {
    const input = layout((l) => {
      l.appearance = {
        colors: { avatar: '#000000', secondary: '#ABCDEF', primary: '#123abc' },
        theme: 'dark',
        fontScale: 1,
        density: 'compact',
      };
      l.tabOrder = ['tasks', 'calendar', 'journal', 'graph', 'thoughts'];
      l.graphPhysics = { damping: 1 };
    });
    const reordered = Object.fromEntries(Object.entries(input).reverse());
    const result = validateLayout(reordered);
    expect(Object.keys(result)).toEqual([
      'graphPhysics',
      'sidebar',
      'navigation',
      'tabOrder',
      'hiddenNavigation',
      'mainView',
      'rightPanel',
      'appearance',
    ]);
    expect(Object.keys(result.appearance)).toEqual(['density', 'fontScale', 'theme', 'colors']);
    expect(Object.keys(result.appearance.colors!)).toEqual(['primary', 'secondary', 'avatar']);
    expect(result.graphPhysics).toEqual({ ...defaultGraphPhysics, damping: 1 });
    expect(Object.keys(validateLayout(defaultLayout))).not.toContain('graphPhysics');
    expect(Object.keys(validateLayout({ ...defaultLayout, tabOrder: undefined }))).not.toContain('tabOrder');
  });

  it.each([
    [['thoughts', 'graph', 'builder'], true],
    [['builder', 'thoughts', 'graph'], true],
    [['thoughts', 'thoughts', 'graph'], false],
    [['thoughts', 'graph'], false],
    [['thoughts', 'graph', 'builder', 'builder'], false],
    [['thoughts', 'graph', 'journal'], false],
    [['Thoughts', 'graph', 'builder'], false],
  ])('navigation %j → %s', (navigation, valid) => {
    expect(checkLayout(layout((l) => (l.navigation = navigation))).ok).toBe(valid);
  });

  it('names the navigation rule with its own text', () => {
    expect(violations(layout((l) => (l.navigation = ['thoughts', 'thoughts', 'graph'])))).toEqual([
      { path: 'navigation', message: NAVIGATION_RULE },
    ]);
  });

  it.each([
    [['thoughts', 'graph', 'journal', 'calendar', 'tasks'], true],
    [['tasks', 'calendar', 'journal', 'graph', 'thoughts'], true],
    [['thoughts', 'thoughts', 'journal', 'calendar', 'tasks'], false],
    [['thoughts', 'graph', 'journal', 'calendar'], false],
    [['thoughts', 'graph', 'journal', 'calendar', 'builder'], false],
  ])('tabOrder %j → %s', (tabOrder, valid) => {
    expect(checkLayout(layout((l) => (l.tabOrder = tabOrder))).ok).toBe(valid);
  });

  it('gives the tabOrder distinctness rule no text of its own', () => {
    const found = violations(
      layout((l) => (l.tabOrder = ['thoughts', 'thoughts', 'journal', 'calendar', 'tasks'])),
    );
    expect(found).toHaveLength(1);
    expect(found[0]!.path).toBe('tabOrder');
    expect(found[0]!.message).not.toBe(NAVIGATION_RULE);
  });

  it.each([
    ['sidebar.width', 199, false],
    ['sidebar.width', 200, true],
    ['sidebar.width', 420, true],
    ['sidebar.width', 421, false],
    ['sidebar.width', 280.5, false],
    ['sidebar.width', '280', false],
    ['rightPanel.width', 219, false],
    ['rightPanel.width', 220, true],
    ['rightPanel.width', 440, true],
    ['rightPanel.width', 441, false],
    ['rightPanel.width', 300.25, false],
    ['appearance.fontScale', 0.85, true],
    ['appearance.fontScale', 1.3, true],
    ['appearance.fontScale', 0.84, false],
    ['appearance.fontScale', 1.31, false],
    ['appearance.fontScale', Number.NaN, false],
    ['appearance.density', 'compact', true],
    ['appearance.density', 'cosy', false],
    ['appearance.theme', 'dark', true],
    ['appearance.theme', 'sepia', false],
    ['mainView', 'builder', true],
    ['mainView', 'journal', false],
    ['hiddenNavigation', ['graph', 'builder'], true],
    ['hiddenNavigation', ['thoughts'], false],
    ['rightPanel.widgets', [], true],
    ['rightPanel.widgets', ['localGraph', 'localGraph'], true],
    ['rightPanel.widgets', ['calendar'], false],
    ['sidebar.visible', 'yes', false],
    ['appearance.colors', { primary: '#aabbcc', secondary: '#AABBCC', avatar: '#012345' }, true],
    [
      'appearance.colors',
      { primary: '#aabbcc', secondary: '#AABBCC', avatar: '#012345', background: '#ffffff' },
      true,
    ],
    ['appearance.colors', { primary: '#aabbcc', secondary: '#AABBCC' }, false],
    ['appearance.colors', { primary: '#abc', secondary: '#AABBCC', avatar: '#012345' }, false],
    ['appearance.colors', { primary: 'aabbcc', secondary: '#AABBCC', avatar: '#012345' }, false],
    [
      'appearance.colors',
      { primary: '#aabbcc', secondary: '#AABBCC', avatar: '#012345', background: '#gggggg' },
      false,
    ],
  ])('%s = %j → %s', (path, value, valid) => {
    const input = layout((l) => {
      const keys = path.split('.');
      const last = keys.pop()!;
      let target = l;
      for (const key of keys) target = target[key];
      target[last] = value;
    });
    const found = violations(input);
    expect(found.length === 0).toBe(valid);
    if (!valid) expect(found.every((v) => v.path.startsWith(path))).toBe(true);
  });
});

describe('graphPhysicsSchema', () => {
  it('fills absent parameters with their defaults', () => {
    expect(graphPhysicsSchema.parse({})).toEqual(defaultGraphPhysics);
    expect(defaultGraphPhysics).toEqual({
      repulsion: 100,
      attraction: 70,
      distance: 4,
      centering: 40,
      damping: 65,
    });
  });

  it.each([
    ['repulsion', 0, true],
    ['repulsion', 200, true],
    ['repulsion', 200.5, false],
    ['repulsion', -1, false],
    ['attraction', 200, true],
    ['attraction', 201, false],
    ['distance', 1, true],
    ['distance', 0.99, false],
    ['distance', 12, true],
    ['distance', 12.01, false],
    ['centering', 0, true],
    ['centering', 201, false],
    ['damping', 100, true],
    ['damping', 100.1, false],
    ['damping', Number.POSITIVE_INFINITY, false],
    ['damping', Number.NaN, false],
    ['damping', null, false],
  ])('%s = %s → %s', (key, value, valid) => {
    expect(graphPhysicsSchema.safeParse({ [key]: value }).success).toBe(valid);
  });
});

describe('componentPlacement', () => {
  it('places each component in its region', () => {
    expect(componentPlacement).toEqual({
      thoughtsList: 'sidebar',
      search: 'sidebar',
      graphNavigation: 'navigation',
      aiBuilderNavigation: 'navigation',
      noteEditor: 'main',
      backlinks: 'rightPanel',
      localGraph: 'rightPanel',
      properties: 'rightPanel',
      rightPanel: 'workspace',
    });
  });
});
