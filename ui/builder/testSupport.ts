// Small fixtures for the builder's tests: a scripted chat client that records what it was sent,
// tool calls and answers shaped as the loop reads them.
import type { ChatMessage, ToolCall } from '../model/records';
import type { BuilderChatClient } from './chatClient';

let callNumber = 0;

/** A tool call with a fresh id; `args` as an object is written as JSON text, a string is sent as is. */
export function toolCall(name: string, args: unknown = {}): ToolCall {
  callNumber += 1;
  return {
    id: `call_${callNumber}`,
    type: 'function',
    function: { name, arguments: typeof args === 'string' ? args : JSON.stringify(args) },
  };
}

export const calling = (...calls: ToolCall[]): ChatMessage => ({
  role: 'assistant',
  content: null,
  tool_calls: calls,
});

export const saying = (content: string): ChatMessage => ({ role: 'assistant', content });

/** Answers from a queue (an Error is thrown instead) and keeps a copy of every conversation sent. */
export class ScriptedClient implements BuilderChatClient {
  readonly requests: ChatMessage[][] = [];

  private readonly answers: (ChatMessage | Error)[];

  constructor(answers: readonly (ChatMessage | Error)[]) {
    this.answers = [...answers];
  }

  supportsTools(): boolean {
    return true;
  }

  async sendConversation(messages: readonly ChatMessage[]): Promise<ChatMessage> {
    this.requests.push(structuredClone([...messages]));
    const answer = this.answers.shift();
    if (answer === undefined) throw new Error('The script has no further answer.');
    if (answer instanceof Error) throw answer;
    return structuredClone(answer);
  }
}

/** The results the loop reported, by call id, parsed from the tool messages. */
export function toolResults(messages: readonly ChatMessage[]): Map<string, unknown> {
  return new Map(
    messages
      .filter((message) => message.role === 'tool')
      .map((message) => [message.tool_call_id ?? '', JSON.parse(message.content ?? 'null') as unknown]),
  );
}
