// Main view `builder`: the heading, suggestions while the conversation is empty, the conversation,
// the preview waiting for approval, the failure, the thinking line, and the composer. The
// conversation, the running request and its preview live in the builder store, so leaving this view
// and coming back shows a waiting preview again.
import { Sparkles } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import type { AppState } from '../model/store';
import { appStore, workspaceCommands } from '../model/store';
import { getTranslator } from '../shell/i18n';
import { promptCenter } from '../shell/promptCenter';
import { builderStore } from './builder';
import type { BuilderState } from './builderStore';
import { BuilderComposer } from './BuilderComposer';
import { BuilderMessages } from './BuilderMessages';
import { BuilderPreview } from './BuilderPreview';
import './builder.css';

const SUGGESTIONS = [
  'Make the sidebar narrower.',
  'Hide the right panel and move AI Builder above Graph.',
  'Make the interface more compact.',
] as const;

const selectLanguage = (state: AppState) => state.workspace.language;
const selectBusy = (state: AppState) => state.busy;
const selectSaved = (state: AppState) => state.workspace.builderMessages;
const selectHistoryEmpty = (state: AppState) => state.workspace.history.length === 0;

function useBuilder<T>(select: (state: BuilderState) => T): T {
  return useStore(builderStore, select);
}

function sendRequest(text: string): void {
  // The store's own failures become its `error`; nothing reaches here but a broken promise.
  workspaceCommands.reportFailure(builderStore.getState().send(text));
}

async function clearConversation(): Promise<void> {
  if (builderStore.getState().running) return;
  const answer = await promptCenter.prompt(
    'Clear Builder conversation?',
    undefined,
    true,
    'Your thoughts and layout history will remain.',
  );
  if (answer !== 'yes') return;
  await builderStore.getState().clear();
}

export function BuilderView() {
  const translator = getTranslator(useStore(appStore, selectLanguage));
  const { t, errorText } = translator;
  const busy = useStore(appStore, selectBusy);
  const saved = useStore(appStore, selectSaved);
  const historyEmpty = useStore(appStore, selectHistoryEmpty);
  const messages = useBuilder((state) => state.messages);
  const running = useBuilder((state) => state.running);
  const pending = useBuilder((state) => state.pending);
  const error = useBuilder((state) => state.error);
  const [text, setText] = useState('');
  const [dictating, setDictating] = useState(false);
  const anchor = useRef<HTMLDivElement>(null);

  // The saved conversation is what a person returns to, unless a request is still running.
  useEffect(() => builderStore.getState().showSaved(saved), [saved]);

  useEffect(() => {
    anchor.current?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [messages, pending, error]);

  const send = (request: string) => {
    if (request.trim() === '' || builderStore.getState().running || dictating) return;
    setText('');
    sendRequest(request);
  };

  return (
    <section className="builder-view" aria-label={t('AI Builder')} data-testid="view-builder">
      <div className="builder-scroll">
        <div className="builder-column">
          <header className="builder-heading">
            <span className="builder-symbol" aria-hidden="true">
              <Sparkles size={20} />
            </span>
            <p className="eyebrow">{t('YOUR WORKSPACE, YOUR WAY')}</p>
            <h1 className="builder-title">{t('Make room for your mind.')}</h1>
            <p className="muted builder-intro">
              {t('Ask Kavilo to shape your workspace.')}
              <br />
              {t('You stay in control of every change.')}
            </p>
          </header>

          {messages.length === 0 && (
            <div className="builder-suggestions" data-testid="builder-suggestions">
              {SUGGESTIONS.map((suggestion) => (
                <button
                  key={suggestion}
                  type="button"
                  className="secondary-button builder-suggestion"
                  disabled={running || dictating}
                  // The text as the person reads it on the button, in their language.
                  onClick={() => send(t(suggestion))}
                >
                  {t(suggestion)}
                  <span className="mark" aria-hidden="true">
                    ↗
                  </span>
                </button>
              ))}
            </div>
          )}

          <BuilderMessages messages={messages} t={t} />

          {pending && <BuilderPreview pending={pending} busy={busy} translator={translator} />}

          {error !== null && (
            <p className="builder-error" role="alert" data-testid="builder-error">
              {errorText(error)}
            </p>
          )}

          {running && !pending && (
            <p className="builder-thinking muted" data-testid="builder-thinking">
              {t('Kavilo is thinking…')}
            </p>
          )}
          <div ref={anchor} className="builder-end" />
        </div>
      </div>
      <BuilderComposer
        translator={translator}
        text={text}
        onTextChange={setText}
        running={running}
        dictating={dictating}
        onDictatingChange={setDictating}
        hasMessages={messages.length > 0}
        canUndo={!historyEmpty && !busy}
        onSend={() => send(text)}
        onClear={() => workspaceCommands.reportFailure(clearConversation())}
        onUndo={() => workspaceCommands.reportFailure(appStore.getState().undo())}
      />
    </section>
  );
}
