// Transcribing one media attachment through the host's shared-AI relay. The page never talks to
// an AI service itself; without the desktop host there is no relay to use.
import { invokeHost, isDesktopHost } from '../host/bridge';
import type { Attachment } from '../model/records';

export const AI_NEEDS_ACCOUNT = 'Link your Kavilo account in Settings to use AI.';
export const NO_TEXT_RECOGNIZED = 'Не удалось распознать текст / No text recognized.';

/** What travels to the host: the platform facilities, replaceable in tests. */
export interface RecognizeTransport {
  isDesktopHost(): boolean;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

const hostTransport: RecognizeTransport = {
  isDesktopHost,
  invoke: (command, args) => invokeHost(command, args),
};

function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string') return new Error(reason);
  return new Error(NO_TEXT_RECOGNIZED);
}

/**
 * The recognised text of an attachment, unchanged. Fails with the host's own message when the
 * relay refuses, and with the bilingual "no text" message when the answer holds no usable text.
 */
export async function recognizeMedia(
  attachment: Attachment,
  transport: RecognizeTransport = hostTransport,
): Promise<string> {
  if (!transport.isDesktopHost()) throw new Error(AI_NEEDS_ACCOUNT);
  let answer: unknown;
  try {
    answer = await transport.invoke('recognize_media', {
      payload: { data: attachment.data, name: attachment.name },
    });
  } catch (reason) {
    // The host's sentence travels unchanged, so the translator can match it word for word.
    throw asError(reason);
  }
  const text =
    typeof answer === 'object' && answer !== null ? (answer as { text?: unknown }).text : undefined;
  if (typeof text !== 'string' || text.trim() === '') throw new Error(NO_TEXT_RECOGNIZED);
  return text;
}
