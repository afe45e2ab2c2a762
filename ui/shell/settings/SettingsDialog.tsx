// The settings dialog: the one place where the workspace is adjusted by hand. Most sections are
// thin front-ends to rules that live elsewhere; this file only puts them in order.

import { X } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { version } from '../../../package.json';
import { CorePanel } from '../../memory/CorePanel';
import { useTranslator } from '../useTranslator';
import { AccountSection } from './AccountSection';
import { AiConnectionSection } from './AiConnectionSection';
import { ColorsEditor } from './ColorsEditor';
import { LocalFilesSection } from './LocalFilesSection';
import { NavigationSection } from './NavigationSection';
import { PanelSizesEditor } from './PanelSizesEditor';
import { PreferenceRows } from './PreferenceRows';
import { TabOrderEditor } from './TabOrderEditor';

/** The product's name as the window title gives it, and the version this build was made from. */
export const versionLine = `KAVILO VORIRUZA v${version}`;

export function SettingsDialog({ onClose }: { onClose(): void }) {
  const { t, language } = useTranslator();
  const dialog = useRef<HTMLDialogElement>(null);

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
    return () => element?.close();
  }, []);

  return (
    <dialog
      ref={dialog}
      className="settings-dialog"
      aria-labelledby="settings-title"
      data-testid="settings-dialog"
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
    >
      <header className="settings-head">
        <div>
          <h2 id="settings-title">{t('Your workspace')}</h2>
          <p className="muted">{t('A few essentials. Make this space yours.')}</p>
        </div>
        <button
          type="button"
          className="icon-button"
          title={t('Close settings')}
          aria-label={t('Close settings')}
          data-testid="close-settings"
          onClick={onClose}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </header>
      <div className="settings-body">
        <div className="settings-group">
          <ColorsEditor />
          <PanelSizesEditor />
          <TabOrderEditor />
        </div>
        <PreferenceRows />
        <NavigationSection onClose={onClose} />
        <LocalFilesSection />
        <AccountSection />
        <AiConnectionSection />
        <CorePanel language={language} />
        <p className="version-line">{versionLine}</p>
      </div>
    </dialog>
  );
}
