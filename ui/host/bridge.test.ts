import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  hostAccountPage,
  hostError,
  invokeHost,
  isDesktopHost,
  openExternalUrl,
  type HostBridge,
} from './bridge';

function installHost(host: HostBridge | undefined): void {
  vi.stubGlobal('window', host ? { __kaviloHost: host } : {});
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('isDesktopHost', () => {
  it('is true only when the host placed its bridge into the page', () => {
    installHost(undefined);
    expect(isDesktopHost()).toBe(false);
    installHost({ invoke: vi.fn(), openUrl: vi.fn() });
    expect(isDesktopHost()).toBe(true);
  });
});

describe('hostAccountPage', () => {
  it('is the account page the host names, and null when it names none or is absent', () => {
    installHost({ invoke: vi.fn(), openUrl: vi.fn(), accountPage: 'https://kavilo.app/thoughts/account/' });
    expect(hostAccountPage()).toBe('https://kavilo.app/thoughts/account/');
    installHost({ invoke: vi.fn(), openUrl: vi.fn(), accountPage: null });
    expect(hostAccountPage()).toBeNull();
    installHost(undefined);
    expect(hostAccountPage()).toBeNull();
  });
});

describe('invokeHost', () => {
  it('passes the command and arguments and resolves with the answer', async () => {
    const invoke = vi.fn().mockResolvedValue({ 'thoughts/a.md': 'text' });
    installHost({ invoke, openUrl: vi.fn() });
    await expect(invokeHost('read_workspace')).resolves.toEqual({ 'thoughts/a.md': 'text' });
    await invokeHost('commit_files', { changes: [] });
    expect(invoke.mock.calls).toEqual([
      ['read_workspace', undefined],
      ['commit_files', { changes: [] }],
    ]);
  });

  it('rejects with the host message string unchanged', async () => {
    const message = 'Files changed outside Kavilo. Reload the workspace before saving.';
    installHost({ invoke: vi.fn().mockRejectedValue(message), openUrl: vi.fn() });
    await expect(invokeHost('commit_files', { changes: [] })).rejects.toBe(message);
  });

  it('rejects with a string outside the desktop host', async () => {
    installHost(undefined);
    await expect(invokeHost('read_workspace')).rejects.toBeTypeOf('string');
  });
});

describe('hostError', () => {
  it.each([
    ['Workspace is busy', 'Workspace is busy'],
    [new Error('internal detail'), 'AI transport failed. Local features remain available.'],
    [undefined, 'AI transport failed. Local features remain available.'],
  ])('turns %o into an error with a readable message', (reason, message) => {
    expect(hostError(reason, 'AI transport failed. Local features remain available.').message).toBe(message);
  });
});

describe('openExternalUrl', () => {
  it('asks the host to open the address and surfaces its refusal', async () => {
    const openUrl = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce('refused');
    installHost({ invoke: vi.fn(), openUrl });
    await openExternalUrl('https://example.org/');
    expect(openUrl).toHaveBeenCalledWith('https://example.org/');
    await expect(openExternalUrl('file:///etc/passwd')).rejects.toBe('refused');
  });
});
