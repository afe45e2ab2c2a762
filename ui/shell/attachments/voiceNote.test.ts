import { describe, expect, it, vi } from 'vitest';
import {
  chooseRecordingType,
  RECORDING_TIME_MAX_MS,
  VoiceNoteRecording,
  voiceNoteName,
  type RecorderLike,
  type RecordingPlatform,
} from './voiceNote';

class FakeRecorder implements RecorderLike {
  state = 'inactive';
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  constructor(readonly mimeType: string) {}
  start() {
    this.state = 'recording';
  }
  stop() {
    if (this.state === 'inactive') return;
    this.state = 'inactive';
    this.onstop?.();
  }
  emit(bytes: number) {
    this.ondataavailable?.({ data: new Blob([new Uint8Array(bytes)]) });
  }
}

function setup(options: { supported?: string[]; refuse?: boolean } = {}) {
  const tracks = { stopped: 0 };
  const stream = { getTracks: () => [{ stop: () => (tracks.stopped += 1) }] };
  let recorder: FakeRecorder | undefined;
  let pendingOpen: (() => void) | undefined;
  const timers = new Map<number, () => void>();
  let nextTimer = 1;
  const platform: RecordingPlatform = {
    getUserMedia: () =>
      options.refuse
        ? Promise.reject(new Error('Permission denied'))
        : new Promise((resolve) => {
            pendingOpen = () => resolve(stream);
          }),
    createRecorder: (_stream, mimeType) => (recorder = new FakeRecorder(mimeType ?? 'audio/webm')),
    isTypeSupported: (type) => (options.supported ?? ['audio/webm;codecs=opus']).includes(type),
    setTimer: (run, ms) => {
      expect(ms).toBe(RECORDING_TIME_MAX_MS);
      timers.set(nextTimer, run);
      return nextTimer++;
    },
    clearTimer: (id) => timers.delete(id as number),
    now: () => new Date('2025-03-01T09:30:05.123Z'),
  };
  const events = { onFile: vi.fn(), onFailure: vi.fn(), onEnded: vi.fn() };
  const recording = new VoiceNoteRecording(platform, events);
  const start = async () => {
    const started = recording.start('en');
    await Promise.resolve();
    pendingOpen?.();
    return started;
  };
  return { recording, events, tracks, timers, start, recorder: () => recorder! };
}

describe('voiceNoteName and chooseRecordingType', () => {
  it.each([
    ['audio/webm;codecs=opus', 'Voice-2025-03-01T09-30-05-123Z.webm'],
    ['audio/mp4', 'Voice-2025-03-01T09-30-05-123Z.m4a'],
    ['audio/ogg;codecs=opus', 'Voice-2025-03-01T09-30-05-123Z.ogg'],
    ['audio/x-unknown', 'Voice-2025-03-01T09-30-05-123Z.webm'],
  ])('names a %s recording %s', (type, name) => {
    expect(voiceNoteName(type, new Date('2025-03-01T09:30:05.123Z'))).toBe(name);
  });

  it.each([
    [['audio/webm;codecs=opus', 'audio/mp4'], 'audio/webm;codecs=opus'],
    [['audio/mp4', 'audio/ogg;codecs=opus'], 'audio/mp4'],
    [['audio/ogg;codecs=opus'], 'audio/ogg;codecs=opus'],
    [[], undefined],
  ] as [string[], string | undefined][])('with %j supported records as %s', (supported, chosen) => {
    expect(chooseRecordingType((type) => supported.includes(type))).toBe(chosen);
  });
});

describe('VoiceNoteRecording', () => {
  it('stops by itself at the time limit and delivers one file of the recorded type', async () => {
    const { start, recorder, timers, events, tracks } = setup({ supported: ['audio/mp4'] });
    await expect(start()).resolves.toBe(true);
    recorder().emit(1000);
    recorder().emit(500);
    [...timers.values()][0]!();
    expect(events.onFile).toHaveBeenCalledTimes(1);
    const file = events.onFile.mock.calls[0]![0] as File;
    expect([file.name, file.type, file.size]).toEqual([
      'Voice-2025-03-01T09-30-05-123Z.m4a',
      'audio/mp4',
      1500,
    ]);
    expect(tracks.stopped).toBe(1);
    expect(timers.size).toBe(0);
  });

  it('stops as soon as more than 8 MiB are collected', async () => {
    const { start, recorder, events } = setup();
    await start();
    recorder().emit(8_388_608);
    expect(events.onFile).not.toHaveBeenCalled();
    recorder().emit(1);
    expect(recorder().state).toBe('inactive');
    expect((events.onFile.mock.calls[0]![0] as File).size).toBe(8_388_609);
  });

  it('reports a recorder failure once, releasing the microphone and adding nothing', async () => {
    const { start, recorder, events, tracks, timers } = setup();
    await start();
    recorder().onerror?.(new Event('error'));
    recorder().stop();
    expect(events.onFailure).toHaveBeenCalledTimes(1);
    expect(events.onEnded).toHaveBeenCalledTimes(1);
    expect(events.onFile).not.toHaveBeenCalled();
    expect(tracks.stopped).toBe(1);
    expect(timers.size).toBe(0);
  });

  it('adds nothing when its owner goes away during the recording', async () => {
    const { start, recording, recorder, events, tracks, timers } = setup();
    await start();
    recorder().emit(100);
    recording.dispose();
    expect(events.onFile).not.toHaveBeenCalled();
    expect(events.onEnded).not.toHaveBeenCalled();
    expect(tracks.stopped).toBe(1);
    expect(timers.size).toBe(0);
  });

  it('releases a microphone that opens after its owner went away', async () => {
    const { recording, tracks, start } = setup();
    const started = start();
    recording.dispose();
    await expect(started).resolves.toBe(false);
    expect(tracks.stopped).toBe(1);
  });

  it('passes on the platform refusal, and says recording is unavailable without a recorder', async () => {
    await expect(setup({ refuse: true }).recording.start('en')).rejects.toThrow('Permission denied');
    const events = { onFile: vi.fn(), onFailure: vi.fn(), onEnded: vi.fn() };
    const bare = new VoiceNoteRecording(
      { isTypeSupported: () => false, setTimer: () => 0, clearTimer: () => {}, now: () => new Date() },
      events,
    );
    await expect(bare.start('ru')).rejects.toThrow(
      'Запись недоступна. Прикрепите готовое аудио через скрепку.',
    );
  });
});
