import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  createAccountSection,
  isAccountAddress,
  notLinked,
  pollDelayMs,
  readAccountStatus,
  type AccountServices,
} from './accountSection';

const PAGE = 'https://kavilo.app/thoughts/account/';
const DEVICE_CODE = 'd'.repeat(40) + '_-9';
const linked = { linked: true, email: 'ada@example.com', connected: true, used_today: 3, daily_limit: 50 };

function pairingAnswer(overrides: Record<string, unknown> = {}) {
  return {
    device_code: DEVICE_CODE,
    user_code: 'ABCD-1234',
    verification_uri: `${PAGE}?link=ABCD-1234`,
    expires_in: 600,
    interval: 2,
    ...overrides,
  };
}

type Handler = (args?: Record<string, unknown>) => unknown;

/** A host whose commands answer from `handlers`; a thrown value becomes the host's rejection. */
function setUp(handlers: Record<string, Handler>, accountPage: string | null = PAGE) {
  const calls: string[] = [];
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    calls.push(command);
    const handler = handlers[command];
    if (!handler) throw `unexpected ${command}`;
    return handler(args);
  });
  const openUrl = vi.fn(async (_url: string) => undefined);
  const services: AccountServices = {
    invoke,
    openUrl,
    accountPage,
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  };
  const section = createAccountSection(services);
  const state = () => section.store.getState();
  const polls = () => calls.filter((command) => command === 'poll_account_pairing').length;
  return { section, state, calls, polls, invoke, openUrl };
}

