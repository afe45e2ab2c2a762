// Drives the built host binary in its `invoke` mode: one process per command, JSON arguments on
// standard input, the answer on standard output, a failure sentence on standard error. Tests use
// it as the command bridge of a HostFileBackend over a temporary workspace folder.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import type { InvokeCommand } from '../../ui/model/storage/hostFileBackend';

/** The host binary: KAVILO_BINARY, else the one the build script makes. */
export const hostBinary = process.env.KAVILO_BINARY ?? resolve(import.meta.dirname, '../../build/kavilo');
export const hostBuilt = existsSync(hostBinary);
export const notBuiltMessage = `host binary ${hostBinary} is not built: run scripts/build.sh (or set KAVILO_BINARY)`;

export function invokeIn(workspace: string): InvokeCommand {
  return (command, args) =>
    new Promise((resolvePromise, reject) => {
      const child = spawn(hostBinary, ['invoke', command, '-'], {
        env: { ...process.env, KAVILO_WORKSPACE: workspace },
        stdio: ['pipe', 'pipe', 'pipe'],
      });
      const out: Buffer[] = [];
      const err: Buffer[] = [];
      child.stdout.on('data', (chunk: Buffer) => out.push(chunk));
      child.stderr.on('data', (chunk: Buffer) => err.push(chunk));
      child.on('error', reject);
      child.on('close', (code) => {
        if (code === 0) {
          resolvePromise(JSON.parse(Buffer.concat(out).toString('utf8')) as unknown);
        } else if (code === 1) {
          // The host's sentence itself, as the desktop bridge rejects with it.
          reject(Buffer.concat(err).toString('utf8').replace(/\n$/, ''));
        } else {
          reject(
            new Error(`${command} ended with code ${String(code)}: ${Buffer.concat(err).toString('utf8')}`),
          );
        }
      });
      child.stdin.end(JSON.stringify(args ?? {}));
    });
}

export function temporaryWorkspace(): { root: string; remove(): void } {
  const root = mkdtempSync(join(tmpdir(), 'kavilo-integration-'));
  return { root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

/** Every file under the root except backups and the host's lock file, relative path to text, in sorted order. */
export function filesOnDisk(root: string): Record<string, string> {
  const files: Record<string, string> = {};
  const walk = (folder: string) => {
    for (const name of readdirSync(folder).sort()) {
      const path = join(folder, name);
      const key = relative(root, path);
      if (key === join('.kavilo', 'backups') || key === join('.kavilo', 'workspace.lock')) continue;
      if (statSync(path).isDirectory()) walk(path);
      else files[key] = readFileSync(path, 'utf8');
    }
  };
  walk(root);
  return files;
}

/** How many backup folders the host has written so far. */
export function backupCount(root: string): number {
  const backups = join(root, '.kavilo', 'backups');
  return existsSync(backups) ? readdirSync(backups).length : 0;
}
