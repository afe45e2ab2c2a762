// The collapsible "Graph physics" panel: five sliders that act on the running simulation at once
// and save when the user lets go of them, and a reset to the defaults.
import type { GraphPhysics } from '../model/records';
import type { Language } from '../shell/i18n';
import {
  formatPhysicsValue,
  physicsPanelTexts,
  physicsParameters,
  savingKeys,
  type PhysicsKey,
} from './physicsPanel';

interface PhysicsPanelProps {
  language: Language;
  values: GraphPhysics;
  busy: boolean;
  onChange(key: PhysicsKey, text: string): void;
  /** Saves the shown values (a release, a key, a lost focus). */
  onCommit(): void;
  onReset(): void;
}

export function PhysicsPanel({ language, values, busy, onChange, onCommit, onReset }: PhysicsPanelProps) {
  const texts = physicsPanelTexts[language];
  return (
    <details className="graph-physics" data-testid="graph-physics">
      <summary>{texts.title}</summary>
      <p className="graph-physics-intro">{texts.intro}</p>
      {physicsParameters.map((parameter) => {
        const id = `graph-physics-${parameter.key}`;
        return (
          <div className="graph-physics-row" key={parameter.key}>
            <label htmlFor={id}>{parameter.label[language]}</label>
            <output htmlFor={id}>{formatPhysicsValue(parameter, values[parameter.key])}</output>
            <input
              id={id}
              type="range"
              min={parameter.min}
              max={parameter.max}
              step={parameter.step}
              value={values[parameter.key]}
              disabled={busy}
              data-testid={id}
              onChange={(event) => onChange(parameter.key, event.currentTarget.value)}
              onPointerUp={onCommit}
              onKeyUp={(event) => {
                if (savingKeys.has(event.key)) onCommit();
              }}
              onBlur={onCommit}
            />
          </div>
        );
      })}
      <p className="graph-physics-note">{texts.note}</p>
      <button type="button" className="graph-physics-reset" disabled={busy} onClick={onReset}>
        {texts.reset}
      </button>
    </details>
  );
}
