// The builder view in browser mode, where there is no host to relay AI requests: the saved
// conversation shown as the person said it, a request refused with the desktop-transport message
// and still saved, the composer's keys, an answer added to the journal, dictation with Chromium's fake
// microphone, and "Clear chat" behind its confirmation.
import type { Browser, BrowserContext, Locator } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { indentedJson } from '../../ui/model/persistence/jsonText';
import type { ChatMessage } from '../../ui/model/records';
import { serializeThought } from '../../ui/model/thoughtFile';
import { launchBrowser, newAppContext, saveScreenshot } from './harness';
import { ShellPage } from './shellPage';

const DESKTOP_ONLY =
  'AI Builder uses the secure desktop transport. Run the desktop app and configure ai-config.json. Thoughts and Graph work offline.';

const SAVED: ChatMessage[] = [
  { role: 'user', content: 'Make the sidebar narrower.' },
  {
    role: 'assistant',
    content: null,
    tool_calls: [
      { id: 'call_1', type: 'function', function: { name: 'get_workspace_state', arguments: '{}' } },
    ],
  },
  { role: 'tool', tool_call_id: 'call_1', content: '{"layout":{}}' },
  {
    role: 'assistant',
    content: '',
    tool_calls: [
      { id: 'call_2', type: 'function', function: { name: 'set_sidebar_width', arguments: '{"width":220}' } },
    ],
  },
  { role: 'tool', tool_call_id: 'call_2', content: '{"ok":true}' },
  { role: 'assistant', content: 'Done: the sidebar is **220** pixels wide.' },
];

const NOTE = {
  id: '0f8fad5b-d9cb-469f-a165-70867728950e',
  title: 'Groceries',
  createdAt: '2025-01-01T00:00:00.000Z',
  updatedAt: '2025-01-01T00:00:00.000Z',
  parentId: null,
  tags: [],
  links: [],
  blocks: [
    {
      id: '7c9e6679-7425-40de-944b-e07fc1f90ae7',
      content: 'Milk, bread, maybe eggs.',
      createdAt: '2025-01-01T00:00:00.000Z',
      updatedAt: '2025-01-01T00:00:00.000Z',
    },
  ],
};

