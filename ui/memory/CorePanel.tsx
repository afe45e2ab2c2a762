// The Kavilo Core section of the settings dialog: pairing by a one-time code, then copying the
// chosen note into Core and looking at the copies kept there. Nothing is sent unless asked.
import { useEffect, useId, useMemo, useRef, useState, type FormEvent } from 'react';
import { useStore } from 'zustand';
import type { Thought } from '../model/records';
import { appStore } from '../model/store';
import { localeFor, type Language } from '../shell/i18n';
import { coreFailureText, coreText, type CoreTextKey } from './coreTexts';
import type { CorePanel as CorePanelActions, CorePanelState } from './corePanelStore';
import { corePanel } from './index';
import './CorePanel.css';

function usePanel<T>(select: (state: CorePanelState) => T): T {
  return useStore(corePanel.store, select);
}

function StatusLine({ language }: { language: Language }) {
  const working = usePanel((state) => state.working);
  const status = usePanel((state) => state.status);
  let text = '';
  if (working) text = coreText('working', language);
  else if (status?.kind === 'success') text = coreText(status.text, language);
  else if (status?.kind === 'failure') text = coreFailureText(status.message, language);
  return (
    <p
      className={`core-status${status?.kind === 'failure' && !working ? ' failed' : ''}`}
      role="status"
      aria-live="polite"
      data-testid="core-status"
    >
      {text}
    </p>
  );
}

function PairingForm({ panel, language }: { panel: CorePanelActions; language: Language }) {
  const text = (key: CoreTextKey) => coreText(key, language);
  const working = usePanel((state) => state.working);
  const [code, setCode] = useState('');
  const id = useId();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (code.trim() === '') return;
    // The code is used once and must not linger in the field.
    const entered = code;
    setCode('');
    void panel.connect(entered);
  };
  return (
    <form className="core-pairing" onSubmit={submit}>
      <label htmlFor={id}>{text('pairingCode')}</label>
      <div className="core-row">
        <input
          id={id}
          type="password"
          autoComplete="off"
          spellCheck={false}
          value={code}
          data-testid="core-code"
          onChange={(event) => setCode(event.target.value)}
        />
        <button
          type="submit"
          className="primary-button"
          disabled={code.trim() === '' || working}
          data-testid="core-connect"
        >
          {text('connect')}
        </button>
      </div>
      <p className="muted core-note">{text('pairingNote')}</p>
    </form>
  );
}

function sortedByTitle(thoughts: readonly Thought[], language: Language): Thought[] {
  const collator = new Intl.Collator(localeFor(language), { sensitivity: 'base', numeric: true });
  return [...thoughts].sort((a, b) => collator.compare(a.title, b.title));
}

function SnapshotControls({ panel, language }: { panel: CorePanelActions; language: Language }) {
  const text = (key: CoreTextKey) => coreText(key, language);
  const thoughts = useStore(appStore, (state) => state.thoughts);
  const appBusy = useStore(appStore, (state) => state.busy);
  const working = usePanel((state) => state.working);
  const hasPending = usePanel((state) => state.hasPending);
  const [choice, setChoice] = useState(() => appStore.getState().selected ?? '');
  const options = useMemo(() => sortedByTitle(thoughts, language), [thoughts, language]);
  const exists = thoughts.some((thought) => thought.id === choice);
  const id = useId();
  return (
    <div className="core-block">
      <label htmlFor={id}>{text('noteToRemember')}</label>
      <select
        id={id}
        value={exists ? choice : ''}
        data-testid="core-note"
        onChange={(e) => setChoice(e.target.value)}
      >
        <option value="">{text('selectNote')}</option>
        {options.map((thought) => (
          <option key={thought.id} value={thought.id}>
            {thought.title}
          </option>
        ))}
      </select>
      <div className="settings-actions">
        <button
          type="button"
          className="primary-button"
          disabled={working || appBusy || !exists || hasPending}
          data-testid="core-remember"
          onClick={() => void panel.send(choice)}
        >
          {text('remember')}
        </button>
        {hasPending && (
          <button
            type="button"
            className="secondary-button"
            disabled={working}
            data-testid="core-retry"
            onClick={() => void panel.retryPending()}
          >
            {text('retryPending')}
          </button>
        )}
      </div>
      <p className="muted core-note">{text('snapshotNote')}</p>
    </div>
  );
}

