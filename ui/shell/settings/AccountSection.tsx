// The account and shared-AI section of the settings dialog. Linking happens in the system
// browser: the section shows the code to confirm there and waits for the host to be let in.
import { useEffect, useState } from 'react';
import { useStore } from 'zustand';
import { createAccountSection, type AccountServices, type AccountState } from '../../builder/accountSection';
import { accountText, type AccountTextKey } from '../../builder/accountTexts';
import { hostAccountPage, invokeHost, isDesktopHost, openExternalUrl } from '../../host/bridge';
import type { Language } from '../i18n';
import { useLanguage, useTranslator } from '../useTranslator';

function hostServices(): AccountServices {
  return {
    invoke: (command, args) => invokeHost(command, args),
    openUrl: openExternalUrl,
    accountPage: hostAccountPage(),
    now: () => Date.now(),
    setTimer: (run, ms) => window.setTimeout(run, ms),
    clearTimer: (timer) => window.clearTimeout(timer as number),
  };
}

function counter(value: number | null): string {
  return value === null ? '—' : String(value);
}

function Heading({ language }: { language: Language }) {
  return (
    <h3>
      {accountText('heading', language)}{' '}
      <span className="muted account-caption">{accountText('caption', language)}</span>
    </h3>
  );
}

function StatusLine({ state, language }: { state: AccountState; language: Language }) {
  const { errorText } = useTranslator();
  const { busy, message } = state;
  let text = '';
  if (busy) text = accountText('connecting', language);
  else if (message?.kind === 'text') text = accountText(message.key, language);
  else if (message?.kind === 'failure') text = errorText(message.message);
  return (
    <p className="account-status" role="status" aria-live="polite" data-testid="account-status">
      {text}
    </p>
  );
}

function DesktopAccountSection() {
  const language = useLanguage();
  const text = (key: AccountTextKey) => accountText(key, language);
  const [section] = useState(() => createAccountSection(hostServices()));
  const state = useStore(section.store);
  const { status, pairing, busy } = state;

  useEffect(() => {
    section.open();
    return () => section.close();
  }, [section]);

  return (
    <section className="settings-section account-section" data-testid="account-section">
      <Heading language={language} />
      {status.linked ? (
        <div className="account-linked" data-testid="account-linked">
          <p className="account-email" data-testid="account-email">
            {status.email}
          </p>
          {status.connected && (
            <>
              <p data-testid="account-counters">
                {text('aiCallsToday')}: {counter(status.usedToday)} / {counter(status.dailyLimit)}
              </p>
              <p className="muted account-note">{text('resetNote')}</p>
            </>
          )}
          <div className="settings-actions">
            <button
              type="button"
              className="secondary-button"
              data-testid="account-open"
              onClick={() => void section.openAccount()}
            >
              {text('openAccount')}
            </button>
            <button
              type="button"
              className="secondary-button"
              disabled={busy}
              data-testid="account-refresh"
              onClick={() => void section.refresh()}
            >
              {text('refreshAccess')}
            </button>
            <button
              type="button"
              className="secondary-button"
              disabled={busy}
              data-testid="account-unlink"
              onClick={() => void section.unlink()}
            >
              {text('unlink')}
            </button>
          </div>
        </div>
      ) : (
        <div className="account-not-linked" data-testid="account-not-linked">
          <p>{text('createAccount')}</p>
          {pairing === null ? (
            <div className="settings-actions">
              <button
                type="button"
                className="primary-button"
                disabled={busy}
                data-testid="account-link"
                onClick={() => void section.link()}
              >
                {text('link')}
              </button>
            </div>
          ) : (
            <div className="account-pairing" data-testid="account-pairing">
              <p>
                {text('confirmCode')}{' '}
                <strong className="account-code" data-testid="account-code">
                  {pairing.userCode}
                </strong>
              </p>
              <p className="muted account-note">{text('autoConnect')}</p>
              <div className="settings-actions">
                <button
                  type="button"
                  className="secondary-button"
                  data-testid="account-open-confirmation"
                  onClick={() => void section.openConfirmation()}
                >
                  {text('openConfirmation')}
                </button>
                <button
                  type="button"
                  className="secondary-button"
                  data-testid="account-cancel"
                  onClick={() => section.cancel()}
                >
                  {text('cancel')}
                </button>
              </div>
            </div>
          )}
        </div>
      )}
      <p className="muted account-note">{text('dataNotice')}</p>
      <StatusLine state={state} language={language} />
    </section>
  );
}

export function AccountSection() {
  const language = useLanguage();
  if (isDesktopHost()) return <DesktopAccountSection />;
  return (
    <section className="settings-section account-section" data-testid="account-section">
      <Heading language={language} />
      <p className="muted" data-testid="account-desktop-only">
        {accountText('desktopOnly', language)}
      </p>
    </section>
  );
}
