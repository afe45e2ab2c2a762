// Workspace colours: palettes, the three colours, and a whole-app background. Everything happens
// on a working copy; nothing is applied or saved until "Apply colors".

import { useState } from 'react';
import type { LayoutColors } from '../../model/records';
import {
  backgroundSwatches,
  choosePalette,
  defaultWorkspaceColors,
  isPaletteChosen,
  isSwatchChosen,
  paletteName,
  themeDefaultBackground,
  workspacePalettes,
  type WorkspaceColors,
} from '../appearance';
import { useEffectiveTheme } from '../appearance/useDocumentAppearance';
import { saveLayout, useAppStore } from '../store';
import { useLanguage, usePair } from '../useTranslator';

function startingCopy(stored: LayoutColors | undefined): WorkspaceColors {
  return stored ? { ...stored } : { ...defaultWorkspaceColors };
}

/** The record to save: the background only when one is chosen, colours in lower case. */
function toRecord(working: WorkspaceColors): LayoutColors {
  const record: LayoutColors = {
    primary: working.primary.toLowerCase(),
    secondary: working.secondary.toLowerCase(),
    avatar: working.avatar.toLowerCase(),
  };
  if (working.background !== undefined) record.background = working.background.toLowerCase();
  return record;
}

function ColorField({
  label,
  value,
  onChange,
  testId,
}: {
  label: string;
  value: string;
  onChange(value: string): void;
  testId: string;
}) {
  return (
    <label className="color-field">
      <input
        type="color"
        value={value.toLowerCase()}
        data-testid={testId}
        onChange={(e) => onChange(e.target.value)}
      />
      <span className="color-field-label">{label}</span>
      <code>{value.toLowerCase()}</code>
    </label>
  );
}

export function ColorsEditor() {
  const pair = usePair();
  const language = useLanguage();
  const theme = useEffectiveTheme();
  const stored = useAppStore((state) => state.workspace.layout.appearance.colors);
  const busy = useAppStore((state) => state.busy);
  const [working, setWorking] = useState(() => startingCopy(stored));
  const [seen, setSeen] = useState(stored);
  if (seen !== stored) {
    setSeen(stored);
    setWorking(startingCopy(stored));
  }
  const change = (patch: Partial<WorkspaceColors>) => setWorking((current) => ({ ...current, ...patch }));

  return (
    <section className="settings-section" data-testid="colors-editor">
      <h3>{pair('Workspace colors', 'Цвета пространства')}</h3>
      <p className="muted">
        {pair(
          'Palettes change accents and the background throughout the app. Background and logo colors can also be set independently.',
          'Палитра меняет акценты и фон всего приложения. Фон и цвет значка можно настроить отдельно.',
        )}
      </p>
      <div className="palette-grid">
        {workspacePalettes.map((palette) => {
          const name = paletteName(palette, language);
          return (
            <button
              key={palette.englishName}
              type="button"
              className="palette-button"
              title={name}
              aria-label={name}
              aria-pressed={isPaletteChosen(working, palette)}
              data-testid={`palette-${palette.englishName}`}
              onClick={() => setWorking((current) => choosePalette(current, palette, theme))}
            >
              <span className="palette-swatches" aria-hidden="true">
                <span style={{ background: palette.primary }} />
                <span style={{ background: palette.secondary }} />
              </span>
              <span className="palette-name">{name}</span>
            </button>
          );
        })}
      </div>
      <div className="color-fields">
        <ColorField
          label={pair('Primary', 'Основной')}
          value={working.primary}
          onChange={(primary) => change({ primary })}
          testId="color-primary"
        />
        <ColorField
          label={pair('Secondary', 'Дополнительный')}
          value={working.secondary}
          onChange={(secondary) => change({ secondary })}
          testId="color-secondary"
        />
        <ColorField
          label={pair('Logo / avatar', 'Значок / аватар')}
          value={working.avatar}
          onChange={(avatar) => change({ avatar })}
          testId="color-avatar"
        />
      </div>
      <div className="background-block">
        <h4>{pair('Whole-app background', 'Фон всего приложения')}</h4>
        <p className="muted">
          {pair(
            'Choose any color. Panels use related shades and text adjusts for readability. A custom background stays the same when switching light and dark themes.',
            'Выберите любой цвет. Панели получат близкие оттенки, а текст подстроится для читаемости. Собственный фон сохраняется при смене светлой и тёмной темы.',
          )}
        </p>
        <div className="swatch-row">
          {backgroundSwatches.map((swatch) => (
            <button
              key={swatch}
              type="button"
              className="swatch-button"
              style={{ background: swatch }}
              aria-label={pair('Background ', 'Фон ') + swatch}
              title={pair('Background ', 'Фон ') + swatch}
              aria-pressed={isSwatchChosen(working, swatch)}
              onClick={() => change({ background: swatch })}
            />
          ))}
        </div>
        <label className="color-field">
          <input
            type="color"
            value={(working.background ?? themeDefaultBackground(theme)).toLowerCase()}
            data-testid="color-background"
            onChange={(event) => change({ background: event.target.value })}
          />
          <span className="color-field-label">{pair('Background color', 'Цвет фона')}</span>
          <code>{working.background?.toLowerCase() ?? pair('Theme default', 'По теме')}</code>
        </label>
        <button type="button" className="secondary-button" onClick={() => change({ background: undefined })}>
          {pair('Use theme background', 'Фон по теме')}
        </button>
      </div>
      <div className="settings-actions">
        <button
          type="button"
          className="primary-button"
          disabled={busy}
          data-testid="apply-colors"
          onClick={() =>
            saveLayout((layout) => {
              layout.appearance.colors = toRecord(working);
            })
          }
        >
          {pair('Apply colors', 'Применить цвета')}
        </button>
        <button
          type="button"
          className="secondary-button"
          disabled={busy}
          data-testid="default-palette"
          onClick={() =>
            saveLayout((layout) => {
              delete layout.appearance.colors;
            })
          }
        >
          {pair('Default palette', 'Стандартная палитра')}
        </button>
      </div>
    </section>
  );
}
