import { describe, expect, it } from 'vitest';
import { shortcutFor, type ShortcutKey } from './shortcuts';

function press(key: string, code: string, modifiers: Partial<ShortcutKey> = {}): ShortcutKey {
  return { key, code, ctrlKey: true, metaKey: false, altKey: false, shiftKey: false, ...modifiers };
}

describe('shortcutFor', () => {
  it.each([
    ['Ctrl+N', press('n', 'KeyN'), false, 'newThought'],
    ['Ctrl+K', press('k', 'KeyK'), false, 'search'],
    ['Ctrl+F in a text field', press('f', 'KeyF'), true, 'search'],
    ['Ctrl+,', press(',', 'Comma'), false, 'settings'],
    ['Ctrl+Z outside a text field', press('z', 'KeyZ'), false, 'undoLayout'],
    ['Ctrl+Z in a text field (its own undo)', press('z', 'KeyZ'), true, null],
    ['Ctrl+Shift+Z (redo)', press('Z', 'KeyZ', { shiftKey: true }), false, null],
    ['Ctrl+N on a Russian layout', press('т', 'KeyN'), false, 'newThought'],
    ['Ctrl+K with Caps Lock', press('K', 'KeyK'), false, 'search'],
    ['Cmd+K', press('k', 'KeyK', { ctrlKey: false, metaKey: true }), false, 'search'],
    ['N alone', press('n', 'KeyN', { ctrlKey: false }), false, null],
    ['Ctrl+Alt+N', press('n', 'KeyN', { altKey: true }), false, null],
    ['Ctrl+Shift+N', press('N', 'KeyN', { shiftKey: true }), false, null],
    ['Ctrl+Q (the host quits)', press('q', 'KeyQ'), false, null],
  ] as const)('%s gives %s', (_name, key, inTextField, expected) => {
    expect(shortcutFor(key, inTextField)).toBe(expected);
  });
});
