// The journal: today's page (`journal` view), or a month calendar beside the chosen day's page
// (`calendar` view). Typing goes straight to the journal store, which saves as it happens.
import { useCallback, useEffect, useState } from 'react';
import { useTranslator } from '../shell/useTranslator';
import { CalendarPanel, type DayInfo } from './CalendarPanel';
import { formatPlannerDate } from './dateFormats';
import type { DateKey } from './dates';
import { useJournalStore, useTodayKey } from './hooks';
import { journalText } from './journalStore';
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

function JournalStatus() {
  const { t, errorText } = useTranslator();
  const error = useJournalStore((state) => state.error);
  const loading = useJournalStore((state) => state.loading);
  const saving = useJournalStore((state) => state.saving);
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
