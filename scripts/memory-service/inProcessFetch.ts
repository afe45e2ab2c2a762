// A fetch that hands requests straight to a MemoryService, for tests of the page's client and
// panel without sockets. Only the address and the request's own parts travel, as over HTTP.
import type { MemoryService } from './memoryService';

export function inProcessFetch(service: MemoryService) {
  return async (url: string, init: RequestInit = {}): Promise<Response> => {
    const { pathname, search } = new URL(url);
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, name) => {
      headers[name] = value;
    });
    const answer = service.handle({
      method: init.method ?? 'GET',
      target: `${pathname}${search}`,
      headers,
      body: typeof init.body === 'string' ? init.body : '',
    });
    const body = answer.body === undefined ? null : JSON.stringify(answer.body);
    return new Response(body, { status: answer.status });
  };
}
