import { describe, expect, it } from 'vitest';
import type { ChatMessage } from '../model/records';
import { canSendRequest, shownMessages, withDictatedText } from './conversation';
import { calling, toolCall } from './testSupport';

describe('shownMessages', () => {
  it('shows only the user’s words and the final answers of a conversation full of tool calls', () => {
    const conversation: ChatMessage[] = [
      { role: 'system', content: 'You are Kavilo Builder.' },
      { role: 'user', content: 'Make the sidebar narrower.' },
      calling(toolCall('get_workspace_state')),
      { role: 'tool', tool_call_id: 'call_1', content: '{"layout":{}}' },
      { role: 'assistant', content: '', tool_calls: [toolCall('set_sidebar_width', { width: 220 })] },
      { role: 'tool', tool_call_id: 'call_2', content: '{"ok":true}' },
      { role: 'assistant', content: 'The sidebar is now **220** pixels wide.' },
      { role: 'user', content: '' },
    ];
    expect(shownMessages(conversation)).toEqual([
      { index: 1, role: 'user', content: 'Make the sidebar narrower.' },
      { index: 6, role: 'assistant', content: 'The sidebar is now **220** pixels wide.' },
    ]);
  });

  it('shows an answer that both says something and calls tools', () => {
    const answer: ChatMessage = {
      role: 'assistant',
      content: 'Let me look.',
      tool_calls: [toolCall('list_thoughts')],
    };
    expect(shownMessages([answer])).toEqual([{ index: 0, role: 'assistant', content: 'Let me look.' }]);
  });
});

describe('withDictatedText', () => {
  it.each([
    ['a', 'b', 'a\nb'],
    ['', 'b', 'b'],
    [' \n ', 'b', 'b'],
    ['first line\n', 'b', 'first line\n\nb'],
  ])('puts %j and the recognised %j together as %j', (composer, recognized, expected) => {
    expect(withDictatedText(composer, recognized)).toBe(expected);
  });
});

describe('canSendRequest', () => {
  it.each([
    ['Go', false, false, true],
    ['  ', false, false, false],
    ['Go', true, false, false],
    ['Go', false, true, false],
  ])('for %j while running %s and dictating %s gives %s', (text, running, dictating, expected) => {
    expect(canSendRequest(text, running, dictating)).toBe(expected);
  });
});
