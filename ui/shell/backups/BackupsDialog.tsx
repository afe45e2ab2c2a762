// The Backups place: every save that replaced or deleted files, newest first, with the files each
// touched; one version beside the current text with the differences marked; restoring it; and
// deleting old backups, only when the person asks and confirms.
import { History, RotateCcw, Trash, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import {
  dateToStamp,
  daysBefore,
  filterBackups,
  olderThan,
  sizeParts,
  totalBytes,
  type Backup,
} from '../../model/backups/backups';
import { restoreVersion } from '../../model/backups/restore';
import { promptCenter } from '../promptCenter';
import { appPersistence, appStore, useAppStore } from '../store';
import { usePair, useTranslator } from '../useTranslator';
import { backupSource, closeBackups, useBackupsPlace } from './backupsPlace';
import { VersionCompare } from './VersionCompare';
import './backups.css';

interface Opened {
  stamp: string;
  path: string;
  text: string;
}

const ageChoices = [
  { days: 30, en: 'Older than 30 days', ru: 'Старше 30 дней' },
  { days: 90, en: 'Older than 90 days', ru: 'Старше 90 дней' },
  { days: 365, en: 'Older than a year', ru: 'Старше года' },
];

export function BackupsDialog() {
  const pair = usePair();
  const { locale } = useTranslator();
  const place = useBackupsPlace();
  const dialog = useRef<HTMLDialogElement>(null);
  const thoughts = useAppStore((state) => state.thoughts);
  const busy = useAppStore((state) => state.busy);
  const [backups, setBackups] = useState<Backup[] | null>(null);
  const [status, setStatus] = useState('');
  const [query, setQuery] = useState(place.filter);
  const [opened, setOpened] = useState<Opened | null>(null);
  const [reloads, setReloads] = useState(0);

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
    return () => element?.close();
  }, []);

  useEffect(() => {
    if (!backupSource) return;
    let current = true;
    backupSource.list().then(
      (list) => current && setBackups(list),
      (failure: unknown) =>
        current && setStatus(String(failure instanceof Error ? failure.message : failure)),
    );
    return () => {
      current = false;
    };
  }, [reloads]);

  // Titles of the thoughts by the file they live in now, for the filter and the rows.
  const titles = useMemo(() => {
    const byPath = new Map<string, string>();
    for (const thought of thoughts) {
      const path = appPersistence.paths.get(thought.id);
      if (path) byPath.set(path, thought.title);
    }
    return byPath;
  }, [thoughts]);

  const shown = useMemo(
    () => (backups ? filterBackups(backups, query, titles, locale) : []),
    [backups, query, titles, locale],
  );
  const formatSize = (bytes: number) => {
    const { value, unit } = sizeParts(bytes);
    const units = { B: pair('B', 'Б'), KB: pair('KB', 'КБ'), MB: pair('MB', 'МБ'), GB: pair('GB', 'ГБ') };
    return `${value} ${units[unit]}`;
  };
  const when = (date: Date) => date.toLocaleString(locale, { dateStyle: 'medium', timeStyle: 'medium' });

  const open = async (stamp: string, path: string) => {
    if (!backupSource) return;
    try {
      setOpened({ stamp, path, text: await backupSource.read(stamp, path) });
      setStatus('');
    } catch (failure) {
      setStatus(String(failure instanceof Error ? failure.message : failure));
    }
  };

  const restore = async () => {
    if (!opened) return;
    try {
      await restoreVersion(appStore, appPersistence, opened.path, opened.text);
      setStatus(
        pair(
          'Restored. The text it replaced is kept as a backup too.',
          'Восстановлено. Заменённый текст тоже сохранён в резервных копиях.',
        ),
      );
      setOpened(null);
      setReloads((n) => n + 1);
    } catch (failure) {
      appStore.getState().notify(failure);
    }
  };

  const deleteOlder = async (days: number, label: string) => {
    if (!backupSource || !backups) return;
    const before = daysBefore(days);
    const { count, bytes } = olderThan(backups, before);
    if (count === 0) {
      setStatus(pair('No backups are that old.', 'Таких старых резервных копий нет.'));
      return;
    }
    const answer = await promptCenter.prompt(
      pair(
        `Delete ${count} backups (${formatSize(bytes)})?`,
        `Удалить резервные копии: ${count} (${formatSize(bytes)})?`,
      ),
      undefined,
      true,
      pair(
        `${label}. Those earlier versions cannot be restored afterwards.`,
        `${label}. Эти прежние версии потом нельзя будет восстановить.`,
      ),
    );
    if (answer !== 'yes') return;
    try {
      const removed = await backupSource.deleteBefore(dateToStamp(before));
      setStatus(
        pair(
          `Deleted ${removed.folders} backups, ${formatSize(removed.bytes)}.`,
          `Удалено резервных копий: ${removed.folders}, ${formatSize(removed.bytes)}.`,
        ),
      );
      setReloads((n) => n + 1);
    } catch (failure) {
      appStore.getState().notify(failure);
    }
  };

  const current = opened ? (appPersistence.raw[opened.path] ?? null) : null;

  return (
    <dialog
      ref={dialog}
      className="backups-dialog"
      aria-labelledby="backups-title"
      data-testid="backups-dialog"
      onCancel={(event) => {
        event.preventDefault();
        if (opened) setOpened(null);
        else closeBackups();
      }}
    >
      <header className="settings-head">
        <div>
          <h2 id="backups-title">
            <History size={18} aria-hidden="true" /> {pair('Backups', 'Резервные копии')}
          </h2>
          <p className="muted" data-testid="backups-size">
            {backups
              ? pair(
                  `Every save that replaced or deleted a file keeps its earlier text. ${backups.length} saves, ${formatSize(totalBytes(backups))}.`,
                  `Каждое сохранение, которое заменило или удалило файл, хранит прежний текст. Сохранений: ${backups.length}, ${formatSize(totalBytes(backups))}.`,
                )
              : backupSource
                ? pair('Reading backups…', 'Читаем резервные копии…')
                : pair(
                    'Backups are kept by the desktop app. In the browser, export a backup in Settings.',
                    'Резервные копии ведёт настольное приложение. В браузере выгрузите копию в настройках.',
                  )}
          </p>
        </div>
        <button
          type="button"
          className="icon-button"
          title={pair('Close backups', 'Закрыть резервные копии')}
          aria-label={pair('Close backups', 'Закрыть резервные копии')}
          data-testid="close-backups"
          onClick={closeBackups}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </header>
      {status && (
        <p className="backups-status" role="status" data-testid="backups-status">
          {status}
        </p>
      )}
      {opened ? (
        <div className="backups-version" data-testid="backup-version">
          <div className="settings-actions">
            <button type="button" className="secondary-button" onClick={() => setOpened(null)}>
              {pair('Back to the list', 'Назад к списку')}
            </button>
            <button
              type="button"
              className="primary-button"
              disabled={busy || current === opened.text}
              data-testid="restore-version"
              onClick={() => void restore()}
            >
              <RotateCcw size={16} aria-hidden="true" />
              {pair('Restore this version', 'Восстановить эту версию')}
            </button>
          </div>
          <p className="muted">
            {opened.path} · {when(new Date(Number(BigInt(opened.stamp) / 1_000_000n)))}
          </p>
          <VersionCompare path={opened.path} earlier={opened.text} current={current} />
        </div>
      ) : (
        <div className="backups-body">
          <input
            className="text-field"
            type="search"
            value={query}
            aria-label={pair('Filter by thought title or path', 'Фильтр по названию мысли или пути')}
            placeholder={pair('Filter by thought title or path', 'Фильтр по названию мысли или пути')}
            data-testid="backups-filter"
            onChange={(event) => setQuery(event.target.value)}
          />
          <ol className="backups-list" data-testid="backups-list">
            {shown.map((backup) => (
              <li key={backup.stamp} className="backup-row" data-testid="backup-row">
                <time dateTime={backup.at.toISOString()}>{when(backup.at)}</time>
                <ul>
                  {backup.files.map((file) => (
                    <li key={file.path}>
                      <button
                        type="button"
                        className="link-button"
                        data-testid="backup-file"
                        onClick={() => void open(backup.stamp, file.path)}
                      >
                        {titles.get(file.path) ?? file.path}
                      </button>
                      <span className="muted">
                        {' '}
                        {file.path} · {formatSize(file.bytes)}
                        {appPersistence.raw[file.path] === undefined ? ` · ${pair('deleted', 'удалён')}` : ''}
                      </span>
                    </li>
                  ))}
                </ul>
              </li>
            ))}
          </ol>
          {backups && backups.length > 0 && (
            <div
              className="settings-actions"
              aria-label={pair('Delete backups older than…', 'Удалить копии старше…')}
            >
              <span className="muted">{pair('Delete backups older than…', 'Удалить копии старше…')}</span>
              {ageChoices.map((choice) => (
                <button
                  key={choice.days}
                  type="button"
                  className="secondary-button"
                  data-testid={`delete-backups-${choice.days}`}
                  onClick={() => void deleteOlder(choice.days, pair(choice.en, choice.ru))}
                >
                  <Trash size={15} aria-hidden="true" />
                  {pair(choice.en, choice.ru)}
                </button>
              ))}
            </div>
          )}
        </div>
      )}
    </dialog>
  );
}
