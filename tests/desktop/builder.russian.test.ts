// The builder in a Russian workspace: texts, preview lines and failures in Russian, the system
// message asking for Russian answers, and "Clear chat" behind its confirmation.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { indentedJson } from '../../ui/model/persistence/jsonText';
import { defaultWorkspaceSettings } from '../../ui/model/records';
import type { ChatMessage } from '../../ui/model/records';
import { AiStandIn, textAnswer, toolCallsAnswer } from '../support/aiStandIn';
import { BuilderPage } from './builderPage';
import { DesktopApp } from './webdriver';

describe('the AI builder in Russian', () => {
  let standIn: AiStandIn;
  let workspace: string;
  let app: DesktopApp;
  let builder: BuilderPage;

  const layoutOnDisk = () => JSON.parse(readFileSync(join(workspace, '.kavilo', 'layout.json'), 'utf8'));

  beforeAll(async () => {
    standIn = await AiStandIn.start();
    workspace = mkdtempSync(join(tmpdir(), 'kavilo-desktop-builder-ru-'));
    mkdirSync(join(workspace, '.kavilo'), { recursive: true });
    const { builderMessages: _conversation, ...settings } = { ...defaultWorkspaceSettings(), language: 'ru' };
    writeFileSync(join(workspace, '.kavilo', 'layout.json'), indentedJson(settings));
    app = await DesktopApp.start({
      workspace,
      env: {
        KAVILO_AI_BASE_URL: standIn.origin,
        KAVILO_AI_MODEL: 'stand-in-model',
        KAVILO_SERVICE_URL: standIn.origin,
      },
    });
    builder = new BuilderPage(app);
    await builder.waitForApp();
    await builder.open();
  });

  afterAll(async () => {
    await app?.stop();
    await standIn?.stop();
    rmSync(workspace, { recursive: true, force: true });
  });

  it('sends a suggestion in Russian, previews in Russian and applies on approval', async () => {
    expect(await builder.heading()).toBe('Освободите место для своих мыслей.');
    standIn.answerChat(
      toolCallsAnswer(['set_sidebar_width', { width: 220 }], ['set_density', { mode: 'compact' }]),
      textAnswer('Готово: боковая панель стала **уже**, интерфейс — компактнее.'),
    );
    await app.click('.builder-suggestion');

    expect(await builder.waitForPreview()).toEqual({
      heading: 'Небольшое изменение пространства',
      rows: ['Ширина левой панели: 280 → 220', 'Плотность: просторная → компактная'],
      apply: 'Применить изменения',
      destructive: false,
    });
    await builder.screenshot('builder-russian');

    const [request] = await standIn.waitForChats(1);
    const sent = request!.messages as ChatMessage[];
    expect(sent[0]!.content).toMatch(
      /\nThe interface language is Russian\. Reply in Russian unless the user requests another language\.$/,
    );
    expect(sent[1]).toEqual({ role: 'user', content: 'Сделайте боковую панель уже.' });

    await builder.apply();
    const cards = await builder.waitForCards(2);
    expect(cards[1]!.text).toBe('Готово: боковая панель стала уже, интерфейс — компактнее.');
    expect(await app.text('[data-testid="builder-message-user"] .eyebrow')).toBe('ВЫ');
    expect(await app.text('[data-testid="builder-message-assistant"] .eyebrow')).toBe('КОНСТРУКТОР KAVILO');
    await builder.until<boolean>(
      'return true;',
      () => layoutOnDisk().layout.appearance.density === 'compact',
    );
    expect(layoutOnDisk().layout.sidebar.width).toBe(220);
    expect(layoutOnDisk().history).toHaveLength(1);
  });

  it('refuses an answer of the wrong shape with the Russian message and changes nothing', async () => {
    const before = readFileSync(join(workspace, '.kavilo', 'layout.json'), 'utf8');
    standIn.answerChat({ body: { choices: [{ message: { tool_calls: [{ id: '', type: 'function' }] } }] } });
    await builder.ask('Сделайте тему тёмной.');
    expect(await builder.error()).toBe(
      'Провайдер вернул некорректный ответ. Повторите запрос или проверьте поддержку инструментов моделью.',
    );
    expect(readFileSync(join(workspace, '.kavilo', 'layout.json'), 'utf8')).toBe(before);
  });

  it('clears the chat after the confirmation, keeping layout and history', async () => {
    await builder.until<boolean>(
      `return !document.querySelector('[data-testid="builder-clear"]').disabled;`,
      Boolean,
    );
    await app.click('[data-testid="builder-clear"]');
    expect(await app.text('[data-testid="prompt-dialog"] h2')).toBe('Очистить диалог с ИИ-конструктором?');
    await app.click('[data-testid="prompt-submit"]');
    await builder.until<boolean>(
      `return document.querySelector('[data-testid="builder-suggestions"]') !== null;`,
      Boolean,
    );
    await builder.until<boolean>(
      'return true;',
      () => readFileSync(join(workspace, '.kavilo', 'builder.json'), 'utf8') === '[]',
    );
    expect(layoutOnDisk().history).toHaveLength(1);
    expect(await builder.cards()).toEqual([]);
  });
});
