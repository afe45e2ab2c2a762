import { describe, expect, it } from 'vitest';
import { checkChatMessages, validateChatMessages } from './chatMessage';
import { defaultLayout } from './layout';
import {
  checkWorkspaceSettings,
  defaultWorkspaceSettings,
  validateWorkspaceSettings,
} from './workspaceSettings';

describe('defaultWorkspaceSettings', () => {
  it('returns version 1, English, the default Layout and empty lists', () => {
    expect(defaultWorkspaceSettings()).toEqual({
      version: 1,
      language: 'en',
      layout: defaultLayout,
      history: [],
      builderMessages: [],
    });
  });

  it('returns a fresh, unshared and changeable record on each call', () => {
    const a = defaultWorkspaceSettings();
    const b = defaultWorkspaceSettings();
    expect(a.layout).not.toBe(b.layout);
    expect(a.layout).not.toBe(defaultLayout);
    expect(a.layout.sidebar).not.toBe(defaultLayout.sidebar);
    expect(a.history).not.toBe(b.history);
    a.layout.sidebar.width = 300;
    a.layout.navigation.reverse();
    expect(b.layout.sidebar.width).toBe(280);
    expect(defaultLayout.navigation).toEqual(['thoughts', 'graph', 'builder']);
  });

  it('validates unchanged', () => {
    const settings = defaultWorkspaceSettings();
    expect(validateWorkspaceSettings(settings)).toEqual(settings);
  });
});

describe('validateWorkspaceSettings', () => {
  it('applies the defaults of language and builderMessages, in key order', () => {
    const result = validateWorkspaceSettings({ history: [], layout: defaultLayout, version: 1, other: true });
    expect(Object.keys(result)).toEqual(['version', 'language', 'layout', 'history', 'builderMessages']);
    expect(result.language).toBe('en');
    expect(result.builderMessages).toEqual([]);
  });

  it.each([
    ['version 2', { version: 2 }],
    ['version "1"', { version: '1' }],
    ['language de', { language: 'de' }],
    ['no history', { history: undefined }],
    ['no layout', { layout: undefined }],
    ['21 layouts of history', { history: Array.from({ length: 21 }, () => defaultLayout) }],
  ])('refuses %s', (_, change) => {
    expect(checkWorkspaceSettings({ ...defaultWorkspaceSettings(), ...change }).ok).toBe(false);
  });

  it('accepts 20 layouts of history', () => {
    const history = Array.from({ length: 20 }, () => defaultLayout);
    expect(checkWorkspaceSettings({ ...defaultWorkspaceSettings(), history }).ok).toBe(true);
  });

  it('names the path of a violation inside the layout and history', () => {
    const broken = { ...defaultLayout, navigation: ['graph', 'graph', 'builder'] };
    const result = checkWorkspaceSettings({
      ...defaultWorkspaceSettings(),
      layout: broken,
      history: [defaultLayout, broken],
    });
    expect(result.ok).toBe(false);
    if (result.ok) return;
    expect(result.error.message).toBe(
      'layout.navigation: Navigation must contain every view exactly once; ' +
        'history.1.navigation: Navigation must contain every view exactly once',
    );
  });
});

describe('validateChatMessages', () => {
  it('keeps the declared keys in order and leaves absent optional keys absent', () => {
    const messages = validateChatMessages([
      { content: 'hi', role: 'user', extra: 1 },
      {
        tool_calls: [
          { function: { arguments: '{}', name: 'list_thoughts' }, type: 'function', id: 'c1', x: 1 },
        ],
        reasoning: 'r',
        reasoning_content: 'rc',
        reasoning_details: [{ a: [1, null, 'x'] }, 2, 'three', true, null],
        tool_call_id: undefined,
        content: null,
        role: 'assistant',
      },
      { role: 'tool', content: '{"ok":true}', tool_call_id: 'c1' },
    ]);
    expect(messages[0]).toEqual({ role: 'user', content: 'hi' });
    expect(Object.keys(messages[1]!)).toEqual([
      'role',
      'content',
      'reasoning_details',
      'reasoning_content',
      'reasoning',
      'tool_calls',
    ]);
    expect(Object.keys(messages[1]!.tool_calls![0]!)).toEqual(['id', 'type', 'function']);
    expect(Object.keys(messages[1]!.tool_calls![0]!.function)).toEqual(['name', 'arguments']);
    expect(messages[2]).toEqual({ role: 'tool', content: '{"ok":true}', tool_call_id: 'c1' });
  });

  it.each([
    ['an absent content', { role: 'user' }],
    ['an unknown role', { role: 'developer', content: 'x' }],
    [
      'a tool call of another type',
      {
        role: 'assistant',
        content: null,
        tool_calls: [{ id: 'a', type: 'x', function: { name: 'n', arguments: '' } }],
      },
    ],
    [
      'tool call arguments that are not text',
      {
        role: 'assistant',
        content: null,
        tool_calls: [{ id: 'a', type: 'function', function: { name: 'n', arguments: {} } }],
      },
    ],
    [
      'reasoning details that are not JSON',
      { role: 'assistant', content: null, reasoning_details: [() => 1] },
    ],
  ])('refuses %s', (_, message) => {
    expect(checkChatMessages([message]).ok).toBe(false);
  });

  it('refuses a value that is not a list', () => {
    expect(checkChatMessages({ role: 'user', content: 'x' }).ok).toBe(false);
  });
});
