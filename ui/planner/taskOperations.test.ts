import { describe, expect, it } from 'vitest';
import { id } from './testSupport';
import {
  dayProgress,
  newSubtask,
  newTask,
  setTaskCompleted,
  sortTasksByTime,
  withSubtasks,
} from './taskOperations';
import type { Subtask, Task } from './taskRecords';

function task(n: number, fields: Partial<Task> = {}): Task {
  return { id: id(n), title: `Task ${n}`, time: null, completed: false, subtasks: [], ...fields };
}

const subtask = (n: number, completed = false): Subtask => ({
  id: id(100 + n),
  title: `Step ${n}`,
  completed,
});

describe('sortTasksByTime', () => {
  it('puts timed tasks first in time order and keeps the file order otherwise', () => {
    const tasks = [
      task(1, { time: '09:30' }),
      task(2),
      task(3, { time: '08:00' }),
      task(4, { time: '09:30' }),
      task(5),
      task(6, { time: '23:59' }),
    ];
    expect(sortTasksByTime(tasks).map((t) => t.id)).toEqual([3, 1, 4, 6, 2, 5].map(id));
    // Display order only: the list itself is left as it was.
    expect(tasks.map((t) => t.id)).toEqual([1, 2, 3, 4, 5, 6].map(id));
  });
});

describe('completion consistency', () => {
  const three = task(1, { subtasks: [subtask(1), subtask(2), subtask(3)] });
  const done = setTaskCompleted(three, true);

  it.each<[string, Task, boolean, boolean[]]>([
    ['checking a task with three open subtasks completes all four', done, true, [true, true, true]],
    [
      'unchecking one subtask afterwards opens the task again',
      withSubtasks(done, [subtask(1, false), subtask(2, true), subtask(3, true)]),
      false,
      [false, true, true],
    ],
    [
      'an open subtask added to a completed task opens it',
      withSubtasks(task(2, { completed: true }), [subtask(4)]),
      false,
      [false],
    ],
    [
      'deleting the last subtask keeps a completed task completed',
      withSubtasks(withSubtasks(task(3), [subtask(5, true)]), []),
      true,
      [],
    ],
    [
      'deleting the last subtask keeps an open task open',
      withSubtasks(withSubtasks(task(3), [subtask(5, false)]), []),
      false,
      [],
    ],
    [
      'checking the last open subtask completes the task',
      withSubtasks(
        three,
        three.subtasks.map((s) => ({ ...s, completed: true })),
      ),
      true,
      [true, true, true],
    ],
  ])('%s', (_, result, completed, subtasks) => {
    expect(result.completed).toBe(completed);
    expect(result.subtasks.map((s) => s.completed)).toEqual(subtasks);
  });

  it('leaves the task it was given unchanged', () => {
    expect(three.completed).toBe(false);
    expect(three.subtasks.every((s) => !s.completed)).toBe(true);
  });
});

describe('newTask', () => {
  it('trims the title, keeps the time, starts open with a fresh id', () => {
    const made = newTask('  Call Ann  ', '09:05');
    expect(made).toMatchObject({ title: 'Call Ann', time: '09:05', completed: false, subtasks: [] });
    expect(made.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(newTask('x', null).id).not.toBe(made.id);
  });

  it.each([
    ['a title of blanks', '   ', null],
    ['a time past midnight', 'Late', '24:00'],
    ['a time without its leading zero', 'Early', '9:30'],
  ])('refuses %s', (_, title, time) => {
    expect(() => newTask(title, time)).toThrow();
  });

  it('refuses a blank subtask', () => {
    expect(() => newSubtask(' ')).toThrow();
  });
});

describe('dayProgress', () => {
  it('counts tasks, not subtasks', () => {
    expect(
      dayProgress([
        task(1, { completed: true, subtasks: [subtask(1, true)] }),
        task(2, { subtasks: [subtask(2, true), subtask(3)] }),
      ]),
    ).toEqual({
      done: 1,
      total: 2,
    });
    expect(dayProgress([])).toEqual({ done: 0, total: 0 });
  });
});
