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
  /**
   * Set while the dialog stays open because `check` refused the text: the English message that
   * says why, shown under the field through the translator.
   */
  readonly problem?: string;
}

/**
 * Looks at a text prompt's trimmed answer before it is given: an English message keeps the dialog
 * open with that message (so a person corrects the text instead of retyping it), nothing lets it
 * through.
 */
export type PromptCheck = (answer: string) => string | undefined;

export type PromptAnswer = string | undefined;

export type PromptFunction = (
  title: string,
  initial?: string,
  danger?: boolean,
  description?: string,
  check?: PromptCheck,
) => Promise<PromptAnswer>;

export interface PromptCenter {
  /** Shows the prompt; resolves with "yes", the trimmed text, or undefined when cancelled. */
  readonly prompt: PromptFunction;
  current(): PromptRequest | null;
  /**
   * Submits the current request: "yes" for a confirmation, the trimmed field for a text prompt;
   * a text its check refuses keeps the request, now with the problem.
   */
  submit(id: number, text?: string): void;
  cancel(id: number): void;
  subscribe(listener: () => void): () => void;
}

export function createPromptCenter(): PromptCenter {
  let request: PromptRequest | null = null;
  let check: PromptCheck | undefined;
  let settle: ((answer: PromptAnswer) => void) | null = null;
  let nextId = 1;
  const listeners = new Set<() => void>();
  const changed = () => listeners.forEach((listener) => listener());

  const finish = (id: number, answer: PromptAnswer) => {
    if (!request || request.id !== id || !settle) return;
    const resolve = settle;
    request = null;
    check = undefined;
    settle = null;
    changed();
    resolve(answer);
  };

  return {
    prompt(title, initial, danger = false, description, checkAnswer) {
      return new Promise<PromptAnswer>((resolve) => {
        request = { id: nextId++, title, initial, danger, description };
        check = checkAnswer;
        settle = resolve;
        changed();
      });
    },
    current: () => request,
    submit(id, text) {
      if (!request || request.id !== id) return;
      if (request.initial === undefined) {
        finish(id, 'yes');
        return;
      }
      const answer = (text ?? '').trim();
      const problem = answer === '' ? undefined : check?.(answer);
      if (problem === undefined) {
        finish(id, answer);
        return;
      }
      request = { ...request, problem };
      changed();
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
