// A scripted stand-in for an OpenAI-compatible provider and the shared AI service, on 127.0.0.1 and
// a free port. It answers chat completions from a queue, media recognition from another, and
// records every request with its parsed body, so a test sees exactly what the host relayed.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';

export interface ScriptedAnswer {
  status?: number;
  /** A JSON value, or a raw text sent as is (to play a provider that answers garbage). */
  body: unknown;
  raw?: boolean;
  delayMs?: number;
}

export interface RecordedRequest {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  /** The body parsed as JSON, or the raw text when it is not JSON. */
  body: unknown;
}

/** The shape of a provider's answer to a chat request. */
export function chatAnswer(message: Record<string, unknown>): ScriptedAnswer {
  return {
    body: {
      id: 'chatcmpl-stand-in',
      object: 'chat.completion',
      model: 'stand-in',
      choices: [{ index: 0, finish_reason: 'stop', message: { role: 'assistant', ...message } }],
      usage: { prompt_tokens: 1, completion_tokens: 1, total_tokens: 2 },
    },
  };
}

let callNumber = 0;

/** A provider's answer that calls tools, shaped as providers send it: content null, indexes. */
export function toolCallsAnswer(...calls: [name: string, args: unknown][]): ScriptedAnswer {
  return chatAnswer({
    content: null,
    tool_calls: calls.map(([name, args], index) => ({
      index,
      id: `call_${++callNumber}`,
      type: 'function',
      function: { name, arguments: JSON.stringify(args) },
    })),
  });
}

export const textAnswer = (content: string): ScriptedAnswer => chatAnswer({ content });

const SHARED = '/kavilo-ai/v1';

export class AiStandIn {
  readonly requests: RecordedRequest[] = [];
  private readonly chat: ScriptedAnswer[] = [];
  private readonly media: ScriptedAnswer[] = [];

  private constructor(
    private readonly server: Server,
    readonly port: number,
  ) {}

  static async start(): Promise<AiStandIn> {
    const holder: { standIn?: AiStandIn } = {};
    const server = createServer((request, response) => void holder.standIn?.serve(request, response));
    await new Promise<void>((resolve, reject) => {
      server.once('error', reject);
      server.listen(0, '127.0.0.1', resolve);
    });
    const address = server.address();
    holder.standIn = new AiStandIn(server, typeof address === 'object' && address ? address.port : 0);
    return holder.standIn;
  }

  /** The origin, for `KAVILO_AI_BASE_URL` (provider) or `KAVILO_SERVICE_URL` (shared service). */
  get origin(): string {
    return `http://127.0.0.1:${this.port}`;
  }

  /** Queues answers to chat completions, on either path. */
  answerChat(...answers: ScriptedAnswer[]): void {
    this.chat.push(...answers);
  }

  /** Queues answers to media recognition. */
  answerMedia(...answers: ScriptedAnswer[]): void {
    this.media.push(...answers);
  }

  /** The bodies of the chat requests received so far. */
  chatBodies(): Record<string, unknown>[] {
    return this.requests
      .filter((request) => request.path.endsWith('/chat/completions'))
      .map((request) => request.body as Record<string, unknown>);
  }

  /** Waits until `count` chat requests have arrived. */
  async waitForChats(count: number, timeoutMs = 20_000): Promise<Record<string, unknown>[]> {
    const deadline = Date.now() + timeoutMs;
    while (this.chatBodies().length < count) {
      if (Date.now() > deadline)
        throw new Error(`Only ${this.chatBodies().length} of ${count} chat requests came`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return this.chatBodies();
  }

  async stop(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
  }

  private async serve(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const chunks: Buffer[] = [];
    for await (const chunk of request) chunks.push(chunk as Buffer);
    const text = Buffer.concat(chunks).toString('utf8');
    let body: unknown = text;
    try {
      body = text === '' ? null : JSON.parse(text);
    } catch {
      // kept as text
    }
    const path = request.url ?? '';
    this.requests.push({ method: request.method ?? '', path, headers: request.headers, body });

    let answer: ScriptedAnswer | undefined;
    if (
      request.method === 'POST' &&
      (path === '/chat/completions' || path === `${SHARED}/chat/completions`)
    ) {
      answer = this.chat.shift() ?? {
        status: 500,
        body: { error: { message: 'The stand-in has no answer queued.' } },
      };
    } else if (request.method === 'POST' && path === `${SHARED}/media/recognize`) {
      answer = this.media.shift() ?? { status: 500, body: { error: { message: 'No recognition queued.' } } };
    } else if (request.method === 'GET' && path === `${SHARED}/access/status`) {
      answer = { body: { connected: true, used_today: 0, daily_limit: 100 } };
    } else {
      answer = { status: 404, body: { error: { message: 'Not found' } } };
    }
    if (answer.delayMs) await new Promise((resolve) => setTimeout(resolve, answer.delayMs));
    const payload = answer.raw ? String(answer.body) : JSON.stringify(answer.body);
    response.writeHead(answer.status ?? 200, { 'Content-Type': 'application/json' });
    response.end(payload);
  }
}
