// What the builder view shows of the conversation, and how dictated text joins the composer.
import type { ChatMessage } from '../model/records';

export interface ShownMessage {
  /** The message's position in the conversation: a stable key, since messages are only appended. */
  index: number;
  role: 'user' | 'assistant';
  content: string;
}

/**
 * The user's words and the builder's answers: messages of those two roles with a non-empty text.
 * System and tool messages, and assistant messages that only call tools, stay out of sight.
 */
export function shownMessages(messages: readonly ChatMessage[]): ShownMessage[] {
  const shown: ShownMessage[] = [];
  messages.forEach((message, index) => {
    if ((message.role === 'user' || message.role === 'assistant') && message.content) {
      shown.push({ index, role: message.role, content: message.content });
    }
  });
  return shown;
}

/** Recognised text goes on a new line after text already typed, or replaces a blank composer. */
export function withDictatedText(composer: string, recognized: string): string {
  return composer.trim() === '' ? recognized : `${composer}\n${recognized}`;
}

/** Whether the composer's text may be sent now. */
export function canSendRequest(text: string, running: boolean, dictating: boolean): boolean {
  return !running && !dictating && text.trim() !== '';
}
