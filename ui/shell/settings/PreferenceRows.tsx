// Language, theme, density and font scale. Each selector shows the stored value, so a refused
// change (for example while a save runs) snaps back on its own.

import { densities, fontScaleChoices, fontScaleLabel, themeChoices } from '../appearance';
import type { Language } from '../i18n';
import type { Layout } from '../../model/records';
import { appStore, saveLayout, useAppStore, workspaceCommands } from '../store';
import { useTranslator } from '../useTranslator';

const themeLabels = { system: 'System', light: 'Light', dark: 'Dark' } as const;
const densityLabels = { comfortable: 'Comfortable', compact: 'Compact' } as const;

function changeLanguage(language: Language): void {
  const { thoughts, workspace } = workspaceCommands.workspaceSnapshot();
  if (workspace.language === language) return;
  workspaceCommands.reportFailure(
    appStore.getState().commit({ thoughts, workspace: { ...workspace, language } }),
  );
}

function setAppearance(change: (appearance: Layout['appearance']) => void): void {
  void saveLayout((layout) => change(layout.appearance));
}

export function PreferenceRows() {
  const { t } = useTranslator();
  const language = useAppStore((state) => state.workspace.language);
  const appearance = useAppStore((state) => state.workspace.layout.appearance);
  const busy = useAppStore((state) => state.busy);

  return (
    <>
      <section className="settings-section settings-row">
        <label htmlFor="settings-language">{t('Language')}</label>
        <select
          id="settings-language"
          value={language}
          disabled={busy}
          data-testid="language-select"
          onChange={(event) => changeLanguage(event.target.value as Language)}
        >
          <option value="en">English</option>
          <option value="ru">Русский</option>
        </select>
      </section>
      <section className="settings-section settings-row">
        <h3>{t('Appearance')}</h3>
        <label className="inline-label">
          <span>{t('Theme')}</span>
          <select
            value={appearance.theme}
            disabled={busy}
            data-testid="theme-select"
            onChange={(event) =>
              setAppearance((draft) => {
                draft.theme = event.target.value as Layout['appearance']['theme'];
              })
            }
          >
            {themeChoices.map((choice) => (
              <option key={choice} value={choice}>
                {t(themeLabels[choice])}
              </option>
            ))}
          </select>
        </label>
      </section>
      <section className="settings-section settings-row">
        <label htmlFor="settings-density">{t('Density')}</label>
        <select
          id="settings-density"
          value={appearance.density}
          disabled={busy}
          data-testid="density-select"
          onChange={(event) =>
            setAppearance((draft) => {
              draft.density = event.target.value as Layout['appearance']['density'];
            })
          }
        >
          {densities.map((density) => (
            <option key={density} value={density}>
              {t(densityLabels[density])}
            </option>
          ))}
        </select>
      </section>
      <section className="settings-section settings-row">
        <label htmlFor="settings-font-scale">{t('Font scale')}</label>
        <select
          id="settings-font-scale"
          value={String(appearance.fontScale)}
          disabled={busy}
          data-testid="font-scale-select"
          onChange={(event) =>
            setAppearance((draft) => {
              draft.fontScale = Number(event.target.value);
            })
          }
        >
          {/* The builder may set a scale between the offered ones; show it rather than a wrong choice. */}
          {!fontScaleChoices.some((choice) => choice === appearance.fontScale) && (
            <option value={String(appearance.fontScale)}>{fontScaleLabel(appearance.fontScale)}</option>
          )}
          {fontScaleChoices.map((choice) => (
            <option key={choice} value={String(choice)}>
              {fontScaleLabel(choice)}
            </option>
          ))}
        </select>
      </section>
    </>
  );
}
