// Linking this installation to a Kavilo account, as the settings dialog's account section drives
// it: the status, the device pairing with its polling, unlinking, and opening the account's web
// pages. The host does the talking and keeps the device token; this side only ever sees the
// pairing's public codes and the account's status. Nothing here knows about React.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { AccountTextKey } from './accountTexts';

export const INVALID_ACCOUNT_URL = 'Invalid account URL';
export const MIN_POLL_DELAY_MS = 5_000;
// A service that names no lifetime gets the usual ten minutes of a device pairing.
const DEFAULT_EXPIRES_IN_SECONDS = 600;

/** What the section shows of the account; the rest of the service's answer is not used. */
export interface AccountStatus {
  linked: boolean;
  email: string;
  connected: boolean;
  usedToday: number | null;
  dailyLimit: number | null;
}

export const notLinked: AccountStatus = Object.freeze({
  linked: false,
  email: '',
  connected: false,
  usedToday: null,
  dailyLimit: null,
});

/** A pairing waiting for the person's confirmation in the browser. */
export interface PendingPairing {
  deviceCode: string;
  userCode: string;
  verificationUri: string;
  /** When polling gives up, in the clock's milliseconds. */
  deadline: number;
  /** The pause between polls. */
  delayMs: number;
}

/** The status line: one of the section's own texts, or a failure sentence for the translator. */
export type AccountMessage =
  { kind: 'text'; key: AccountTextKey } | { kind: 'failure'; message: string } | null;

export interface AccountState {
  status: AccountStatus;
  pairing: PendingPairing | null;
  busy: boolean;
  message: AccountMessage;
}

export interface AccountServices {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  openUrl(url: string): Promise<void>;
  /** The account web page of the service this installation talks to, when it has a valid one. */
  accountPage: string | null;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

function finiteNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function readAccountStatus(value: unknown): AccountStatus {
  if (typeof value !== 'object' || value === null) return notLinked;
  const status = value as Record<string, unknown>;
  if (status.linked !== true) return notLinked;
  return {
    linked: true,
    email: typeof status.email === 'string' ? status.email : '',
    connected: status.connected === true,
    usedToday: finiteNumber(status.used_today),
    dailyLimit: finiteNumber(status.daily_limit),
  };
}

/** The pause after each poll: the service's interval, never under five seconds. */
export function pollDelayMs(interval: unknown): number {
  const seconds = finiteNumber(interval);
  return seconds !== null && seconds > 0 ? Math.max(MIN_POLL_DELAY_MS, seconds * 1000) : MIN_POLL_DELAY_MS;
}

/** The pairing from the host's answer, timed from `receivedAt`; null when it cannot be used. */
export function readPairing(value: unknown, receivedAt: number): PendingPairing | null {
  if (typeof value !== 'object' || value === null) return null;
  const answer = value as Record<string, unknown>;
  const { device_code, user_code, verification_uri } = answer;
  if (
    typeof device_code !== 'string' ||
    typeof user_code !== 'string' ||
    typeof verification_uri !== 'string'
  ) {
    return null;
  }
  const expiresIn = finiteNumber(answer.expires_in);
  const lifetime = expiresIn !== null && expiresIn > 0 ? expiresIn : DEFAULT_EXPIRES_IN_SECONDS;
  return {
    deviceCode: device_code,
    userCode: user_code,
    verificationUri: verification_uri,
    deadline: receivedAt + lifetime * 1000,
    delayMs: pollDelayMs(answer.interval),
  };
}

/** True when `address` is a web address on the same origin as the account page. */
export function isAccountAddress(address: string, accountPage: string | null): boolean {
  if (accountPage === null) return false;
  try {
    const url = new URL(address);
    const page = new URL(accountPage);
    return (url.protocol === 'https:' || url.protocol === 'http:') && url.origin === page.origin;
  } catch {
    return false;
  }
}

export interface AccountSection {
  store: StoreApi<AccountState>;
  /** The section is shown: asks for the status. */
  open(): void;
  /** The section is gone: polling stops and answers still on their way are dropped. */
  close(): void;
  refresh(): Promise<void>;
  link(): Promise<void>;
  cancel(): void;
  unlink(): Promise<void>;
  openAccount(): Promise<void>;
  openConfirmation(): Promise<void>;
}

function failureText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  return typeof reason === 'string' ? reason : '';
}

/** A refused address says so; any other failure to open shows `otherwise`, or the host's sentence. */
function failureMessage(reason: unknown, otherwise: AccountTextKey | 'host'): AccountMessage {
  const text = failureText(reason);
  if (text === INVALID_ACCOUNT_URL) return { kind: 'text', key: 'invalidUrl' };
  if (otherwise === 'host') return { kind: 'failure', message: text };
  return { kind: 'text', key: otherwise };
}