/** Opens the section and lets its status request finish, as the person would see it. */
async function opened(section: ReturnType<typeof setUp>['section']): Promise<void> {
  section.open();
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers({ now: Date.parse('2025-03-01T09:00:00Z') });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('createAccountSection polling', () => {
  it('polls every 5 s for interval 2 and gives up when 10 minutes have passed', async () => {
    const { section, state, polls, openUrl } = setUp({
      account_status: () => ({ linked: false }),
      start_account_pairing: () => pairingAnswer(),
      poll_account_pairing: () => ({ status: 'authorization_pending' }),
    });
    await opened(section);
    await section.link();
    expect(openUrl).toHaveBeenCalledWith(`${PAGE}?link=ABCD-1234`);
    expect(state().pairing?.userCode).toBe('ABCD-1234');

    await vi.advanceTimersByTimeAsync(4_999);
    expect(polls()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(polls()).toBe(1);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(polls()).toBe(2);

    await vi.advanceTimersByTimeAsync(590_000);
    expect(polls()).toBe(119);
    expect(state().pairing).toBeNull();
    expect(state().message).toEqual({ kind: 'text', key: 'expired' });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(polls()).toBe(119);
  });

  it.each([
    { interval: 12, delays: [5_000, 12_000, 12_000] },
    { interval: 'soon', delays: [5_000, 5_000, 5_000] },
    { interval: undefined, delays: [5_000, 5_000, 5_000] },
  ])('waits 5 s, then the larger of 5 s and interval $interval', async ({ interval, delays }) => {
    const { section, polls } = setUp({
      account_status: () => ({ linked: false }),
      start_account_pairing: () => pairingAnswer({ interval }),
      poll_account_pairing: () => ({ status: 'slow_down' }),
    });
    await opened(section);
    await section.link();
    for (const [index, delay] of delays.entries()) {
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(polls()).toBe(index);
      await vi.advanceTimersByTimeAsync(1);
      expect(polls()).toBe(index + 1);
    }
  });

  it('refreshes the status when the pairing is approved, and stops polling', async () => {
    let approved = false;
    const { section, state, calls, polls } = setUp({
      account_status: () => (approved ? linked : { linked: false }),
      start_account_pairing: () => pairingAnswer(),
      poll_account_pairing: () => {
        if (polls() < 3) return { status: 'authorization_pending' };
        approved = true;
        return { status: 'approved' };
      },
    });
    await opened(section);
    await section.link();
    await vi.advanceTimersByTimeAsync(15_000);
    expect(state().pairing).toBeNull();
    expect(state().status).toEqual({
      linked: true,
      email: 'ada@example.com',
      connected: true,
      usedToday: 3,
      dailyLimit: 50,
    });
    expect(calls.filter((command) => command === 'account_status')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(polls()).toBe(3);
  });

  it('keeps waiting after a failed poll and says it will retry', async () => {
    const { section, state, polls } = setUp({
      account_status: () => ({ linked: false }),
      start_account_pairing: () => pairingAnswer(),
      poll_account_pairing: () => {
        throw 'Cannot connect to Kavilo account';
      },
    });
    await opened(section);
    await section.link();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(polls()).toBe(2);
    expect(state().message).toEqual({ kind: 'text', key: 'waiting' });
    expect(state().pairing).not.toBeNull();
  });

  it.each([
    { name: 'cancelling', stop: (section: ReturnType<typeof setUp>['section']) => section.cancel() },
    { name: 'closing the section', stop: (section: ReturnType<typeof setUp>['section']) => section.close() },
  ])('stops polling on $name', async ({ stop }) => {
    const { section, polls } = setUp({
      account_status: () => ({ linked: false }),
      start_account_pairing: () => pairingAnswer(),
      poll_account_pairing: () => ({ status: 'authorization_pending' }),
    });
    await opened(section);
    await section.link();
    await vi.advanceTimersByTimeAsync(5_000);
    stop(section);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(polls()).toBe(1);
  });
});

describe('createAccountSection linking and unlinking', () => {
  it('refuses a verification address on another origin and opens nothing', async () => {
    const evil = 'https://evil.example/thoughts/account/?link=ABCD-1234';
    const { section, state, openUrl } = setUp({
      account_status: () => ({ linked: false }),
      start_account_pairing: () => pairingAnswer({ verification_uri: evil }),
    });
    await opened(section);
    await section.link();
    expect(openUrl).not.toHaveBeenCalled();
    expect(state().message).toEqual({ kind: 'text', key: 'linkFailed' });
    await section.openConfirmation();
    expect(openUrl).not.toHaveBeenCalled();
    expect(state().message).toEqual({ kind: 'text', key: 'invalidUrl' });
  });

  it.each([
    { name: 'the host refuses', answer: () => Promise.reject('Kavilo account is temporarily unavailable') },
    { name: 'the answer has no codes', answer: () => ({ verification_uri: `${PAGE}?link=X` }) },
  ])('says the confirmation could not open when $name', async ({ answer }) => {
    const { section, state, openUrl } = setUp({
      account_status: () => ({ linked: false }),
      start_account_pairing: answer,
    });
    await opened(section);
    await section.link();
    expect(state().pairing).toBeNull();
    expect(state().message).toEqual({ kind: 'text', key: 'linkFailed' });
    expect(openUrl).not.toHaveBeenCalled();
  });

  it('keeps the pairing and polling when the browser cannot be opened, so it can be opened again', async () => {
    const { section, state, polls, openUrl } = setUp({
      account_status: () => ({ linked: false }),
      start_account_pairing: () => pairingAnswer(),
      poll_account_pairing: () => ({ status: 'authorization_pending' }),
    });
    openUrl.mockRejectedValueOnce('Cannot open the address: no handler');
    await opened(section);
    await section.link();
    expect(state().message).toEqual({ kind: 'text', key: 'linkFailed' });
    expect(state().pairing?.userCode).toBe('ABCD-1234');
    await section.openConfirmation();
    expect(openUrl).toHaveBeenLastCalledWith(`${PAGE}?link=ABCD-1234`);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(polls()).toBe(1);
  });

  it('unlinks, and keeps the account shown when unlinking fails', async () => {
    let fail = true;
    const { section, state } = setUp({
      account_status: () => linked,
      unlink_account: () => {
        if (fail) throw 'Cannot connect to Kavilo account';
        return { linked: false };
      },
    });
    section.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(state().status.linked).toBe(true);
    await section.unlink();
    expect(state().message).toEqual({ kind: 'text', key: 'unlinkFailed' });
    expect(state().status.linked).toBe(true);
    fail = false;
    await section.unlink();
    expect(state().status).toEqual(notLinked);
    expect(state().message).toBeNull();
  });

  it('says it cannot connect when the status cannot be read', async () => {
    const { section, state } = setUp({
      account_status: () => {
        throw 'Cannot connect to Kavilo account';
      },
    });
    section.open();
    expect(state().busy).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(state()).toMatchObject({
      busy: false,
      status: notLinked,
      message: { kind: 'text', key: 'cannotConnect' },
    });
  });

  it('drops answers that arrive after the section closed or after a newer request', async () => {
    const answers: ((value: unknown) => void)[] = [];
    const { section, state } = setUp({
      account_status: () => new Promise((resolve) => answers.push(resolve)),
    });
    section.open();
    section.close();
    section.open();
    await vi.advanceTimersByTimeAsync(0);
    answers[1]?.({ linked: false });
    answers[0]?.(linked);
    await vi.advanceTimersByTimeAsync(0);
    expect(state().status).toEqual(notLinked);
    expect(state().busy).toBe(false);
  });

  it('opens the account page, and refuses when no valid page is known', async () => {
    const known = setUp({ account_status: () => linked });
    await opened(known.section);
    await known.section.openAccount();
    expect(known.openUrl).toHaveBeenCalledWith(PAGE);

    const unknown = setUp({ account_status: () => linked }, null);
    await opened(unknown.section);
    await unknown.section.openAccount();
    expect(unknown.openUrl).not.toHaveBeenCalled();
    expect(unknown.state().message).toEqual({ kind: 'text', key: 'invalidUrl' });
  });
});

describe('isAccountAddress', () => {
  it.each([
    { address: `${PAGE}?link=ABCD-1234`, ok: true },
    { address: 'https://kavilo.app/other', ok: true },
    { address: 'https://kavilo.app.evil.example/thoughts/account/', ok: false },
    { address: 'http://kavilo.app/thoughts/account/', ok: false },
    { address: 'https://kavilo.app:8443/thoughts/account/', ok: false },
    { address: 'javascript:alert(1)', ok: false },
    { address: 'not a url', ok: false },
  ])('$address → $ok', ({ address, ok }) => {
    expect(isAccountAddress(address, PAGE)).toBe(ok);
  });
});

describe('readAccountStatus', () => {
  it.each([
    {
      answer: linked,
      read: { linked: true, email: 'ada@example.com', connected: true, usedToday: 3, dailyLimit: 50 },
    },
    {
      answer: { linked: true },
      read: { linked: true, email: '', connected: false, usedToday: null, dailyLimit: null },
    },
    { answer: { linked: false, email: 'x@example.com' }, read: notLinked },
    { answer: { linked: 'yes' }, read: notLinked },
    { answer: null, read: notLinked },
  ])('reads $answer', ({ answer, read }) => {
    expect(readAccountStatus(answer)).toEqual(read);
  });
});

describe('pollDelayMs', () => {
  it.each([
    [2, 5_000],
    [5, 5_000],
    [7.5, 7_500],
    [0, 5_000],
    [-3, 5_000],
    [Number.NaN, 5_000],
    ['10', 5_000],
  ])('interval %s waits %i ms', (interval, delay) => {
    expect(pollDelayMs(interval)).toBe(delay);
  });
});
