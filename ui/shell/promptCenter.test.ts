import { describe, expect, it } from 'vitest';
import { createPromptCenter } from './promptCenter';

describe('createPromptCenter', () => {
  it.each([
    ['a confirmation answers "yes"', undefined, 'ignored', 'yes'],
    ['a text prompt answers the trimmed text', 'Old', '  New title  ', 'New title'],
  ])('%s', async (_, initial, typed, expected) => {
    const center = createPromptCenter();
    const answer = center.prompt('Rename Thought', initial);
    const request = center.current();
    expect(request).toMatchObject({ title: 'Rename Thought', initial, danger: false });
    center.submit(request!.id, typed);
    await expect(answer).resolves.toBe(expected);
    expect(center.current()).toBeNull();
  });

  it('answers nothing on cancel', async () => {
    const center = createPromptCenter();
    const answer = center.prompt('Delete “A”?', undefined, true, 'This action cannot be undone.');
    expect(center.current()).toMatchObject({ danger: true, description: 'This action cannot be undone.' });
    center.cancel(center.current()!.id);
    await expect(answer).resolves.toBeUndefined();
  });

  it('keeps a text prompt open with the problem its check finds, until the text passes', async () => {
    const center = createPromptCenter();
    const taken = new Set(['plans']);
    const answer = center.prompt('Rename Thought', 'Draft', false, undefined, (text) =>
      taken.has(text.toLowerCase()) ? 'A Thought with that title already exists' : undefined,
    );
    const { id } = center.current()!;
    center.submit(id, ' Plans ');
    expect(center.current()).toMatchObject({ id, problem: 'A Thought with that title already exists' });
    center.submit(id, 'Plans 2');
    await expect(answer).resolves.toBe('Plans 2');
    expect(center.current()).toBeNull();
  });

  it('replaces the current request; the replaced caller never hears back', async () => {
    const center = createPromptCenter();
    let firstSettled = false;
    void center.prompt('First').then(() => (firstSettled = true));
    const firstId = center.current()!.id;
    const second = center.prompt('Second', 'x');
    center.submit(firstId);
    expect(center.current()?.title).toBe('Second');
    center.submit(center.current()!.id, 'answer');
    await expect(second).resolves.toBe('answer');
    expect(firstSettled).toBe(false);
  });
});
