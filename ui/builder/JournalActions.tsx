// Putting text into today's journal page from elsewhere: a builder answer as it stands, or a thought
// block summarised by AI first. Both wait for the journal to provide its appender and say why they
// cannot act while they are unavailable; failures go to the error toast. Texts are inline pairs.
import { BookPlus, Check, NotebookPen } from 'lucide-react';
import { useEffect, useId, useState, useSyncExternalStore, type ReactNode } from 'react';
import { isDesktopHost } from '../host/bridge';
import { workspaceCommands } from '../model/store';
import { useLanguage } from '../shell/useTranslator';
import { journalAppender, subscribeJournalAppender } from './journalSink';
import type { JournalAppender } from './journalSink';
import { summarizeText } from './summarizeText';
import type { TextPair } from './dictation';
import './journalActions.css';

const ADDED_MS = 2_000;

const JOURNAL_MISSING: TextPair = {
  en: 'The journal is not available yet.',
  ru: 'Ежедневник пока недоступен.',
};
const AI_NEEDS_DESKTOP: TextPair = {
  en: 'Summaries use AI, which works in the desktop app.',
  ru: 'Конспекты составляет ИИ, он работает в приложении для компьютера.',
};
const NOTHING_TO_SUMMARIZE: TextPair = {
  en: 'This block has no text to summarize.',
  ru: 'В этом блоке нет текста для конспекта.',
};
const ADD_TO_JOURNAL: TextPair = { en: 'Add to today’s journal', ru: 'Добавить в ежедневник на сегодня' };
const ADDED: TextPair = { en: 'Added to today’s journal', ru: 'Добавлено в ежедневник на сегодня' };
const SUMMARIZE: TextPair = { en: 'Summarize to journal', ru: 'Конспект в ежедневник' };
const SUMMARIZING: TextPair = { en: 'Summarizing…', ru: 'Составляем конспект…' };

export function useJournalAppender(): JournalAppender | null {
  return useSyncExternalStore(subscribeJournalAppender, journalAppender);
}

type Progress = 'idle' | 'working' | 'added';

/** Runs `work`, shows "added" for a moment afterwards, and sends a failure to the error toast. */
function useJournalProgress(): [Progress, (work: () => Promise<void>) => void] {
  const [progress, setProgress] = useState<Progress>('idle');
  useEffect(() => {
    if (progress !== 'added') return;
    const timer = window.setTimeout(() => setProgress('idle'), ADDED_MS);
    return () => window.clearTimeout(timer);
  }, [progress]);
  const run = (work: () => Promise<void>) => {
    setProgress('working');
    workspaceCommands.reportFailure(
      work().then(
        () => setProgress('added'),
        (failure: unknown) => {
          setProgress('idle');
          throw failure;
        },
      ),
    );
  };
  return [progress, run];
}

/**
 * A button that stays focusable while unavailable, so its hint can be read; `hint` says why it
 * cannot act, and clicking it then does nothing.
 */
function JournalButton({
  label,
  busyLabel,
  progress,
  hint,
  icon,
  className,
  testId,
  onClick,
}: {
  label: string;
  busyLabel: string;
  progress: Progress;
  hint: string | null;
  icon: ReactNode;
  className: string;
  testId: string;
  onClick: () => void;
}) {
  const hintId = useId();
  const unavailable = hint !== null || progress === 'working';
  return (
    <>
      <button
        type="button"
        className={className}
        aria-label={label}
        title={hint ?? label}
        aria-disabled={unavailable}
        aria-describedby={hint !== null ? hintId : undefined}
        data-testid={testId}
        onClick={() => {
          if (!unavailable) onClick();
        }}
      >
        {progress === 'added' ? <Check size={14} aria-hidden="true" /> : icon}
        <span className="journal-action-text">{progress === 'working' ? busyLabel : null}</span>
      </button>
      {hint !== null && (
        <span id={hintId} className="visually-hidden">
          {hint}
        </span>
      )}
    </>
  );
}

/** "Add to today’s journal" on a builder answer: the answer's text as it stands. */
export function AddToJournalButton({ text }: { text: string }) {
  const language = useLanguage();
  const appender = useJournalAppender();
  const [progress, run] = useJournalProgress();
  const pick = (pair: TextPair) => pair[language];
  return (
    <JournalButton
      label={progress === 'added' ? pick(ADDED) : pick(ADD_TO_JOURNAL)}
      busyLabel={pick(ADD_TO_JOURNAL)}
      progress={progress}
      hint={appender ? null : pick(JOURNAL_MISSING)}
      icon={<BookPlus size={14} aria-hidden="true" />}
      className="icon-button journal-action"
      testId="add-to-journal"
      onClick={() => run(() => appender!(text))}
    />
  );
}

/** Why a block cannot be summarised into the journal now, or null when it can. */
export function summarizeHint(
  content: string,
  hostPresent: boolean,
  appender: JournalAppender | null,
): TextPair | null {
  if (!hostPresent) return AI_NEEDS_DESKTOP;
  if (!appender) return JOURNAL_MISSING;
  if (content.trim() === '') return NOTHING_TO_SUMMARIZE;
  return null;
}

/** "Summarize to journal" on a thought block: AI makes a note of the block, the journal takes it. */
export function SummarizeToJournalButton({ content }: { content: string }) {
  const language = useLanguage();
  const appender = useJournalAppender();
  const [progress, run] = useJournalProgress();
  const hint = summarizeHint(content, isDesktopHost(), appender);
  return (
    <JournalButton
      label={progress === 'added' ? ADDED[language] : SUMMARIZE[language]}
      busyLabel={SUMMARIZING[language]}
      progress={progress}
      hint={hint ? hint[language] : null}
      icon={<NotebookPen size={14} aria-hidden="true" />}
      className="icon-button journal-action"
      testId="summarize-to-journal"
      onClick={() => run(async () => appender!(await summarizeText(content)))}
    />
  );
}
