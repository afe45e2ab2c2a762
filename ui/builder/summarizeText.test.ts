import { describe, expect, it, vi } from 'vitest';
import type { ChatTransport } from './chatClient';
import { AI_NEEDS_ACCOUNT } from './recognizeMedia';
import { NO_SUMMARY, SUMMARY_INSTRUCTIONS, summarizeText } from './summarizeText';

function relay(answer: () => Promise<unknown>): ChatTransport & { invoke: ReturnType<typeof vi.fn> } {
  return { isDesktopHost: () => true, invoke: vi.fn(answer) };
}

describe('summarizeText', () => {
  it('asks without tools for a note of the text and returns the answer unchanged', async () => {
    const transport = relay(() =>
      Promise.resolve({ choices: [{ message: { content: '- Milk\n- Bread\n' } }] }),
    );
    await expect(summarizeText('Buy milk and bread', transport)).resolves.toBe('- Milk\n- Bread\n');
    expect(transport.invoke).toHaveBeenCalledWith('ai_chat', {
      tools: [],
      messages: [
        { role: 'system', content: SUMMARY_INSTRUCTIONS },
        { role: 'user', content: 'Buy milk and bread' },
      ],
    });
  });

  it('reads the first choice without checking the rest of the answer', async () => {
    const answer = { choices: [{ message: { content: 'Note', tool_calls: 'odd' } }, 42], extra: true };
    await expect(
      summarizeText(
        'x',
        relay(() => Promise.resolve(answer)),
      ),
    ).resolves.toBe('Note');
  });

  it.each([
    ['a blank note', { choices: [{ message: { content: ' \n' } }] }],
    ['a null content', { choices: [{ message: { content: null } }] }],
    ['no choices', {}],
    ['no message', { choices: [{}] }],
    ['not an object', 'plain text'],
  ])('fails with the bilingual message for %s', async (_what, answer) => {
    await expect(
      summarizeText(
        'x',
        relay(() => Promise.resolve(answer)),
      ),
    ).rejects.toThrow(NO_SUMMARY);
  });

  it('passes the relay’s sentence on unchanged', async () => {
    const sentence = 'Shared AI daily limit reached. Try again tomorrow.';
    await expect(
      summarizeText(
        'x',
        relay(() => Promise.reject(sentence)),
      ),
    ).rejects.toThrow(sentence);
  });

  it('is unavailable without the desktop host', async () => {
    const transport = { isDesktopHost: () => false, invoke: vi.fn() };
    await expect(summarizeText('x', transport)).rejects.toThrow(AI_NEEDS_ACCOUNT);
    expect(transport.invoke).not.toHaveBeenCalled();
  });
});