function SearchControls({ panel, language }: { panel: CorePanelActions; language: Language }) {
  const text = (key: CoreTextKey) => coreText(key, language);
  const working = usePanel((state) => state.working);
  const [query, setQuery] = useState('');
  const id = useId();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (query.trim() !== '') void panel.search(query);
  };
  return (
    <form className="core-block" onSubmit={submit}>
      <label htmlFor={id}>{text('searchLabel')}</label>
      <div className="core-row">
        <input
          id={id}
          type="search"
          value={query}
          data-testid="core-search"
          onChange={(event) => setQuery(event.target.value)}
        />
        <button
          type="submit"
          className="secondary-button"
          disabled={query.trim() === '' || working}
          data-testid="core-find"
        >
          {text('find')}
        </button>
      </div>
    </form>
  );
}

function CopyList({ panel, language }: { panel: CorePanelActions; language: Language }) {
  const text = (key: CoreTextKey) => coreText(key, language);
  const items = usePanel((state) => state.items);
  const nextOffset = usePanel((state) => state.nextOffset);
  const working = usePanel((state) => state.working);
  const [confirming, setConfirming] = useState<string | null>(null);
  return (
    <div className="core-block">
      <ul className="core-copies" data-testid="core-copies">
        {items.map((record) => (
          <li key={record.id} className="core-copy" data-testid="core-copy">
            <div className="core-copy-head">
              <span className="core-copy-title" data-testid="core-copy-title">
                {record.title}
              </span>
              <span className="muted core-copy-revision">v{record.revision}</span>
            </div>
            <div className="settings-actions">
              <button
                type="button"
                className="secondary-button compact"
                disabled={working}
                data-testid="core-read"
                onClick={() => void panel.read(record)}
              >
                {text('readCopy')}
              </button>
              <button
                type="button"
                className="secondary-button compact"
                disabled={working}
                data-testid="core-delete"
                onClick={() => setConfirming(record.id)}
              >
                {text('deleteFromCore')}
              </button>
            </div>
            {confirming === record.id && (
              <div className="core-confirm" role="group" data-testid="core-confirm">
                <p>{text('deleteQuestion')}</p>
                <div className="settings-actions">
                  <button
                    type="button"
                    className="danger-button compact"
                    disabled={working}
                    data-testid="core-confirm-delete"
                    onClick={() => {
                      setConfirming(null);
                      void panel.remove(record);
                    }}
                  >
                    {text('confirmDeletion')}
                  </button>
                  <button
                    type="button"
                    className="secondary-button compact"
                    data-testid="core-cancel-delete"
                    onClick={() => setConfirming(null)}
                  >
                    {text('cancel')}
                  </button>
                </div>
              </div>
            )}
          </li>
        ))}
      </ul>
      <div className="settings-actions">
        {nextOffset !== null && (
          <button
            type="button"
            className="secondary-button"
            disabled={working}
            data-testid="core-more"
            onClick={() => void panel.more()}
          >
            {text('moreCopies')}
          </button>
        )}
        <button
          type="button"
          className="secondary-button"
          disabled={working}
          data-testid="core-refresh"
          onClick={() => void panel.refresh()}
        >
          {text('refresh')}
        </button>
        <button
          type="button"
          className="secondary-button"
          disabled={working}
          data-testid="core-disconnect"
          onClick={() => void panel.disconnect()}
        >
          {text('disconnect')}
        </button>
      </div>
    </div>
  );
}

function Preview({ language }: { language: Language }) {
  const preview = usePanel((state) => state.preview);
  const id = useId();
  return (
    <div className="core-block">
      <span id={id} className="core-label">
        {coreText('contentLabel', language)}
      </span>
      <div
        className="core-preview"
        role="region"
        aria-labelledby={id}
        tabIndex={0}
        data-testid="core-preview"
      >
        {preview?.kind === 'text' && preview.text}
        {preview?.kind === 'noMatches' && coreText('noMatches', language)}
      </div>
    </div>
  );
}

export function CorePanel({ language }: { language: Language }) {
  const connected = usePanel((state) => state.connected);
  const shownLanguage = useRef(language);

  useEffect(() => {
    void corePanel.opened();
  }, []);

  // A status written in one language is not left standing in the other.
  useEffect(() => {
    if (shownLanguage.current === language) return;
    shownLanguage.current = language;
    corePanel.clearStatus();
  }, [language]);

  return (
    <section className="settings-section core-panel" data-testid="core-panel">
      <h3>
        Kavilo Core <span className="muted core-caption">{coreText('memoryPilot', language)}</span>
      </h3>
      <p className="muted">{coreText('intro', language)}</p>
      {connected ? (
        <>
          <p className="core-connected" data-testid="core-connected">
            {coreText('connectedLine', language)}
          </p>
          <SnapshotControls panel={corePanel} language={language} />
          <SearchControls panel={corePanel} language={language} />
          <CopyList panel={corePanel} language={language} />
          <Preview language={language} />
        </>
      ) : (
        <PairingForm panel={corePanel} language={language} />
      )}
      <StatusLine language={language} />
    </section>
  );
}
