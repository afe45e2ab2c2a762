// Starts the memory service stand-in on 127.0.0.1:4317 for trying the app's Kavilo Core panel by
// hand. Usage: npm run memory-service [-- --port N --allow-origin URL --token-minutes N --page-size N]
// Then type commands (help lists them): a new pairing code, or a switch that makes it misbehave.
import { createInterface } from 'node:readline';
import { DEFAULT_ALLOWED_ORIGINS, DEFAULT_PORT, HOST, PortInUseError, startMemoryServer } from './httpServer';
import { MemoryService, PAIRING_CODE_MINUTES } from './memoryService';

const usage = `Options:
  --port N            listen on 127.0.0.1:N instead of ${DEFAULT_PORT} (the app only calls ${DEFAULT_PORT})
  --allow-origin URL  also serve pages from URL (repeatable); always: ${DEFAULT_ALLOWED_ORIGINS.join(', ')}
  --token-minutes N   how long a pairing's session lasts (default 60)
  --page-size N       copies per list page (default 20)`;

const commands = `Commands:
  pair            print a new one-time pairing code (valid ${PAIRING_CODE_MINUTES} minutes)
  fail STATUS [N] answer STATUS (429, 500, 403, ...) to the next N requests (every request without N)
  app-id ID       report another application's identity at the next pairing
  normal          stop misbehaving
  copies          list the copies kept
  quit            stop the service`;

function fail(message: string): never {
  console.error(message);
  process.exit(1);
}

function positiveInteger(flag: string, text: string | undefined): number {
  const value = Number(text);
  if (!Number.isInteger(value) || value <= 0) fail(`${flag} needs a positive whole number.\n${usage}`);
  return value;
}

function parseArguments(args: string[]) {
  const options = {
    port: DEFAULT_PORT,
    origins: [...DEFAULT_ALLOWED_ORIGINS],
    tokenMinutes: 60,
    pageSize: 20,
  };
  for (let i = 0; i < args.length; i++) {
    const flag = args[i];
    const value = args[i + 1];
    i += 1;
    if (flag === '--port') options.port = positiveInteger(flag, value);
    else if (flag === '--token-minutes') options.tokenMinutes = positiveInteger(flag, value);
    else if (flag === '--page-size') options.pageSize = positiveInteger(flag, value);
    else if (flag === '--allow-origin' && value !== undefined) options.origins.push(new URL(value).origin);
    else fail(`Unknown option ${flag ?? ''}.\n${usage}`);
  }
  return options;
}

function printCode(service: MemoryService): void {
  console.log(
    `One-time pairing code: ${service.createPairingCode()}  (valid ${PAIRING_CODE_MINUTES} minutes, once)`,
  );
}

async function main(): Promise<void> {
  const options = parseArguments(process.argv.slice(2));
  const service = new MemoryService({
    tokenTtlMs: options.tokenMinutes * 60_000,
    pageSize: options.pageSize,
  });
  let server;
  try {
    server = await startMemoryServer({ port: options.port, allowedOrigins: options.origins, service });
  } catch (error) {
    if (error instanceof PortInUseError) fail(error.message);
    throw error;
  }
  console.log(`Kavilo Core stand-in listening on http://${HOST}:${server.port}`);
  console.log('Everything is kept in memory and forgotten when it stops.');
  printCode(service);
  console.log('Type "help" for commands.');

  const input = createInterface({ input: process.stdin });
  const stop = async () => {
    input.close();
    await server.close();
    process.exit(0);
  };
  process.on('SIGINT', () => void stop());
  process.on('SIGTERM', () => void stop());
  input.on('line', (line) => {
    const [command, first, second] = line.trim().split(/\s+/);
    if (command === 'pair') printCode(service);
    else if (command === 'fail' && first !== undefined) {
      const status = Number(first);
      const times = second === undefined ? undefined : Number(second);
      service.misbehave({ status, ...(times === undefined ? {} : { times }) });
      console.log(`Answering ${status} to ${times === undefined ? 'every request' : `the next ${times}`}.`);
    } else if (command === 'app-id' && first !== undefined) {
      service.misbehave({ appId: first, pathPrefix: '/v1/me' });
      console.log(`Reporting app_id "${first}".`);
    } else if (command === 'normal') {
      service.misbehave(null);
      console.log('Behaving normally.');
    } else if (command === 'copies') {
      const copies = service.records();
      if (copies.length === 0) console.log('No copies.');
      for (const copy of copies) console.log(`${copy.id}  v${copy.revision}  ${copy.title}`);
    } else if (command === 'quit') void stop();
    else if (command !== '') console.log(commands);
  });
}

void main();
