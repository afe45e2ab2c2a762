// One task of the chosen day: its check box, title and time, its subtasks, and the forms that
// edit them. Each change goes through a named task command on the chosen day. At most one edit
// form is open per card, for the task or for one of its subtasks.
import { ChevronDown, ChevronRight, Pencil, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslator } from '../shell/useTranslator';
import type { DateKey } from './dates';
import { taskCommands } from './plannerStores';
import { subtaskProgress } from './taskOperations';
import type { Subtask, Task } from './taskRecords';
import { EMPTY_TASK_DRAFT, type TaskDraft } from './taskStore';
import { TaskForm } from './TaskForm';

interface CardProps {
  day: DateKey;
  task: Task;
  /** The view's controls are disabled: nothing on the card may change the tasks. */
  disabled: boolean;
}

/** The one edit form of a card: the task's own (id = the task's) or one subtask's. */
interface OpenEdit {
  id: string;
  value: TaskDraft;
}

function SubtaskRow({
  subtask,
  disabled,
  onToggle,
  onEdit,
  onDelete,
}: {
  subtask: Subtask;
  disabled: boolean;
  onToggle(completed: boolean): void;
  onEdit(): void;
  onDelete(): void;
}) {
  const { t } = useTranslator();
  const name = { name: subtask.title };
  return (
    <div className="subtask-row">
      <input
        type="checkbox"
        className="task-check"
        aria-label={t('Complete subtask: {name}', name)}
        checked={subtask.completed}
        disabled={disabled}
        data-testid="subtask-check"
        onChange={(event) => onToggle(event.target.checked)}
      />
      <span className={`subtask-title${subtask.completed ? ' done' : ''}`} data-testid="subtask-title">
        {subtask.title}
      </span>
      <span className="task-actions">
        <button
          type="button"
          className="icon-button"
          aria-label={t('Edit subtask: {name}', name)}
          title={t('Edit subtask: {name}', name)}
          disabled={disabled}
          onClick={onEdit}
        >
          <Pencil size={14} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="icon-button"
          aria-label={t('Delete subtask: {name}', name)}
          title={t('Delete subtask: {name}', name)}
          disabled={disabled}
          onClick={onDelete}
        >
          <Trash2 size={14} aria-hidden="true" />
        </button>
      </span>
    </div>
  );
}

