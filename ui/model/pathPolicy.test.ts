import { describe, expect, it } from 'vitest';
import { isAllowedWorkspacePath, splitWorkspacePath } from './pathPolicy';

describe('isAllowedWorkspacePath', () => {
  it.each([
    'thoughts/a.md',
    'thoughts/Reading list.md',
    'thoughts/..md',
    'journal/2024-13-45.md',
    'tasks/2025-03-01.json',
    '.kavilo/workspace.json',
    '.kavilo/layout.json',
    '.kavilo/settings.json',
    '.kavilo/builder.json',
  ])('allows %s', (path) => expect(isAllowedWorkspacePath(path)).toBe(true));

  it.each([
    'thoughts/.md',
    'thoughts/a.MD',
    'thoughts/a/b.md',
    'thoughts/a\\b.md',
    'thoughts/C:a.md',
    '/thoughts/a.md',
    'thoughts/a.md\n',
    'journal/2024-1-01.md',
    'journal/2024-01-01.json',
    'journal/٢٠٢٤-01-01.md',
    'tasks/2025-03-01.md',
    '.kavilo/ai-config.json',
    '.kavilo/ai-access.json',
    '.kavilo/backups/1/thoughts/a.md',
    'Voriruza/a.md',
  ])('refuses %j', (path) => expect(isAllowedWorkspacePath(path)).toBe(false));
});

describe('splitWorkspacePath', () => {
  it.each(['../a.md', 'thoughts/..', 'a/b/c', 'thoughts/', '/a', 'x:/a', 'a\\b/c'])('refuses %j', (path) =>
    expect(splitWorkspacePath(path)).toBeUndefined(),
  );

  it('splits a two-piece path', () => {
    expect(splitWorkspacePath('journal/2025-01-01.md')).toEqual({ folder: 'journal', name: '2025-01-01.md' });
  });
});
