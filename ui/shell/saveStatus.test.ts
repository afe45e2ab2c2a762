import { describe, expect, it } from 'vitest';
import { saveStatus, type SaveStatusInput } from './saveStatus';

const idle = { saving: false, error: null };
const failed = { saving: false, error: 'Invalid task date' };
const base: SaveStatusInput = { busy: false, error: null, view: 'thoughts', journal: idle, tasks: idle };

describe('saveStatus', () => {
  it.each<[string, Partial<SaveStatusInput>, string]>([
    ['nothing going on', {}, 'Saved locally'],
    ['the store saving, even with an error', { busy: true, error: 'x' }, 'Saving…'],
    ['the journal saving in another view', { journal: { saving: true, error: null } }, 'Saving…'],
    ['a store error', { error: 'Workspace is busy' }, 'Needs attention'],
    ['a tasks error in the tasks view', { view: 'tasks', tasks: failed }, 'Needs attention'],
    ['a tasks error elsewhere', { view: 'graph', tasks: failed }, 'Saved locally'],
    ['a journal error in the calendar', { view: 'calendar', journal: failed }, 'Needs attention'],
    ['a journal error in the tasks view', { view: 'tasks', journal: failed }, 'Saved locally'],
  ])('shows the right status for %s', (_, change, expected) => {
    expect(saveStatus({ ...base, ...change })).toBe(expected);
  });
});