export function TaskCard({ day, task, disabled }: CardProps) {
  const { t } = useTranslator();
  const [expanded, setExpanded] = useState(false);
  const [edit, setEdit] = useState<OpenEdit | null>(null);
  const [adding, setAdding] = useState<TaskDraft | null>(null);
  const name = { name: task.title };
  const progress = subtaskProgress(task);
  const hasSubtasks = progress.total > 0;
  const areaShown = adding !== null || (expanded && hasSubtasks);

  const saveEdit = async (value: TaskDraft) => {
    const saved =
      edit?.id === task.id
        ? await taskCommands.editTask(day, task.id, value.title, value.time)
        : await taskCommands.editSubtask(day, task.id, edit?.id ?? '', value.title);
    if (saved) setEdit(null);
  };

  const addSubtask = async (value: TaskDraft) => {
    if (await taskCommands.addSubtask(day, task.id, value.title)) setAdding(EMPTY_TASK_DRAFT);
  };

  const editForm = (id: string, kind: 'task' | 'subtask') =>
    edit?.id === id && (
      <TaskForm
        kind={kind}
        editing
        value={edit.value}
        onChange={(value) => setEdit({ id, value })}
        onSubmit={(value) => void saveEdit(value)}
        onCancel={() => setEdit(null)}
        disabled={disabled}
        testId={`${kind}-edit-form`}
      />
    );

  return (
    <li
      className={`task-card${task.completed ? ' completed' : ''}`}
      data-testid="task-card"
      data-task-id={task.id}
    >
      <div className="task-row">
        <input
          type="checkbox"
          className="task-check"
          aria-label={t('Complete task: {name}', name)}
          title={hasSubtasks ? t('This checkbox also updates all subtasks.') : undefined}
          checked={task.completed}
          disabled={disabled}
          data-testid="task-check"
          onChange={(event) => void taskCommands.setCompleted(day, task.id, event.target.checked)}
        />
        <div className="task-main">
          <span className={`task-title${task.completed ? ' done' : ''}`} data-testid="task-title">
            {task.title}
          </span>
          <span className="task-meta">
            <span className="task-time" data-testid="task-time">
              {task.time ?? t('No time')}
            </span>
            {hasSubtasks && (
              <button
                type="button"
                className="task-subtask-toggle"
                aria-expanded={areaShown}
                aria-label={t(areaShown ? 'Collapse subtasks: {name}' : 'Expand subtasks: {name}', name)}
                data-testid="task-subtask-toggle"
                onClick={() => {
                  setExpanded(!areaShown);
                  if (areaShown) setAdding(null);
                }}
              >
                {areaShown ? (
                  <ChevronDown size={14} aria-hidden="true" />
                ) : (
                  <ChevronRight size={14} aria-hidden="true" />
                )}
                {t('{done}/{total} subtasks', { done: progress.done, total: progress.total })}
              </button>
            )}
          </span>
        </div>
        <span className="task-actions">
          <button
            type="button"
            className="icon-button"
            aria-label={t('Add subtask to {name}', name)}
            title={t('Add subtask')}
            disabled={disabled}
            data-testid="task-add-subtask"
            onClick={() => {
              setExpanded(true);
              setAdding((current) => current ?? EMPTY_TASK_DRAFT);
            }}
          >
            <Plus size={15} aria-hidden="true" />
          </button>
          <button
            type="button"
            className="icon-button"
            aria-label={t('Edit task: {name}', name)}
            title={t('Edit task')}
            disabled={disabled}
            data-testid="task-edit"
            onClick={() => setEdit({ id: task.id, value: { title: task.title, time: task.time ?? '' } })}
          >
            <Pencil size={15} aria-hidden="true" />
          </button>
          <button
            type="button"
            className="icon-button"
            aria-label={t('Delete task: {name}', name)}
            title={t('Delete task')}
            disabled={disabled}
            data-testid="task-delete"
            onClick={() => void taskCommands.deleteTask(day, task.id)}
          >
            <Trash2 size={15} aria-hidden="true" />
          </button>
        </span>
      </div>
      {editForm(task.id, 'task')}
      {areaShown && (
        <div className="subtask-area" data-testid="subtask-area">
          {hasSubtasks && (
            <ul className="subtask-list">
              {task.subtasks.map((subtask) => (
                <li key={subtask.id} data-testid="subtask" data-subtask-id={subtask.id}>
                  <SubtaskRow
                    subtask={subtask}
                    disabled={disabled}
                    onToggle={(completed) =>
                      void taskCommands.setSubtaskCompleted(day, task.id, subtask.id, completed)
                    }
                    onEdit={() => setEdit({ id: subtask.id, value: { title: subtask.title, time: '' } })}
                    onDelete={() => void taskCommands.deleteSubtask(day, task.id, subtask.id)}
                  />
                  {editForm(subtask.id, 'subtask')}
                </li>
              ))}
            </ul>
          )}
          {adding !== null ? (
            <TaskForm
              kind="subtask"
              value={adding}
              onChange={setAdding}
              onSubmit={(value) => void addSubtask(value)}
              onCancel={() => setAdding(null)}
              disabled={disabled}
              testId="subtask-form"
            />
          ) : (
            <button
              type="button"
              className="secondary-button task-add-subtask-below"
              disabled={disabled}
              data-testid="subtask-open-form"
              onClick={() => setAdding(EMPTY_TASK_DRAFT)}
            >
              <Plus size={15} aria-hidden="true" />
              {t('Add subtask')}
            </button>
          )}
        </div>
      )}
    </li>
  );
}
