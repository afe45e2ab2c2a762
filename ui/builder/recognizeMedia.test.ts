import { describe, expect, it, vi } from 'vitest';
import {
  AI_NEEDS_ACCOUNT,
  NO_TEXT_RECOGNIZED,
  recognizeMedia,
  type RecognizeTransport,
} from './recognizeMedia';

const attachment = {
  id: '0f8fad5b-d9cb-469f-a165-70867728950e',
  name: 'Voice-note.webm',
  data: 'data:audio/webm;codecs=opus;base64,AAAA',
};

function host(answer: () => Promise<unknown>): RecognizeTransport & { invoke: ReturnType<typeof vi.fn> } {
  return { isDesktopHost: () => true, invoke: vi.fn(answer) };
}

describe('recognizeMedia', () => {
  it('sends the data and name as the payload and returns the text unchanged', async () => {
    const transport = host(() => Promise.resolve({ text: '  Buy milk.\n' }));
    await expect(recognizeMedia(attachment, transport)).resolves.toBe('  Buy milk.\n');
    expect(transport.invoke).toHaveBeenCalledWith('recognize_media', {
      payload: { data: attachment.data, name: attachment.name },
    });
  });

  it.each([
    ['no text member', {}],
    ['a blank text', { text: ' \n ' }],
    ['a text that is not a string', { text: 42 }],
    ['null', null],
  ])('fails with the bilingual message for an answer with %s', async (_what, answer) => {
    await expect(
      recognizeMedia(
        attachment,
        host(() => Promise.resolve(answer)),
      ),
    ).rejects.toThrow(NO_TEXT_RECOGNIZED);
  });

  it('passes the host sentence on unchanged', async () => {
    const sentence = 'Connect shared AI in Settings to recognise media.';
    await expect(
      recognizeMedia(
        attachment,
        host(() => Promise.reject(sentence)),
      ),
    ).rejects.toThrow(sentence);
  });

  it('is unavailable without the desktop host', async () => {
    const transport = { isDesktopHost: () => false, invoke: vi.fn() };
    await expect(recognizeMedia(attachment, transport)).rejects.toThrow(AI_NEEDS_ACCOUNT);
    expect(transport.invoke).not.toHaveBeenCalled();
  });
});
