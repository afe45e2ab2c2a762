// The builder's chat client: sends the whole conversation with the tool definitions through the
// host's relay and turns the provider's answer into one assistant message. The answer is checked
// against the shape the loop relies on; anything else is refused before it can touch the workspace.
import { z } from 'zod';
import { invokeHost, isDesktopHost } from '../host/bridge';
import type { ChatMessage } from '../model/records';
import { builderToolDefinitions } from './toolDefinitions';

export const DESKTOP_TRANSPORT_ONLY =
  'AI Builder uses the secure desktop transport. Run the desktop app and configure ai-config.json. Thoughts and Graph work offline.';
export const AI_TRANSPORT_FAILED = 'AI transport failed. Local features remain available.';
export const INVALID_PROVIDER_RESPONSE =
  'Provider returned an invalid response. Try again or check the model supports tools.';

/** The most tool calls one answer may carry. */
export const TOOL_CALLS_MAX = 20;

const aiToolCallSchema = z.object({
  id: z.string().min(1),
  type: z.literal('function'),
  function: z.object({ name: z.string(), arguments: z.string() }),
});

const aiMessageSchema = z.object({
  content: z.string().nullish(),
  reasoning_details: z.array(z.unknown()).optional(),
  reasoning_content: z.string().nullish(),
  reasoning: z.string().nullish(),
  tool_calls: z.array(aiToolCallSchema).max(TOOL_CALLS_MAX).optional(),
});

/** The provider's answer as far as the builder reads it; members not listed are dropped. */
export const aiResponseSchema = z.object({
  choices: z.array(z.object({ message: aiMessageSchema })).min(1),
});

export type AiResponse = z.output<typeof aiResponseSchema>;

/** How the page reaches the host; replaceable in tests. */
export interface ChatTransport {
  isDesktopHost(): boolean;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

export const hostChatTransport: ChatTransport = {
  isDesktopHost,
  invoke: (command, args) => invokeHost(command, args),
};

export interface BuilderChatClient {
  supportsTools(): boolean;
  /** The assistant's answer to the conversation, or a failure with a message. */
  sendConversation(messages: readonly ChatMessage[]): Promise<ChatMessage>;
}

/** A relay rejection as an Error: the host's sentence unchanged, so the translator can match it. */
export function relayFailure(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string') return new Error(reason);
  return new Error(AI_TRANSPORT_FAILED);
}

/**
 * The assistant message built from the first choice. Reasoning members travel back to the
 * provider in later requests, for providers that need to see their own reasoning again.
 */
export function assistantMessage(response: AiResponse): ChatMessage {
  const message = response.choices[0]!.message;
  const assistant: ChatMessage = { role: 'assistant', content: message.content ?? null };
  if (message.reasoning_details !== undefined) {
    assistant.reasoning_details = message.reasoning_details as ChatMessage['reasoning_details'];
  }
  if (message.reasoning_content != null) assistant.reasoning_content = message.reasoning_content;
  if (message.reasoning != null) assistant.reasoning = message.reasoning;
  if (message.tool_calls !== undefined && message.tool_calls.length > 0) {
    assistant.tool_calls = message.tool_calls;
  }
  return assistant;
}

export function createBuilderChatClient(transport: ChatTransport = hostChatTransport): BuilderChatClient {
  return {
    supportsTools: () => true,
    sendConversation: async (messages) => {
      if (!transport.isDesktopHost()) throw new Error(DESKTOP_TRANSPORT_ONLY);
      let answer: unknown;
      try {
        answer = await transport.invoke('ai_chat', { messages, tools: builderToolDefinitions() });
      } catch (reason) {
        throw relayFailure(reason);
      }
      const parsed = aiResponseSchema.safeParse(answer);
      if (!parsed.success) throw new Error(INVALID_PROVIDER_RESPONSE, { cause: parsed.error });
      return assistantMessage(parsed.data);
    },
  };
}

/** The client the builder uses by default: the host's relay. */
export const hostBuilderChatClient: BuilderChatClient = createBuilderChatClient();
