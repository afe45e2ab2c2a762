// Where the workspace lives, a backup download of every file, and reading the files again.

import { Download, History, RefreshCw } from 'lucide-react';
import { openBackups } from '../backups/backupsPlace';
import { nextHostDownload } from '../../host/bridge';
import { backupArchiveName } from '../backup';
import { exportBackup } from '../exportBackup';
import { appPersistence, appStore, reloadWorkspace, useAppStore, workspaceCommands } from '../store';
import { toastCenter } from '../toasts';
import { usePair, useTranslator } from '../useTranslator';

type Pair = (english: string, russian: string) => string;

/**
 * Offers the backup and says where it went: on the desktop the host reports the saved file's path
 * (a taken name gets " (2)"); a browser keeps its own list of downloads, so the name is told.
 */
async function exportAndTell(pair: Pair): Promise<void> {
  const now = new Date();
  const report = nextHostDownload();
  await exportBackup(appPersistence.files, now);
  const saved = await report;
  if (saved === null) {
    const name = backupArchiveName(now);
    toastCenter.show(
      pair(
        `Backup downloaded as ${name}. Your browser lists it with its downloads.`,
        `Резервная копия скачана: ${name}. Браузер показывает её среди загрузок.`,
      ),
    );
  } else if (saved.path === null) {
    appStore.getState().notify(new Error('Could not export backup. Please try again.'));
  } else {
    toastCenter.show(pair(`Backup saved to ${saved.path}`, `Резервная копия сохранена: ${saved.path}`));
  }
}

export function LocalFilesSection() {
  const { t, message } = useTranslator();
  const pair = usePair();
  const location = useAppStore((state) => state.location);
  const busy = useAppStore((state) => state.busy);
  return (
    <section className="settings-section" data-testid="local-files">
      <h3>{t('Local files')}</h3>
      <p className="location" data-testid="location">
        {message(location)}
      </p>
      <div className="settings-actions">
        <button
          type="button"
          className="secondary-button"
          data-testid="export-backup"
          onClick={() => workspaceCommands.reportFailure(exportAndTell(pair))}
        >
          <Download size={16} aria-hidden="true" />
          {t('Export backup')}
        </button>
        <button
          type="button"
          className="secondary-button"
          disabled={busy}
          data-testid="reload-files"
          onClick={reloadWorkspace}
        >
          <RefreshCw size={16} aria-hidden="true" />
          {t('Reload files')}
        </button>
        <button
          type="button"
          className="secondary-button"
          data-testid="open-backups"
          onClick={() => openBackups()}
        >
          <History size={16} aria-hidden="true" />
          {pair('Backups', 'Резервные копии')}
        </button>
      </div>
    </section>
  );
}
