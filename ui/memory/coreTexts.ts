// The Core panel's texts. The panel carries its English–Russian pairs itself instead of going
// through the shared dictionary; its failures are the client's sentences, matched word for word.
import type { Language } from '../shell/i18n';
import {
  CORE_COPY_CHANGED,
  CORE_COPY_GONE,
  CORE_DENIED,
  CORE_EXPIRED,
  CORE_PENDING_FIRST,
  CORE_REJECTED,
  CORE_UNAVAILABLE,
} from './coreClient';

export const coreTexts = {
  memoryPilot: ['Memory pilot', 'Пилот памяти'],
  intro: [
    'Only a note you select and send is copied to Core. Tallivo, journal, tasks and AI history are not connected.',
    'В Core отправляется только выбранная вами заметка после нажатия кнопки. Tallivo, дневник, задачи и история ИИ не подключены.',
  ],
  connectedLine: ['Connected · private Voriruza collection', 'Подключено · отдельная коллекция Voriruza'],
  noteToRemember: ['Note to remember', 'Заметка для памяти'],
  selectNote: ['Select a note', 'Выберите заметку'],
  remember: ['Remember / update snapshot', 'Запомнить / обновить копию'],
  snapshotSaved: ['Snapshot saved in Core.', 'Снимок сохранён в Core.'],
  snapshotNote: [
    'Snapshots stay in Core after closing Voriruza. Updates are manual. Deleting the original does not delete its copy. After reconnecting, sending creates a new copy.',
    'Снимки остаются в Core после закрытия Voriruza. Обновление ручное. Удаление оригинала не удаляет копию. После переподключения отправка создаёт новую копию.',
  ],
  retryPending: ['Retry pending request', 'Повторить незавершённый запрос'],
  requestCompleted: ['Request completed.', 'Запрос выполнен.'],
  searchLabel: ['Search Core memory', 'Поиск в памяти Core'],
  find: ['Find in memory', 'Найти в памяти'],
  noMatches: ['No matches.', 'Совпадений нет.'],
  contextRetrieved: ['Context retrieved without AI.', 'Контекст получен без ИИ.'],
  readCopy: ['Read copy', 'Прочитать копию'],
  deleteFromCore: ['Delete from Core', 'Удалить из Core'],
  deleteQuestion: [
    'Delete only this Core copy? The original note stays in Voriruza.',
    'Удалить только эту копию из Core? Исходная заметка останется в Voriruza.',
  ],
  confirmDeletion: ['Confirm deletion', 'Подтвердить удаление'],
  copyDeleted: ['Copy deleted.', 'Копия удалена.'],
  cancel: ['Cancel', 'Отмена'],
  moreCopies: ['More copies', 'Ещё копии'],
  refresh: ['Refresh memory', 'Обновить список'],
  disconnect: ['Disconnect Core', 'Отключить Core'],
  disconnected: ['Disconnected. Core copies retained.', 'Отключено. Копии сохранены в Core.'],
  contentLabel: ['Core memory content', 'Содержимое памяти Core'],
  pairingCode: ['One-time pairing code', 'Одноразовый код подключения'],
  connect: ['Connect Core', 'Подключить Core'],
  connected: ['Connected. No notes were sent.', 'Подключено. Заметки ещё не отправлялись.'],
  pairingNote: [
    'Run Core setup/pair to get a 10-minute code. A server installation needs the local SSH tunnel.',
    'Код на 10 минут создаётся командой setup/pair Core. Для сервера нужен локальный SSH-туннель.',
  ],
  working: ['Working…', 'Выполняется…'],
} as const satisfies Record<string, readonly [string, string]>;

export type CoreTextKey = keyof typeof coreTexts;

export function coreText(key: CoreTextKey, language: Language): string {
  const [english, russian] = coreTexts[key];
  return language === 'ru' ? russian : english;
}

export const CORE_REQUEST_FAILED = 'Core request failed.';
export const CORE_REQUEST_FAILED_RU = 'Не удалось выполнить запрос к Core.';

const failureTranslations: ReadonlyMap<string, string> = new Map([
  [CORE_UNAVAILABLE, 'Core недоступен. Проверьте службу или SSH-туннель. Локальные заметки сохранены.'],
  [CORE_EXPIRED, 'Подключение истекло. Создайте новый одноразовый код.'],
  [CORE_COPY_CHANGED, 'Копия уже изменена. Переподключитесь, чтобы создать новый снимок.'],
  [CORE_DENIED, 'Core отказал в доступе. Проверьте разрешения подключения.'],
  [CORE_COPY_GONE, 'Эта копия удалена или недоступна.'],
  [CORE_REJECTED, 'Core отклонил запрос. Проверьте код подключения и размер заметки.'],
  [CORE_PENDING_FIRST, 'Сначала повторите незавершённый запрос.'],
]);

/** The sentence a failure carries; empty when it carries none (an answer of the wrong shape). */
export function failureMessage(reason: unknown): string {
  return reason instanceof Error ? reason.message : '';
}

/** What the panel shows for a failure: its own sentence in English, a known translation in Russian. */
export function coreFailureText(message: string, language: Language): string {
  if (language === 'ru') return failureTranslations.get(message) ?? CORE_REQUEST_FAILED_RU;
  return message === '' ? CORE_REQUEST_FAILED : message;
}