export function createAccountSection(services: AccountServices): AccountSection {
  const store = createStore<AccountState>(() => ({
    status: notLinked,
    pairing: null,
    busy: false,
    message: null,
  }));
  // Each opening of the section is a session; anything started in an earlier one is stale.
  let session = 0;
  let shown = false;
  let busyCount = 0;
  let statusTicket = 0;
  let timer: unknown = null;

  const current = (started: number) => shown && started === session;

  function setBusy(delta: number): void {
    busyCount += delta;
    store.setState({ busy: busyCount > 0 });
  }

  function stopPolling(): void {
    if (timer !== null) services.clearTimer(timer);
    timer = null;
  }

  function dropPairing(): void {
    stopPolling();
    store.setState({ pairing: null });
  }

  function applyStatus(status: AccountStatus): void {
    store.setState({ status });
    // A linked account has nothing left to confirm.
    if (status.linked) dropPairing();
  }

  /** Runs a request that yields the status; only the latest one started may set it. */
  async function statusRequest(
    request: () => Promise<unknown>,
    failed: AccountTextKey,
    after?: () => void,
  ): Promise<void> {
    const started = session;
    const ticket = ++statusTicket;
    setBusy(+1);
    try {
      const answer = await request();
      if (!current(started) || ticket !== statusTicket) return;
      applyStatus(readAccountStatus(answer));
      after?.();
    } catch {
      if (current(started)) store.setState({ message: { kind: 'text', key: failed } });
    } finally {
      if (started === session) setBusy(-1);
    }
  }

  function queryStatus(): Promise<void> {
    return statusRequest(() => services.invoke('account_status'), 'cannotConnect');
  }

  async function openAddress(address: string): Promise<void> {
    if (!isAccountAddress(address, services.accountPage)) throw new Error(INVALID_ACCOUNT_URL);
    try {
      await services.openUrl(address);
    } catch (reason) {
      throw new Error(failureText(reason));
    }
  }

  function schedulePoll(pairing: PendingPairing, delay: number): void {
    stopPolling();
    timer = services.setTimer(() => {
      timer = null;
      void poll(pairing);
    }, delay);
  }

  const isPending = (pairing: PendingPairing, started: number) =>
    current(started) && store.getState().pairing === pairing;

  async function poll(pairing: PendingPairing): Promise<void> {
    const started = session;
    if (!isPending(pairing, started)) return;
    if (services.now() >= pairing.deadline) {
      dropPairing();
      store.setState({ message: { kind: 'text', key: 'expired' } });
      return;
    }
    let answer: unknown;
    try {
      answer = await services.invoke('poll_account_pairing', { deviceCode: pairing.deviceCode });
    } catch {
      if (!isPending(pairing, started)) return;
      store.setState({ message: { kind: 'text', key: 'waiting' } });
      schedulePoll(pairing, pairing.delayMs);
      return;
    }
    const approved =
      typeof answer === 'object' && answer !== null && (answer as { status?: unknown }).status === 'approved';
    if (approved) {
      // The host has stored the access already, so the status is worth asking for even if the
      // pairing was cancelled while this answer was on its way.
      if (!current(started)) return;
      if (store.getState().pairing === pairing) dropPairing();
      await queryStatus();
      return;
    }
    if (isPending(pairing, started)) schedulePoll(pairing, pairing.delayMs);
  }

  return {
    store,

    open() {
      session += 1;
      shown = true;
      busyCount = 0;
      store.setState({ busy: false });
      void queryStatus();
    },

    close() {
      shown = false;
      session += 1;
      stopPolling();
    },

    async refresh() {
      if (store.getState().busy) return;
      store.setState({ message: null });
      await queryStatus();
    },

    async link() {
      if (store.getState().busy) return;
      const started = session;
      store.setState({ message: null });
      setBusy(+1);
      let pairing: PendingPairing | null = null;
      try {
        pairing = readPairing(await services.invoke('start_account_pairing'), services.now());
      } catch {
        pairing = null;
      } finally {
        if (started === session) setBusy(-1);
      }
      if (!current(started)) return;
      if (pairing === null) {
        store.setState({ message: { kind: 'text', key: 'linkFailed' } });
        return;
      }
      store.setState({ pairing });
      schedulePoll(pairing, MIN_POLL_DELAY_MS);
      try {
        await openAddress(pairing.verificationUri);
      } catch {
        if (current(started)) store.setState({ message: { kind: 'text', key: 'linkFailed' } });
      }
    },

    cancel() {
      dropPairing();
    },

    async unlink() {
      if (store.getState().busy) return;
      store.setState({ message: null });
      await statusRequest(() => services.invoke('unlink_account'), 'unlinkFailed', dropPairing);
    },

    async openAccount() {
      const started = session;
      try {
        await openAddress(services.accountPage ?? '');
      } catch (reason) {
        if (current(started)) store.setState({ message: failureMessage(reason, 'host') });
      }
    },

    async openConfirmation() {
      const pairing = store.getState().pairing;
      if (pairing === null) return;
      const started = session;
      try {
        await openAddress(pairing.verificationUri);
      } catch (reason) {
        if (current(started)) store.setState({ message: failureMessage(reason, 'linkFailed') });
      }
    },
  };
}
