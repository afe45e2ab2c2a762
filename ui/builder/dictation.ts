// Dictating a builder command: record from the microphone, transcribe through the shared AI, hand
// the text to the composer. A held recording is retried rather than recorded again; a generation
// counter drops the results of attempts that were cancelled or abandoned meanwhile. The platform,
// the conversion and the transcription are passed in, so the rules run in tests without a device.
import type { Attachment } from '../model/records';
import { baseMediaType, VoiceNoteRecording } from '../shell/attachments/voiceNote';
import type { RecordingPlatform } from '../shell/attachments/voiceNote';

export const COMMAND_BYTES_MAX = 8_388_608;

export type DictationPhase = 'idle' | 'requesting' | 'recording' | 'recognizing';

/** An inline English–Russian pair. */
export interface TextPair {
  readonly en: string;
  readonly ru: string;
}

export const MICROPHONE_UNAVAILABLE: TextPair = {
  en: 'Microphone recording is unavailable in this browser.',
  ru: 'Запись с микрофона недоступна в этом браузере.',
};
export const MICROPHONE_REFUSED: TextPair = {
  en: 'Allow microphone access in your browser or system settings.',
  ru: 'Разрешите доступ к микрофону в настройках браузера или системы.',
};
export const RECORDER_FAILED: TextPair = {
  en: 'Microphone recording failed. Please try again.',
  ru: 'Ошибка записи. Попробуйте ещё раз.',
};
export const RECORDING_SIZE: TextPair = {
  en: 'Recording is empty or exceeds 8 MB. Try a shorter command.',
  ru: 'Запись пустая или больше 8 МБ. Попробуйте короткую команду.',
};

/** What the control shows under its buttons: a fixed pair, or a failure's own message. */
export type DictationError = { pair: TextPair } | { message: string };

export interface DictationSnapshot {
  readonly phase: DictationPhase;
  /** A recording is held for a retry of its transcription. */
  readonly held: boolean;
  readonly error: DictationError | null;
}

export interface DictationServices {
  platform: RecordingPlatform;
  toAttachment(file: File): Promise<Attachment>;
  recognize(attachment: Attachment): Promise<string>;
}

/** Where the control's results go; the owner may replace them at any time. */
export interface DictationHandlers {
  /** The recognised text, delivered once per successful attempt. */
  onText(text: string): void;
  /** Whether dictation is busy (anything but idle); sending waits for it. */
  onBusy(busy: boolean): void;
}

/** "Command.webm", "Command.m4a" or "Command.ogg" by the recorded type. */
export function commandFileName(type: string): string {
  const base = baseMediaType(type);
  const extension = base === 'audio/mp4' ? 'm4a' : base === 'audio/ogg' ? 'ogg' : 'webm';
  return `Command.${extension}`;
}

function messageOf(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return typeof failure === 'string' ? failure : String(failure);
}

function errorName(failure: unknown): unknown {
  return typeof failure === 'object' && failure !== null ? (failure as { name?: unknown }).name : undefined;
}

/** A permission refusal, as the platforms name it. */
function isRefusal(failure: unknown): boolean {
  const name = errorName(failure);
  return name === 'NotAllowedError' || name === 'PermissionDeniedError' || name === 'SecurityError';
}

export class DictationController {
  private snapshot: DictationSnapshot = { phase: 'idle', held: false, error: null };
  private readonly listeners = new Set<() => void>();
  private generation = 0;
  private recording: VoiceNoteRecording | null = null;
  private heldFile: File | null = null;
  private reportedBusy = false;
  private handlers: DictationHandlers = { onText: () => undefined, onBusy: () => undefined };

  constructor(private readonly services: DictationServices) {}

  setHandlers(handlers: DictationHandlers): void {
    this.handlers = handlers;
  }

  getSnapshot = (): DictationSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /**
   * The main button: stops a running recording; otherwise, unless disabled or busy, retries the
   * held recording or asks for the microphone.
   */
  press(disabled: boolean): void {
    if (this.snapshot.phase === 'recording') {
      this.recording?.stop();
      return;
    }
    if (disabled || this.snapshot.phase !== 'idle') return;
    const generation = ++this.generation;
    this.update({ error: null });
    if (this.heldFile) void this.transcribe(this.heldFile, generation);
    else void this.record(generation);
  }

  /** Discards the recording, the error and the busy state; late results are dropped. */
  cancel(): void {
    this.abandon();
    this.heldFile = null;
    this.update({ phase: 'idle', held: false, error: null });
  }

  /** The control goes away: stop the recorder, release the microphone and forget everything. */
  dispose(): void {
    this.cancel();
  }

  private abandon(): void {
    this.generation += 1;
    const recording = this.recording;
    this.recording = null;
    recording?.dispose();
  }

  private update(change: Partial<DictationSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...change };
    this.reportBusy();
    this.listeners.forEach((listener) => listener());
  }

  private reportBusy(): void {
    const busy = this.snapshot.phase !== 'idle';
    if (busy === this.reportedBusy) return;
    this.reportedBusy = busy;
    this.handlers.onBusy(busy);
  }

  private fail(error: DictationError): void {
    this.update({ phase: 'idle', error });
  }

  private async record(generation: number): Promise<void> {
    const { platform } = this.services;
    this.update({ phase: 'requesting' });
    if (!platform.getUserMedia || !platform.createRecorder) {
      this.fail({ pair: MICROPHONE_UNAVAILABLE });
      return;
    }
    const recording = new VoiceNoteRecording(platform, {
      onEnded: () => undefined,
      onFailure: () => {
        if (generation !== this.generation) return;
        this.recording = null;
        this.fail({ pair: RECORDER_FAILED });
      },
      onFile: (file) => {
        if (generation !== this.generation) return;
        this.recording = null;
        this.recorded(file, generation);
      },
    });
    this.recording = recording;
    try {
      const started = await recording.start('en');
      if (!started || generation !== this.generation) return;
      this.update({ phase: 'recording' });
    } catch (failure) {
      if (generation !== this.generation) return;
      this.recording = null;
      this.fail(
        isRefusal(failure)
          ? { pair: MICROPHONE_REFUSED }
          : // A recorder that cannot record audio in any format is no recorder at all.
            errorName(failure) === 'NotSupportedError'
            ? { pair: MICROPHONE_UNAVAILABLE }
            : { message: messageOf(failure) },
      );
    }
  }

  private recorded(file: File, generation: number): void {
    if (file.size === 0 || file.size > COMMAND_BYTES_MAX) {
      this.fail({ pair: RECORDING_SIZE });
      return;
    }
    const command = new File([file], commandFileName(file.type), { type: file.type });
    this.heldFile = command;
    this.update({ held: true });
    void this.transcribe(command, generation);
  }

  private async transcribe(file: File, generation: number): Promise<void> {
    this.update({ phase: 'recognizing' });
    try {
      const attachment = await this.services.toAttachment(file);
      if (generation !== this.generation) return;
      const text = await this.services.recognize(attachment);
      if (generation !== this.generation) return;
      this.heldFile = null;
      this.update({ phase: 'idle', held: false });
      this.handlers.onText(text);
    } catch (failure) {
      if (generation !== this.generation) return;
      // The recording stays held, so the main button offers to try its transcription again.
      this.fail({ message: messageOf(failure) });
    }
  }
}
