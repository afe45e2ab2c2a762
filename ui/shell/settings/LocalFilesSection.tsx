// Where the workspace lives, a backup download of every file, and reading the files again.

import { Download, RefreshCw } from 'lucide-react';
import { exportBackup } from '../exportBackup';
import { appPersistence, reloadWorkspace, useAppStore, workspaceCommands } from '../store';
import { useTranslator } from '../useTranslator';

export function LocalFilesSection() {
  const { t, message } = useTranslator();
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
          onClick={() => workspaceCommands.reportFailure(exportBackup(appPersistence.files))}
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
      </div>
    </section>
  );
}
