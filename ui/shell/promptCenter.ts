// The single prompt of the interface: a yes/no confirmation or a one-line text prompt. There is
// at most one current request; a new one replaces it, and the replaced caller never hears back
// (its dialog is gone, so there is nothing it could have answered).

export interface PromptRequest {
  readonly id: number;
  /** English title; the dialog shows it through the translator. */
  readonly title: string;
  /** Present for a text prompt, absent for a confirmation. */
  readonly initial: string | undefined;
  readonly danger: boolean;
  readonly description: string | undefined;
}

export type PromptAnswer = string | undefined;

export type PromptFunction = (
  title: string,
  initial?: string,
  danger?: boolean,
  description?: string,
) => Promise<PromptAnswer>;

export interface PromptCenter {
  /** Shows the prompt; resolves with "yes", the trimmed text, or undefined when cancelled. */
  readonly prompt: PromptFunction;
  current(): PromptRequest | null;
  /** Submits the current request: "yes" for a confirmation, the trimmed field for a text prompt. */
  submit(id: number, text?: string): void;
  cancel(id: number): void;
  subscribe(listener: () => void): () => void;
}

export function createPromptCenter(): PromptCenter {
  let request: PromptRequest | null = null;
  let settle: ((answer: PromptAnswer) => void) | null = null;
  let nextId = 1;
  const listeners = new Set<() => void>();
  const changed = () => listeners.forEach((listener) => listener());

  const finish = (id: number, answer: PromptAnswer) => {
    if (!request || request.id !== id || !settle) return;
    const resolve = settle;
    request = null;
    settle = null;
    changed();
    resolve(answer);
  };

  return {
    prompt(title, initial, danger = false, description) {
      return new Promise<PromptAnswer>((resolve) => {
        request = { id: nextId++, title, initial, danger, description };
        settle = resolve;
        changed();
      });
    },
    current: () => request,
    submit(id, text) {
      if (!request || request.id !== id) return;
      finish(id, request.initial === undefined ? 'yes' : (text ?? '').trim());
    },
    cancel: (id) => finish(id, undefined),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The interface's one prompt center; the store asks through its `prompt`. */
export const promptCenter = createPromptCenter();
