// The tasks view: a month calendar with each day's progress beside the chosen day's list. The
// chosen day starts as today and stays put across midnight; the calendar's today marker moves.
import { ListTodo, RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useTranslator } from '../shell/useTranslator';
import { CalendarPanel, type DayInfo } from './CalendarPanel';
import { formatPlannerDate } from './dateFormats';
import type { DateKey } from './dates';
import { useTaskStore, useTodayKey } from './hooks';
import { taskCommands, taskStore } from './plannerStores';
import { dayProgress, sortTasksByTime } from './taskOperations';
import { EMPTY_TASK_DRAFT, tasksEditable, tasksOf, type TaskDraft } from './taskStore';
import { TaskCard } from './TaskCard';
import { TaskForm } from './TaskForm';
import './planner.css';

function TasksCalendar({
  chosen,
  today,
  onChoose,
}: {
  chosen: DateKey;
  today: DateKey;
  onChoose(key: DateKey): void;
}) {
  const { t } = useTranslator();
  const days = useTaskStore((state) => state.days);
  const dayInfo = useCallback(
    (key: DateKey): DayInfo | undefined => {
      const tasks = days.get(key);
      if (!tasks || tasks.length === 0) return undefined;
      const { done, total } = dayProgress(tasks);
      return { label: t('{done} of {total} completed', { done, total }), complete: done === total };
    },
    [days, t],
  );
  return (
    <CalendarPanel
      chosen={chosen}
      today={today}
      onChoose={onChoose}
      dayInfo={dayInfo}
      legend={t('Days with tasks')}
      completeLegend={t('All tasks completed')}
      note={t('Choose a day to plan tasks and see your progress.')}
    />
  );
}

function NewTaskForm({ day, disabled, locked }: { day: DateKey; disabled: boolean; locked: boolean }) {
  const draft = useTaskStore((state) => state.drafts.get(day) ?? EMPTY_TASK_DRAFT);
  const store = taskStore.getState();
  const submit = async (value: TaskDraft) => {
    if (await taskCommands.addTask(day, value.title, value.time)) store.draft(day, EMPTY_TASK_DRAFT);
  };
  return (
    <TaskForm
      kind="task"
      value={draft}
      onChange={(value) => store.draft(day, value)}
      onSubmit={(value) => void submit(value)}
      disabled={disabled}
      locked={locked}
      testId="new-task-form"
    />
  );
}

function DayTasks({ day }: { day: DateKey }) {
  const { t, locale, errorText } = useTranslator();
  const tasks = useTaskStore((state) => tasksOf(state, day));
  const editable = useTaskStore(tasksEditable);
  const loaded = useTaskStore((state) => state.loaded);
  const loading = useTaskStore((state) => state.loading);
  const saving = useTaskStore((state) => state.saving);
  const error = useTaskStore((state) => state.error);
  const { done, total } = dayProgress(tasks);
  const disabled = !editable;

  return (
    <section
      className="planner-page tasks-page"
      aria-label={t('Tasks for the day')}
      data-testid="tasks-page"
      data-date={day}
    >
      <p className="eyebrow">{t('Tasks')}</p>
      <h1 className="planner-heading" data-testid="tasks-heading">
        {formatPlannerDate(day, 'day', locale)}
      </h1>
      <p className="tasks-day-line">
        <span className="muted">{formatPlannerDate(day, 'weekday', locale)}</span>
        <span aria-live="polite" data-testid="tasks-progress-text">
          {t('{done} of {total} completed', { done, total })}
        </span>
      </p>
      <progress
        className="tasks-progress"
        aria-label={t('Day progress')}
        max={total === 0 ? 1 : total}
        value={done}
        data-testid="tasks-progress"
      />
      {error !== null && (
        <div className="planner-alert" role="alert" data-testid="tasks-error">
          <span>{errorText(error)}</span>
          <button
            type="button"
            className="secondary-button"
            disabled={saving || loading}
            data-testid="tasks-reload"
            onClick={() => void taskStore.getState().load()}
          >
            <RefreshCw size={15} aria-hidden="true" />
            {t('Reload files')}
          </button>
        </div>
      )}
      <NewTaskForm day={day} disabled={disabled} locked={!loaded || loading} />
      {loading ? (
        <p className="muted" role="status">
          {t('Loading tasks…')}
        </p>
      ) : tasks.length === 0 ? (
        error === null && (
          <div className="tasks-empty" data-testid="tasks-empty">
            <ListTodo size={30} aria-hidden="true" />
            <p className="tasks-empty-title">{t('A little plan for the day')}</p>
            <p className="muted">
              {t('Add a task, choose a time if needed, and break it into small steps.')}
            </p>
          </div>
        )
      ) : (
        <ul className="task-list" data-testid="task-list">
          {sortTasksByTime(tasks).map((task) => (
            <TaskCard key={task.id} day={day} task={task} disabled={disabled} />
          ))}
        </ul>
      )}
      {total > 0 && done === total && (
        <p className="tasks-all-done" data-testid="tasks-all-done">
          {t('Everything planned for this day is done.')}
        </p>
      )}
      <p className="muted planner-footnote">{t('Tasks are separate from your journal and graph.')}</p>
    </section>
  );
}

export function TasksView() {
  const today = useTodayKey();
  const [chosen, setChosen] = useState(today);

  useEffect(() => {
    const state = taskStore.getState();
    if (!state.loaded) void state.load();
  }, []);

  const loaded = useTaskStore((state) => state.loaded);
  return (
    <section className="planner-view planner-tasks" data-testid="view-tasks" data-loaded={loaded}>
      <TasksCalendar chosen={chosen} today={today} onChoose={setChosen} />
      <div className="planner-main">
        <DayTasks day={chosen} />
      </div>
    </section>
  );
}
