import { describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../model/records';
import {
  AI_TRANSPORT_FAILED,
  createBuilderChatClient,
  DESKTOP_TRANSPORT_ONLY,
  INVALID_PROVIDER_RESPONSE,
  type ChatTransport,
} from './chatClient';
import { builderSystemMessage, builderSystemPrompt } from './systemPrompt';
import { builderToolDefinitions } from './toolDefinitions';

const call = (n: number) => ({
  id: `call_${n}`,
  type: 'function',
  function: { name: 'get_workspace_state', arguments: '{}' },
});

/** A relay that answers every request with `answer` (or rejects with `reason`). */
function relay(answer: unknown, reason?: unknown): ChatTransport & { invoke: ReturnType<typeof vi.fn> } {
  return {
    isDesktopHost: () => true,
    invoke: vi.fn(() => (reason !== undefined ? Promise.reject(reason) : Promise.resolve(answer))),
  };
}

const conversation: ChatMessage[] = [builderSystemMessage('en'), { role: 'user', content: 'Hi' }];

async function answerTo(answer: unknown): Promise<ChatMessage> {
  return createBuilderChatClient(relay(answer)).sendConversation(conversation);
}

describe('builderSystemPrompt', () => {
  it.each([
    ['en', 'The interface language is English. Reply in English unless the user requests another language.'],
    ['ru', 'The interface language is Russian. Reply in Russian unless the user requests another language.'],
  ] as const)('ends the fixed text with the %s language line after a line feed', (language, line) => {
    const prompt = builderSystemPrompt(language);
    expect(prompt.startsWith('You are Kavilo Builder. Help the user organize')).toBe(true);
    expect(prompt.endsWith(`Reply in the user's language.\n${line}`)).toBe(true);
  });
});

describe('sendConversation', () => {
  it('sends the whole conversation and the twenty tools through ai_chat', async () => {
    const transport = relay({ choices: [{ message: { content: 'Done.' } }] });
    await createBuilderChatClient(transport).sendConversation(conversation);
    expect(transport.invoke).toHaveBeenCalledWith('ai_chat', {
      messages: conversation,
      tools: builderToolDefinitions(),
    });
  });

  it('refuses at once outside the desktop host', async () => {
    const transport = { isDesktopHost: () => false, invoke: vi.fn() };
    await expect(createBuilderChatClient(transport).sendConversation(conversation)).rejects.toThrow(
      DESKTOP_TRANSPORT_ONLY,
    );
    expect(transport.invoke).not.toHaveBeenCalled();
  });

  it.each([
    [
      'a plain answer',
      { choices: [{ message: { role: 'assistant', content: 'Done.' } }] },
      { role: 'assistant', content: 'Done.' },
    ],
    ['an absent content', { choices: [{ message: {} }] }, { role: 'assistant', content: null }],
    [
      'an empty content beside tool calls',
      { choices: [{ message: { content: '', tool_calls: [call(1)] } }] },
      { role: 'assistant', content: '', tool_calls: [call(1)] },
    ],
    [
      'a null content beside tool calls',
      { choices: [{ message: { content: null, tool_calls: [call(1)] } }] },
      { role: 'assistant', content: null, tool_calls: [call(1)] },
    ],
    [
      'an empty list of tool calls',
      { choices: [{ message: { content: 'Hi', tool_calls: [] } }] },
      { role: 'assistant', content: 'Hi' },
    ],
    [
      'reasoning members',
      {
        choices: [
          {
            message: {
              content: 'Ok',
              reasoning_content: 'thinking',
              reasoning: 'why',
              reasoning_details: [{ type: 'reasoning.text', text: 'a' }],
            },
          },
        ],
      },
      {
        role: 'assistant',
        content: 'Ok',
        reasoning_details: [{ type: 'reasoning.text', text: 'a' }],
        reasoning_content: 'thinking',
        reasoning: 'why',
      },
    ],
    [
      'null reasoning texts and empty reasoning details',
      {
        choices: [
          { message: { content: 'Ok', reasoning_content: null, reasoning: null, reasoning_details: [] } },
        ],
      },
      { role: 'assistant', content: 'Ok', reasoning_details: [] },
    ],
    [
      'unknown members everywhere',
      {
        id: 'chatcmpl-1',
        usage: { total_tokens: 3 },
        choices: [
          {
            index: 0,
            finish_reason: 'tool_calls',
            message: {
              role: 'assistant',
              refusal: null,
              content: null,
              tool_calls: [{ ...call(1), index: 0, extra: true }],
            },
          },
          { message: { content: 'second choice is not used' } },
        ],
      },
      { role: 'assistant', content: null, tool_calls: [call(1)] },
    ],
    [
      'twenty tool calls',
      {
        choices: [{ message: { content: null, tool_calls: Array.from({ length: 20 }, (_, n) => call(n)) } }],
      },
      { role: 'assistant', content: null, tool_calls: Array.from({ length: 20 }, (_, n) => call(n)) },
    ],
  ])('accepts %s', async (_what, answer, expected) => {
    expect(await answerTo(answer)).toEqual(expected);
  });

  it.each([
    ['a text that is not JSON', 'upstream said <html>'],
    ['null', null],
    ['no choices', { id: 'x' }],
    ['an empty list of choices', { choices: [] }],
    ['a choice without a message', { choices: [{ text: 'hi' }] }],
    ['a content that is a number', { choices: [{ message: { content: 5 } }] }],
    [
      'reasoning details that are not a list',
      { choices: [{ message: { content: '', reasoning_details: 'x' } }] },
    ],
    [
      'twenty-one tool calls',
      { choices: [{ message: { tool_calls: Array.from({ length: 21 }, (_, n) => call(n)) } }] },
    ],
    ['a tool call with an empty id', { choices: [{ message: { tool_calls: [{ ...call(1), id: '' }] } }] }],
    [
      'a tool call of another type',
      { choices: [{ message: { tool_calls: [{ ...call(1), type: 'tool' }] } }] },
    ],
    [
      'arguments as an object',
      { choices: [{ message: { tool_calls: [{ ...call(1), function: { name: 'x', arguments: {} } }] } }] },
    ],
    ['tool calls that are not a list', { choices: [{ message: { tool_calls: call(1) } }] }],
  ])('refuses %s as an invalid response', async (_what, answer) => {
    await expect(answerTo(answer)).rejects.toThrow(INVALID_PROVIDER_RESPONSE);
  });

  it.each([
    [
      'the host sentence as an error',
      'AI provider returned HTTP 429. Check model, API key and quota.',
      Error,
    ],
    ['an error unchanged', new TypeError('boom'), TypeError],
  ])('passes %s on', async (_what, reason, kind) => {
    const failure = await createBuilderChatClient(relay(undefined, reason))
      .sendConversation(conversation)
      .catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(kind);
    expect((failure as Error).message).toBe(reason instanceof Error ? reason.message : reason);
    if (reason instanceof Error) expect(failure).toBe(reason);
  });

  it('turns a rejection without a text into the transport failure', async () => {
    await expect(
      createBuilderChatClient(relay(undefined, { code: 7 })).sendConversation(conversation),
    ).rejects.toThrow(AI_TRANSPORT_FAILED);
  });
});