describe('the builder view in browser mode', () => {
  let browser: Browser;
  let context: BrowserContext;
  let shell: ShellPage;

  const cards = () =>
    shell.page.locator('[data-testid^="builder-message-"]').evaluateAll((found) =>
      found.map((card) => ({
        role: card.getAttribute('data-testid')?.replace('builder-message-', ''),
        text: card.querySelector('.block-markdown')?.textContent?.trim(),
      })),
    );
  const savedConversation = async () =>
    JSON.parse((await shell.workspaceFiles())['.kavilo/builder.json'] ?? 'null') as ChatMessage[];
  const field = (): Locator => shell.byId('builder-field');

  beforeAll(async () => {
    browser = await launchBrowser(['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream']);
    context = await newAppContext(browser);
    shell = await ShellPage.open(context);
    await shell.writeWorkspaceFile('.kavilo/builder.json', indentedJson(SAVED));
    await shell.writeWorkspaceFile(`thoughts/${NOTE.id}.md`, serializeThought(NOTE));
    await shell.reload();
    await shell.tab('builder').click();
    await shell.byId('view-builder').waitFor();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('shows only the person’s words and the final answers of a saved conversation', async () => {
    expect(await cards()).toEqual([
      { role: 'user', text: 'Make the sidebar narrower.' },
      { role: 'assistant', text: 'Done: the sidebar is 220 pixels wide.' },
    ]);
    expect(await shell.byId('builder-suggestions').count()).toBe(0);
  });

  it('adds an answer to today’s journal page as it was written', async () => {
    await shell.byId('add-to-journal').click();
    const journalPages = async () =>
      Object.entries(await shell.workspaceFiles())
        .filter(([path]) => path.startsWith('journal/'))
        .map(([, text]) => text);
    await expect.poll(journalPages).toEqual(['Done: the sidebar is **220** pixels wide.']);
    expect(await shell.byId('add-to-journal').getAttribute('aria-label')).toBe('Added to today’s journal');
    expect(await shell.byId('error-toast').count()).toBe(0);
  });

  it('does not send on Enter while an input method composes, and breaks the line on Shift+Enter', async () => {
    await field().fill('Make it');
    await field().dispatchEvent('keydown', { key: 'Enter', code: 'Enter', isComposing: true, bubbles: true });
    await field().press('Shift+Enter');
    await field().pressSequentially('calm');
    expect(await field().inputValue()).toBe('Make it\ncalm');
    expect(await cards()).toHaveLength(2);
  });

  it('refuses a request outside the desktop app, says why, and still saves what was asked', async () => {
    await field().press('Enter');
    await expect.poll(() => shell.byId('builder-error').textContent()).toBe(DESKTOP_ONLY);
    expect(await field().inputValue()).toBe('');
    await expect.poll(async () => (await savedConversation()).length).toBe(SAVED.length + 1);
    expect((await savedConversation()).at(-1)).toEqual({ role: 'user', content: 'Make it\ncalm' });
    expect(await shell.byId('builder-thinking').count()).toBe(0);
    await saveScreenshot(shell.page, 'builder-browser-refused');
  });

  it('records with the microphone and keeps the recording when transcription is unavailable', async () => {
    await shell.byId('dictation-main').click();
    await expect.poll(() => shell.byId('dictation-status').textContent()).toBe('Recording · up to 3 minutes');
    await shell.page.waitForTimeout(1_200);
    await shell.byId('dictation-main').click();
    await expect
      .poll(() => shell.byId('dictation-error').textContent())
      .toBe('Link your Kavilo account in Settings to use AI.');
    expect(await shell.byId('dictation-main').textContent()).toBe('Retry recognition');
    // A held recording leaves dictation idle, so a typed request can still be sent.
    await field().fill('x');
    expect(await shell.byId('builder-send').isEnabled()).toBe(true);
    await field().fill('');

    await shell.byId('dictation-cancel').click();
    expect(await shell.byId('dictation-main').textContent()).toBe('Dictate a command');
    expect(await shell.byId('dictation-error').count()).toBe(0);
  });

  it('keeps summaries of thought blocks disabled with a hint outside the desktop app', async () => {
    await shell.tab('thoughts').click();
    const button = shell.page.getByTestId('block-card').first().getByTestId('summarize-to-journal');
    expect(await button.getAttribute('aria-disabled')).toBe('true');
    expect(await button.getAttribute('title')).toBe('Summaries use AI, which works in the desktop app.');
    await shell.tab('builder').click();
  });

  it('shows the refusal in Russian in a Russian workspace', async () => {
    await shell.openSettings();
    await shell.byId('language-select').selectOption('ru');
    await shell.closeSettings();
    await field().fill('Сделайте тему тёмной.');
    await shell.byId('builder-send').click();
    await expect
      .poll(() => shell.byId('builder-error').textContent())
      .toBe(
        'ИИ-конструктор доступен в приложении для компьютера. Запустите его и настройте ai-config.json. Мысли и граф работают без подключения к ИИ.',
      );
    expect(await shell.byId('dictation-main').textContent()).toBe('Надиктовать команду');
  });

  it('clears the chat only after the confirmation', async () => {
    await shell.byId('builder-clear').click();
    await shell.byId('prompt-cancel').click();
    expect(await cards()).not.toHaveLength(0);

    await shell.byId('builder-clear').click();
    expect(await shell.byId('prompt-dialog').locator('h2').textContent()).toBe(
      'Очистить диалог с ИИ-конструктором?',
    );
    await shell.byId('prompt-submit').click();
    await shell.byId('builder-suggestions').waitFor();
    expect(await cards()).toEqual([]);
    expect(await savedConversation()).toEqual([]);
    expect(await shell.byId('builder-clear').isDisabled()).toBe(true);
    expect(shell.errors).toEqual([]);
  });
});
