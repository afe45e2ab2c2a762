// The month calendar beside the journal and the tasks: one component for both. The view that uses
// it says what each day carries (a label for its accessible name and marker, and whether the day
// is complete); the panel keeps only which month is shown, and which day the arrow keys are on.
import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import { memo, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslator } from '../shell/useTranslator';
import { formatPlannerDate } from './dateFormats';
import { addDays, dateFromKey, dateKey, monthGrid, monthStart, sameMonth, type DateKey } from './dates';
import './CalendarPanel.css';

/** What a calendar day carries: a label (shown to assistive technology) and an optional complete mark. */
export interface DayInfo {
  label: string;
  complete?: boolean;
}

export interface CalendarPanelProps {
  chosen: DateKey;
  today: DateKey;
  /** Makes the day the chosen one; keep it stable (a state setter), so unchanged days do not redraw. */
  onChoose(key: DateKey): void;
  dayInfo(key: DateKey): DayInfo | undefined;
  /** Texts as shown (already translated). */
  legend: string;
  completeLegend?: string;
  note: string;
}

const arrowSteps: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };

interface DayProps {
  dayKey: DateKey;
  locale: string;
  label: string | undefined;
  complete: boolean;
  selected: boolean;
  today: boolean;
  outside: boolean;
  focusable: boolean;
  onChoose(key: DateKey): void;
  onArrow(key: DateKey, step: number): void;
}

const CalendarDay = memo(function CalendarDay(props: DayProps) {
  const { dayKey, locale, label, complete, selected, today, outside, focusable } = props;
  const states = [selected && 'selected', today && 'today', outside && 'outside', complete && 'day-complete'];
  const date = formatPlannerDate(dayKey, 'day', locale);
  const onKeyDown = (event: KeyboardEvent) => {
    const step = arrowSteps[event.key];
    if (step === undefined) return;
    event.preventDefault();
    props.onArrow(dayKey, step);
  };
  return (
    <button
      type="button"
      className={['calendar-day', ...states].filter(Boolean).join(' ')}
      data-testid="calendar-day"
      data-date={dayKey}
      aria-label={label === undefined ? date : `${date} · ${label}`}
      aria-pressed={selected}
      aria-current={today ? 'date' : undefined}
      tabIndex={focusable ? 0 : -1}
      onClick={() => props.onChoose(dayKey)}
      onKeyDown={onKeyDown}
    >
      <span className="calendar-day-number">{Number(dayKey.slice(8))}</span>
      <span
        className={`calendar-marker${label !== undefined ? ' filled' : ''}${complete ? ' complete' : ''}`}
        aria-hidden="true"
      >
        {complete ? '✓' : null}
      </span>
    </button>
  );
});

export function CalendarPanel({
  chosen,
  today,
  onChoose,
  dayInfo,
  legend,
  completeLegend,
  note,
}: CalendarPanelProps) {
  const { t, locale } = useTranslator();
  const [shown, setShown] = useState(() => monthStart(dateFromKey(chosen)));
  // The day the arrow keys moved to, focused once its month is on screen.
  const [focusTarget, setFocusTarget] = useState<DateKey | null>(null);
  const grid = useRef<HTMLDivElement>(null);

  const days = useMemo(() => monthGrid(shown).map((date) => ({ key: dateKey(date), date })), [shown]);

  const choose = useCallback(
    (key: DateKey) => {
      onChoose(key);
      const date = dateFromKey(key);
      setShown((current) => (sameMonth(current, date) ? current : monthStart(date)));
    },
    [onChoose],
  );

  const arrow = useCallback((key: DateKey, step: number) => {
    const target = addDays(key, step);
    const date = dateFromKey(target);
    setShown((current) => (sameMonth(current, date) ? current : monthStart(date)));
    setFocusTarget(target);
  }, []);

  useEffect(() => {
    if (focusTarget === null) return;
    grid.current?.querySelector<HTMLElement>(`[data-date="${focusTarget}"]`)?.focus();
  }, [focusTarget, shown]);

  // One day of the grid takes the Tab key: the chosen day when shown, else the first of the month.
  const tabStop =
    focusTarget !== null && days.some((day) => day.key === focusTarget)
      ? focusTarget
      : days.some((day) => day.key === chosen && sameMonth(day.date, shown))
        ? chosen
        : dateKey(shown);

  return (
    <aside className="calendar-panel" data-testid="calendar-panel">
      <h2 className="calendar-title">
        <CalendarDays size={17} aria-hidden="true" />
        {t('Calendar')}
      </h2>
      <div className="calendar-month-row">
        <button
          type="button"
          className="icon-button"
          aria-label={t('Previous month')}
          title={t('Previous month')}
          data-testid="calendar-previous"
          onClick={() => setShown((current) => monthStart(current, -1))}
        >
          <ChevronLeft size={17} aria-hidden="true" />
        </button>
        <span className="calendar-month" aria-live="polite" data-testid="calendar-month">
          {formatPlannerDate(shown, 'month', locale)}
        </span>
        <button
          type="button"
          className="icon-button"
          aria-label={t('Next month')}
          title={t('Next month')}
          data-testid="calendar-next"
          onClick={() => setShown((current) => monthStart(current, 1))}
        >
          <ChevronRight size={17} aria-hidden="true" />
        </button>
      </div>
      <div className="calendar-weekdays" aria-hidden="true">
        {days.slice(0, 7).map(({ key, date }) => (
          <span key={key}>{formatPlannerDate(date, 'shortWeekday', locale)}</span>
        ))}
      </div>
      <div
        ref={grid}
        className="calendar-grid"
        role="group"
        aria-label={formatPlannerDate(shown, 'month', locale)}
        onBlur={(event) => {
          if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocusTarget(null);
        }}
      >
        {days.map(({ key, date }, index) => {
          const info = dayInfo(key);
          return (
            <CalendarDay
              // By place in the grid: another month reuses the 42 buttons instead of replacing them.
              key={index}
              dayKey={key}
              locale={locale}
              label={info?.label}
              complete={info?.complete === true}
              selected={key === chosen}
              today={key === today}
              outside={!sameMonth(date, shown)}
              focusable={key === tabStop}
              onChoose={choose}
              onArrow={arrow}
            />
          );
        })}
      </div>
      <button
        type="button"
        className="secondary-button calendar-today"
        data-testid="calendar-today"
        onClick={() => choose(today)}
      >
        {t('Today')}
      </button>
      <div className="calendar-legend">
        <p>
          <span className="calendar-marker filled" aria-hidden="true" />
          {legend}
        </p>
        {completeLegend !== undefined && (
          <p>
            <span className="calendar-marker filled complete" aria-hidden="true">
              ✓
            </span>
            {completeLegend}
          </p>
        )}
        <p className="muted calendar-note">{note}</p>
      </div>
    </aside>
  );
}
