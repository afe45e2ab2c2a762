// The account section's texts, each an English–Russian pair carried by the section itself.
import type { Language } from '../shell/i18n';

export const accountTexts = {
  heading: ['Kavilo account', 'Аккаунт Kavilo'],
  caption: ['Shared AI', 'Общий ИИ'],
  cannotConnect: [
    'Cannot connect to your account. Check your connection and try again.',
    'Не удалось связаться с аккаунтом. Проверьте соединение и повторите.',
  ],
  aiCallsToday: ['AI calls today', 'Обращения к ИИ сегодня'],
  resetNote: ['Daily counters reset at 03:00 Moscow time.', 'Счётчик обновляется в 03:00 по Москве.'],
  openAccount: ['Open account', 'Открыть личный кабинет'],
  refreshAccess: ['Refresh access', 'Обновить доступ'],
  unlink: ['Unlink account', 'Отвязать аккаунт'],
  createAccount: [
    'Create an account on the website, then link this app. You confirm the link in your browser.',
    'Создайте учётную запись на сайте, затем привяжите приложение. Привязка подтверждается в браузере.',
  ],
  link: ['Link account', 'Привязать аккаунт'],
  confirmCode: ['Confirm this code on the website:', 'Подтвердите этот код на сайте:'],
  autoConnect: [
    'The app will connect automatically after confirmation.',
    'После подтверждения приложение подключится автоматически.',
  ],
  openConfirmation: ['Open confirmation', 'Открыть подтверждение'],
  cancel: ['Cancel', 'Отмена'],
  linkFailed: [
    'Could not open the confirmation page. Try again.',
    'Не удалось открыть подтверждение на сайте. Повторите попытку.',
  ],
  expired: [
    'Confirmation expired. Try linking again.',
    'Время подтверждения истекло. Начните привязку ещё раз.',
  ],
  waiting: ['Waiting for connection. We will retry.', 'Ждём соединения. Попробуем снова.'],
  unlinkFailed: [
    'Could not unlink the account. Check your connection.',
    'Не удалось отвязать аккаунт. Проверьте соединение.',
  ],
  connecting: ['Connecting…', 'Подключение…'],
  invalidUrl: ['Invalid account URL', 'Некорректный адрес страницы аккаунта'],
  dataNotice: [
    'AI requests and the excerpts they need are sent through the Kavilo service to its cloud AI provider. Your full local workspace is never uploaded.',
    'Запросы к ИИ и нужные для них фрагменты передаются через сервис Kavilo облачному провайдеру ИИ. Локальное пространство целиком никогда не загружается.',
  ],
  desktopOnly: [
    'Shared AI and the Kavilo account work in the desktop app. Install Kavilo Voriruza to link your account; your thoughts keep working here offline.',
    'Общий ИИ и аккаунт Kavilo работают в приложении для компьютера. Установите Kavilo Voriruza, чтобы привязать аккаунт; мысли работают здесь и без подключения.',
  ],
} as const satisfies Record<string, readonly [string, string]>;

export type AccountTextKey = keyof typeof accountTexts;

export function accountText(key: AccountTextKey, language: Language): string {
  const [english, russian] = accountTexts[key];
  return language === 'ru' ? russian : english;
}
