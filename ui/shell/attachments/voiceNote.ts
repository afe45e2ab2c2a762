// One voice-note recording: microphone, recorder, one-second chunks, the size and time limits,
// and the file it ends as. The platform is passed in, so the rules run in tests without a
// microphone; the page passes the web view's own facilities.

export const RECORDING_TYPES = ['audio/webm;codecs=opus', 'audio/mp4', 'audio/ogg;codecs=opus'] as const;
export const RECORDING_CHUNK_MS = 1_000;
export const RECORDING_TIME_MAX_MS = 180_000;
export const RECORDING_BYTES_MAX = 8_388_608;

export const RECORDING_UNAVAILABLE = {
  en: 'Recording is unavailable. Attach an audio file instead.',
  ru: 'Запись недоступна. Прикрепите готовое аудио через скрепку.',
} as const;
export const RECORDING_FAILED = {
  en: 'Microphone recording failed',
  ru: 'Ошибка записи микрофона',
} as const;

export interface MicrophoneStream {
  getTracks(): { stop(): void }[];
}

export interface RecorderLike {
  readonly mimeType: string;
  readonly state: string;
  ondataavailable: ((event: { data: Blob }) => void) | null;
  onstop: (() => void) | null;
  onerror: ((event: unknown) => void) | null;
  start(timeslice: number): void;
  stop(): void;
}

export interface RecordingPlatform {
  /** Absent when the platform offers no microphone access. */
  getUserMedia?: (constraints: { audio: true; video: false }) => Promise<MicrophoneStream>;
  /** Absent when the platform has no media recorder. */
  createRecorder?: (stream: MicrophoneStream, mimeType: string | undefined) => RecorderLike;
  isTypeSupported: (type: string) => boolean;
  setTimer: (run: () => void, ms: number) => unknown;
  clearTimer: (timer: unknown) => void;
  now: () => Date;
}

/** The first recording format the platform supports, or undefined for the platform default. */
export function chooseRecordingType(isTypeSupported: (type: string) => boolean): string | undefined {
  return RECORDING_TYPES.find((type) => {
    try {
      return isTypeSupported(type);
    } catch {
      return false;
    }
  });
}

/** A recorder's type without its parameters. */
export function baseMediaType(type: string): string {
  return (type.split(';')[0] ?? '').trim().toLowerCase();
}

/** "Voice-" + the ISO time with ":" and "." as "-", and the extension by the recorded type. */
export function voiceNoteName(type: string, now: Date): string {
  const base = baseMediaType(type);
  const extension = base === 'audio/mp4' ? 'm4a' : base === 'audio/ogg' ? 'ogg' : 'webm';
  return `Voice-${now.toISOString().replace(/[:.]/g, '-')}.${extension}`;
}

/** What a recording reports to its owner. */
export interface RecordingEvents {
  /** The recording ended normally (stop, size or time limit) with this file. */
  onFile(file: File): void;
  /** The recorder failed; the microphone is already released. */
  onFailure(): void;
  /** The recording state is left, for whatever reason. */
  onEnded(): void;
}

export class VoiceNoteRecording {
  private stream: MicrophoneStream | null = null;
  private recorder: RecorderLike | null = null;
  private timer: unknown = null;
  private chunks: Blob[] = [];
  private bytes = 0;
  private disposed = false;
  private finished = false;

  constructor(
    private readonly platform: RecordingPlatform,
    private readonly events: RecordingEvents,
  ) {}

  /**
   * Opens the microphone and starts recording. Fails with the unavailable message when the
   * platform cannot record, or with the platform's own refusal. Resolves false when the recording
   * was disposed while the microphone opened (the stream is then released at once).
   */
  async start(language: 'en' | 'ru'): Promise<boolean> {
    const { getUserMedia, createRecorder } = this.platform;
    if (!getUserMedia || !createRecorder) throw new Error(RECORDING_UNAVAILABLE[language]);
    const stream = await getUserMedia({ audio: true, video: false });
    if (this.disposed) {
      stream.getTracks().forEach((track) => track.stop());
      return false;
    }
    this.stream = stream;
    try {
      const recorder = createRecorder(stream, chooseRecordingType(this.platform.isTypeSupported));
      recorder.ondataavailable = (event) => this.collect(event.data);
      recorder.onstop = () => this.finish();
      recorder.onerror = () => this.fail();
      recorder.start(RECORDING_CHUNK_MS);
      this.recorder = recorder;
    } catch (failure) {
      this.release();
      throw failure;
    }
    this.timer = this.platform.setTimer(() => this.stop(), RECORDING_TIME_MAX_MS);
    return true;
  }

  /** Stops the recording; the file follows through `onFile`. */
  stop(): void {
    const recorder = this.recorder;
    if (recorder && recorder.state !== 'inactive') recorder.stop();
  }

  /** The owner goes away: stop, release everything, and report nothing more. */
  dispose(): void {
    this.disposed = true;
    this.stop();
    this.release();
  }

  private collect(data: Blob): void {
    if (this.finished || data.size === 0) return;
    this.chunks.push(data);
    this.bytes += data.size;
    // Such a recording is refused by the file size rule; stopping early keeps memory bounded.
    if (this.bytes > RECORDING_BYTES_MAX) this.stop();
  }

  private release(): void {
    if (this.timer !== null) this.platform.clearTimer(this.timer);
    this.timer = null;
    this.stream?.getTracks().forEach((track) => track.stop());
    this.stream = null;
  }

  private fail(): void {
    if (this.finished) return;
    this.finished = true;
    this.release();
    if (this.disposed) return;
    this.events.onEnded();
    this.events.onFailure();
  }

  private finish(): void {
    if (this.finished) return;
    this.finished = true;
    this.release();
    if (this.disposed) return;
    this.events.onEnded();
    const type = baseMediaType(this.recorder?.mimeType || this.chunks[0]?.type || 'audio/webm');
    const file = new File(this.chunks, voiceNoteName(type, this.platform.now()), { type });
    this.chunks = [];
    this.events.onFile(file);
  }
}

/** The web view's recording facilities, or absent members where it has none. */
export function webRecordingPlatform(): RecordingPlatform {
  const media = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
  const Recorder = typeof MediaRecorder === 'undefined' ? undefined : MediaRecorder;
  return {
    getUserMedia: media?.getUserMedia ? (constraints) => media.getUserMedia(constraints) : undefined,
    createRecorder: Recorder
      ? (stream, mimeType) =>
          new Recorder(stream as MediaStream, mimeType ? { mimeType } : undefined) as unknown as RecorderLike
      : undefined,
    isTypeSupported: (type) => Recorder?.isTypeSupported(type) ?? false,
    setTimer: (run, ms) => window.setTimeout(run, ms),
    clearTimer: (timer) => window.clearTimeout(timer as number),
    now: () => new Date(),
  };
}
