import { describe, expect, it, vi } from 'vitest';
import type { Attachment } from '../model/records';
import type { RecorderLike, RecordingPlatform } from '../shell/attachments/voiceNote';
import {
  commandFileName,
  DictationController,
  MICROPHONE_REFUSED,
  MICROPHONE_UNAVAILABLE,
  RECORDER_FAILED,
  RECORDING_SIZE,
} from './dictation';

class FakeRecorder implements RecorderLike {
  state = 'inactive';
  slice: number | undefined;
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  constructor(readonly mimeType: string) {}
  start(slice: number) {
    this.slice = slice;
    this.state = 'recording';
  }
  stop() {
    if (this.state === 'inactive') return;
    this.state = 'inactive';
    this.onstop?.();
  }
  emit(bytes: number) {
    this.ondataavailable?.({ data: new Blob([new Uint8Array(bytes)], { type: this.mimeType }) });
  }
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

interface Options {
  supported?: string[];
  refuse?: unknown;
  noRecorder?: boolean;
  recorderFails?: boolean;
  recognize?: (attachment: Attachment) => Promise<string>;
}

function setup(options: Options = {}) {
  const microphone = { opened: 0, released: 0 };
  let recorder: FakeRecorder | undefined;
  const timers = new Map<number, () => void>();
  let nextTimer = 1;
  const platform: RecordingPlatform = {
    getUserMedia: async () => {
      if (options.refuse !== undefined) throw options.refuse;
      microphone.opened += 1;
      return { getTracks: () => [{ stop: () => (microphone.released += 1) }] };
    },
    createRecorder: options.noRecorder
      ? undefined
      : (_stream, mimeType) => {
          if (options.recorderFails) {
            throw new DOMException('The MediaRecorder is unsupported on this platform', 'NotSupportedError');
          }
          return (recorder = new FakeRecorder(mimeType ?? 'audio/webm'));
        },
    isTypeSupported: (type) => (options.supported ?? ['audio/webm;codecs=opus']).includes(type),
    setTimer: (run, ms) => {
      timers.set(nextTimer, run);
      expect(ms).toBe(180_000);
      return nextTimer++;
    },
    clearTimer: (timer) => timers.delete(timer as number),
    now: () => new Date('2025-03-01T09:30:00.000Z'),
  };
  const converted: File[] = [];
  const recognize = vi.fn(options.recognize ?? (async () => 'Make the sidebar narrower.'));
  const controller = new DictationController({
    platform,
    toAttachment: async (file) => {
      converted.push(file);
      return {
        id: '0f8fad5b-d9cb-469f-a165-70867728950e',
        name: file.name,
        data: 'data:audio/webm;base64,AAAA',
      };
    },
    recognize,
  });
  const texts: string[] = [];
  const busy: boolean[] = [];
  controller.setHandlers({ onText: (text) => texts.push(text), onBusy: (value) => busy.push(value) });

  /** Presses the main button and waits until recording has started. */
  const startRecording = async () => {
    controller.press(false);
    await tick();
    expect(controller.getSnapshot().phase).toBe('recording');
    return recorder!;
  };
  return { controller, platform, microphone, timers, converted, recognize, texts, busy, startRecording };
}

describe('commandFileName', () => {
  it.each([
    ['audio/webm', 'Command.webm'],
    ['audio/mp4', 'Command.m4a'],
    ['audio/ogg', 'Command.ogg'],
    ['audio/wav', 'Command.webm'],
  ])('names a %s recording %s', (type, name) => {
    expect(commandFileName(type)).toBe(name);
  });
});

describe('DictationController', () => {
  it('records in one-second slices, transcribes on stop and delivers the text', async () => {
    const { controller, microphone, converted, texts, busy, startRecording } = setup({
      supported: ['audio/mp4', 'audio/ogg;codecs=opus'],
    });
    const recorder = await startRecording();
    expect(recorder.mimeType).toBe('audio/mp4');
    expect(recorder.slice).toBe(1_000);
    recorder.emit(2_000);
    controller.press(false);
    await tick();
    expect(microphone.released).toBe(1);
    expect(converted.map((file) => [file.name, file.type, file.size])).toEqual([
      ['Command.m4a', 'audio/mp4', 2_000],
    ]);
    expect(texts).toEqual(['Make the sidebar narrower.']);
    expect(controller.getSnapshot()).toEqual({ phase: 'idle', held: false, error: null });
    expect(busy).toEqual([true, false]);
  });

  it('stops by itself after three minutes', async () => {
    const { timers, texts, startRecording } = setup();
    const recorder = await startRecording();
    recorder.emit(500);
    [...timers.values()][0]!();
    await tick();
    expect(recorder.state).toBe('inactive');
    expect(texts).toEqual(['Make the sidebar narrower.']);
  });

  it('stops once more than 8 MiB are collected and refuses such a recording, holding nothing', async () => {
    const { controller, recognize, startRecording } = setup();
    const recorder = await startRecording();
    recorder.emit(8_388_608);
    expect(recorder.state).toBe('recording');
    recorder.emit(1);
    await tick();
    expect(recorder.state).toBe('inactive');
    expect(controller.getSnapshot()).toEqual({ phase: 'idle', held: false, error: { pair: RECORDING_SIZE } });
    expect(recognize).not.toHaveBeenCalled();
  });

  it('refuses an empty recording with the size message and keeps nothing', async () => {
    const { controller, startRecording, recognize } = setup();
    await startRecording();
    controller.press(false);
    await tick();
    expect(controller.getSnapshot()).toEqual({ phase: 'idle', held: false, error: { pair: RECORDING_SIZE } });
    expect(recognize).not.toHaveBeenCalled();
  });

  it('holds a recording whose transcription failed, and retries it without recording again', async () => {
    const answers = [
      Promise.reject(new Error('Shared AI is busy. Wait a minute and try again.')),
      Promise.resolve('b'),
    ];
    answers[0]!.catch(() => undefined);
    const { controller, microphone, recognize, texts, startRecording } = setup({
      recognize: () => answers.shift()!,
    });
    const recorder = await startRecording();
    recorder.emit(100);
    controller.press(false);
    await tick();
    expect(controller.getSnapshot()).toEqual({
      phase: 'idle',
      held: true,
      error: { message: 'Shared AI is busy. Wait a minute and try again.' },
    });

    controller.press(false);
    await tick();
    expect(microphone.opened).toBe(1);
    expect(recognize).toHaveBeenCalledTimes(2);
    expect(texts).toEqual(['b']);
    expect(controller.getSnapshot()).toEqual({ phase: 'idle', held: false, error: null });
  });

  it('drops a transcription that arrives after cancelling', async () => {
    let finish!: (text: string) => void;
    const { controller, texts, startRecording } = setup({
      recognize: () => new Promise((resolve) => (finish = resolve)),
    });
    const recorder = await startRecording();
    recorder.emit(100);
    controller.press(false);
    await tick();
    expect(controller.getSnapshot().phase).toBe('recognizing');
    controller.cancel();
    finish('too late');
    await tick();
    expect(texts).toEqual([]);
    expect(controller.getSnapshot()).toEqual({ phase: 'idle', held: false, error: null });
  });

  it('releases the microphone and reports nothing when it goes away while recording', async () => {
    const { controller, microphone, recognize, startRecording } = setup();
    const recorder = await startRecording();
    recorder.emit(100);
    controller.dispose();
    await tick();
    expect(recorder.state).toBe('inactive');
    expect(microphone.released).toBe(1);
    expect(recognize).not.toHaveBeenCalled();
  });

  it.each([
    [
      'a refused permission',
      { refuse: new DOMException('denied', 'NotAllowedError') },
      { pair: MICROPHONE_REFUSED },
    ],
    ['no media recorder', { noRecorder: true }, { pair: MICROPHONE_UNAVAILABLE }],
    ['a recorder that supports no format', { recorderFails: true }, { pair: MICROPHONE_UNAVAILABLE }],
    [
      'another failure',
      { refuse: new Error('Could not start audio source') },
      { message: 'Could not start audio source' },
    ],
  ])('shows %s', async (_what, options: Options, error) => {
    const { controller, busy } = setup(options);
    controller.press(false);
    await tick();
    expect(controller.getSnapshot()).toEqual({ phase: 'idle', held: false, error });
    expect(busy).toEqual([true, false]);
  });

  it('reports a recorder failure', async () => {
    const { controller, microphone, startRecording } = setup();
    const recorder = await startRecording();
    recorder.onerror?.({});
    expect(microphone.released).toBe(1);
    expect(controller.getSnapshot()).toEqual({
      phase: 'idle',
      held: false,
      error: { pair: RECORDER_FAILED },
    });
  });

  it('does nothing while disabled, and ignores presses while waiting for the microphone', async () => {
    const { controller, microphone } = setup();
    controller.press(true);
    await tick();
    expect(microphone.opened).toBe(0);
    controller.press(false);
    controller.press(false);
    await tick();
    expect(microphone.opened).toBe(1);
  });
});
