// The journal: today's page (`journal` view), or a month calendar beside the chosen day's page
// (`calendar` view). Typing goes straight to the journal store, which saves as it happens.
import { useCallback, useEffect, useState } from 'react';
import { ConflictChoices } from '../shell/frame/ConflictChoices';
import { usePair, useTranslator } from '../shell/useTranslator';
import { CalendarPanel, type DayInfo } from './CalendarPanel';
import { formatPlannerDate } from './dateFormats';
import type { DateKey } from './dates';
import { useJournalStore, useTodayKey } from './hooks';
import { journalText, type JournalConflict } from './journalStore';
import { journalStore } from './plannerStores';
import './planner.css';

export type JournalMode = 'journal' | 'calendar';

const hasWriting = (text: string) => /\S/.test(text);

function JournalCalendar({
  chosen,
  today,
  onChoose,
}: {
  chosen: DateKey;
  today: DateKey;
  onChoose(key: DateKey): void;
}) {
  const { t } = useTranslator();
  const drafts = useJournalStore((state) => state.drafts);
  const entries = useJournalStore((state) => state.entries);
  const label = t('Has journal entries');
  const dayInfo = useCallback(
    (key: DateKey): DayInfo | undefined =>
      hasWriting(journalText({ drafts, entries }, key)) ? { label } : undefined,
    [drafts, entries, label],
  );
  return (
    <CalendarPanel
      chosen={chosen}
      today={today}
      onChoose={onChoose}
      dayInfo={dayInfo}
      legend={t('Days with journal entries')}
      note={t('Choose a day to read your journal.')}
    />
  );
}

function JournalPage({ day }: { day: DateKey }) {
  const { t, locale } = useTranslator();
  const text = useJournalStore((state) => journalText(state, day));
  const disabled = useJournalStore((state) => !state.loaded || state.loading);
  return (
    <article
      className="planner-page journal-page"
      aria-label={t('Journal day')}
      data-testid="journal-page"
      data-date={day}
    >
      <p className="eyebrow">{t('Journal')}</p>
      <h1 className="planner-heading" data-testid="journal-heading">
        {formatPlannerDate(day, 'day', locale)}
      </h1>
      <p className="muted planner-weekday">{formatPlannerDate(day, 'weekday', locale)}</p>
      <textarea
        className="journal-text"
        aria-label={t('Write in journal')}
        placeholder={t('What would you like to remember?')}
        spellCheck
        disabled={disabled}
        value={text}
        data-testid="journal-text"
        onChange={(event) => journalStore.getState().draft(day, event.target.value)}
        onBlur={() => {
          const state = journalStore.getState();
          if (state.error === null) void state.save();
        }}
      />
    </article>
  );
}

/**
 * Another program changed a page the person was writing. Nothing is decided for them: "Keep mine"
 * writes their text over the file (whose text goes to the backups); "Use the file's version" shows
 * the file and puts their text on the clipboard, and keeps it here when it cannot.
 */
function JournalConflictNotice({ conflict }: { conflict: JournalConflict }) {
  const pair = usePair();
  const { locale } = useTranslator();
  const saving = useJournalStore((state) => state.saving);
  const [copyFailed, setCopyFailed] = useState(false);
  const deleted = conflict.disk === null;
  const day = formatPlannerDate(conflict.key, 'day', locale);
  const takeFileVersion = async () => {
    const typed = journalStore.getState().drafts.get(conflict.key) ?? '';
    try {
      if (typed !== '') await navigator.clipboard.writeText(typed);
    } catch {
      setCopyFailed(true);
      return;
    }
    journalStore.getState().useFileVersion();
  };
  return (
    <div className="planner-alert" role="alert" data-testid="journal-conflict">
      <span>
        {deleted
          ? pair(
              `The page for ${day} was deleted in another app while you were writing.`,
              `Страницу за ${day} удалили в другой программе, пока вы писали.`,
            )
          : pair(
              `The page for ${day} was changed in another app while you were writing.`,
              `Страницу за ${day} изменили в другой программе, пока вы писали.`,
            )}{' '}
        {copyFailed
          ? pair(
              'Your text could not be copied to the clipboard, so it stays here.',
              'Ваш текст не удалось скопировать в буфер обмена, поэтому он остаётся здесь.',
            )
          : pair(
              "Keep mine saves your text; the file's text goes to the backups. Use the file's version shows the file; what you wrote is copied to the clipboard.",
              '«Оставить моё» сохранит ваш текст, а текст файла попадёт в резервные копии. «Взять версию файла» покажет файл; написанное вами скопируется в буфер обмена.',
            )}
      </span>
      <span className="planner-alert-buttons">
        <ConflictChoices
          deleted={deleted}
          disabled={saving}
          testIds={{ keepMine: 'journal-keep-mine', useFile: 'journal-use-file' }}
          onKeepMine={() => void journalStore.getState().keepMine()}
          onUseFile={() => void takeFileVersion()}
        />
      </span>
    </div>
  );
}

function JournalStatus() {
  const { t, errorText } = useTranslator();
  const error = useJournalStore((state) => state.error);
  const conflict = useJournalStore((state) => state.conflict);
  const loading = useJournalStore((state) => state.loading);
  const saving = useJournalStore((state) => state.saving);
  if (conflict !== null) return <JournalConflictNotice key={conflict.key} conflict={conflict} />;
  if (error !== null) {
    return (
      <div className="planner-alert" role="alert" data-testid="journal-error">
        <span>{errorText(error)}</span>
        <button
          type="button"
          className="secondary-button"
          data-testid="journal-retry"
          disabled={loading || saving}
          onClick={() => {
            const state = journalStore.getState();
            // Before the journal was ever read there is nothing to save: read it again instead.
            void (state.loaded ? state.save() : state.load());
          }}
        >
          {t('Save journal entry')}
        </button>
      </div>
    );
  }
  return (
    <p className="planner-status muted" role="status" data-testid="journal-status">
      {loading ? t('Loading journal…') : saving ? t('Saving…') : t('Only in your journal · Not in the graph')}
    </p>
  );
}

export function JournalView({ mode }: { mode: JournalMode }) {
  const today = useTodayKey();
  const [chosen, setChosen] = useState(today);

  useEffect(() => {
    const state = journalStore.getState();
    if (!state.loaded) void state.load();
  }, []);

  const loaded = useJournalStore((state) => state.loaded);
  const day = mode === 'journal' ? today : chosen;
  return (
    <section className={`planner-view planner-${mode}`} data-testid={`view-${mode}`} data-loaded={loaded}>
      {mode === 'calendar' && <JournalCalendar chosen={chosen} today={today} onChoose={setChosen} />}
      <div className="planner-main">
        {/* Keyed by the day: another day is another page, with a fresh text area. */}
        <JournalPage key={day} day={day} />
        <JournalStatus />
      </div>
    </section>
  );
}
