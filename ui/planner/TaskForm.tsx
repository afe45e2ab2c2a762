// One form for a new task, an edited task, a new subtask and an edited subtask. The form holds no
// state of its own: its owner keeps the content (the store's draft for a new task, the card's
// state for the others) and decides what a submit does.
import { X } from 'lucide-react';
import { useId, type FormEvent } from 'react';
import { useTranslator } from '../shell/useTranslator';
import { TASK_TITLE_MAX } from './taskRecords';
import type { TaskDraft } from './taskStore';

export interface TaskFormProps {
  kind: 'task' | 'subtask';
  /** An existing task or subtask is being edited (the submit button then says so). */
  editing?: boolean;
  value: TaskDraft;
  onChange(value: TaskDraft): void;
  onSubmit(value: TaskDraft): void;
  /** Shown as a "Cancel" button when given. */
  onCancel?: () => void;
  /** The view's controls are disabled (not loaded, loading, saving, or a failure shown). */
  disabled: boolean;
  /** The fields cannot be used at all yet (the tasks are not loaded). */
  locked?: boolean;
  testId?: string;
}

export function TaskForm({
  kind,
  editing = false,
  value,
  onChange,
  onSubmit,
  onCancel,
  disabled,
  locked = false,
  testId = 'task-form',
}: TaskFormProps) {
  const { t } = useTranslator();
  const timeId = useId();
  const blank = value.title.trim() === '';

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (blank || disabled) return;
    onSubmit(value);
  };

  return (
    <form className={`task-form task-form-${kind}`} data-testid={testId} onSubmit={submit}>
      <input
        className="text-field task-form-title"
        aria-label={t(kind === 'task' ? 'Task title' : 'Subtask title')}
        placeholder={t(kind === 'task' ? 'What needs to be done?' : 'A small step toward the task')}
        maxLength={TASK_TITLE_MAX}
        required
        disabled={locked}
        value={value.title}
        data-testid="task-form-title"
        onChange={(event) => onChange({ ...value, title: event.target.value })}
      />
      {kind === 'task' && (
        <div className="task-form-time">
          <label htmlFor={timeId}>{t('Time (optional)')}</label>
          <input
            id={timeId}
            type="time"
            className="text-field"
            disabled={locked}
            value={value.time}
            data-testid="task-form-time"
            onChange={(event) => onChange({ ...value, time: event.target.value })}
          />
          {value.time !== '' && (
            <button
              type="button"
              className="icon-button"
              aria-label={t('Remove time')}
              title={t('Remove time')}
              data-testid="task-form-remove-time"
              onClick={() => onChange({ ...value, time: '' })}
            >
              <X size={15} aria-hidden="true" />
            </button>
          )}
        </div>
      )}
      <div className="task-form-buttons">
        {onCancel && (
          <button
            type="button"
            className="secondary-button"
            data-testid="task-form-cancel"
            onClick={onCancel}
          >
            {t('Cancel')}
          </button>
        )}
        <button
          type="submit"
          className="primary-button"
          disabled={disabled || blank}
          data-testid="task-form-submit"
        >
          {t(editing ? 'Save changes' : kind === 'subtask' ? 'Add subtask' : 'Add task')}
        </button>
      </div>
    </form>
  );
}
