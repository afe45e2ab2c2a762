// The graph physics panel: its five sliders, its texts in both languages (chosen by the workspace
// language directly, not through the dictionary), and when the shown values are worth a save.
import { defaultGraphPhysics, type GraphPhysics } from '../model/records';
import type { Language } from '../shell/i18n';
import { copyPhysics, samePhysics } from './simulationState';

export type PhysicsKey = keyof GraphPhysics;

export interface PhysicsParameter {
  key: PhysicsKey;
  label: Readonly<Record<Language, string>>;
  min: number;
  max: number;
  step: number;
  /** Shown right after the value. */
  unit: '%' | '';
}

export const physicsParameters: readonly PhysicsParameter[] = [
  { key: 'repulsion', label: { en: 'Repulsion', ru: 'Отталкивание' }, min: 0, max: 200, step: 5, unit: '%' },
  {
    key: 'attraction',
    label: { en: 'Link attraction', ru: 'Притяжение связей' },
    min: 0,
    max: 200,
    step: 5,
    unit: '%',
  },
  {
    key: 'distance',
    label: { en: 'Link distance', ru: 'Длина связей' },
    min: 1,
    max: 12,
    step: 0.5,
    unit: '',
  },
  { key: 'centering', label: { en: 'Center gravity', ru: 'К центру' }, min: 0, max: 200, step: 5, unit: '%' },
  { key: 'damping', label: { en: 'Damping', ru: 'Плавность' }, min: 0, max: 100, step: 5, unit: '%' },
];

export interface PhysicsPanelTexts {
  title: string;
  intro: string;
  note: string;
  reset: string;
}

export const physicsPanelTexts: Readonly<Record<Language, PhysicsPanelTexts>> = {
  en: {
    title: 'Graph physics',
    intro: 'All nodes repel; connected nodes attract. Settings save automatically.',
    note: 'Higher damping reduces bouncing. Physics is disabled when your system requests reduced motion.',
    reset: 'Reset physics',
  },
  ru: {
    title: 'Физика графа',
    intro: 'Все точки отталкиваются, связанные — притягиваются. Настройки сохраняются автоматически.',
    note: 'Больше плавности — меньше раскачивания. При системном ограничении анимации физика отключена.',
    reset: 'Сбросить настройки',
  },
};

/** Keys whose release on a slider saves its value, as the arrows, Home, End and paging move it. */
export const savingKeys: ReadonlySet<string> = new Set([
  'ArrowLeft',
  'ArrowRight',
  'ArrowUp',
  'ArrowDown',
  'Home',
  'End',
  'PageUp',
  'PageDown',
]);

/** A slider's value with its unit: "100%", "4.5". */
export function formatPhysicsValue(parameter: PhysicsParameter, value: number): string {
  return `${value}${parameter.unit}`;
}

/** The values the layout holds: its own, or the defaults when it has none. */
export function savedPhysics(layoutPhysics: GraphPhysics | undefined): GraphPhysics {
  return copyPhysics(layoutPhysics ?? defaultGraphPhysics);
}

/**
 * The shown values with one parameter changed from a slider's text value. A value that is not a
 * number, or lies outside the slider's range, leaves the values as they are.
 */
export function withPhysicsValue(values: GraphPhysics, key: PhysicsKey, text: string): GraphPhysics {
  const parameter = physicsParameters.find((p) => p.key === key);
  const value = Number(text);
  if (!parameter || text.trim() === '' || !Number.isFinite(value)) return values;
  if (value < parameter.min || value > parameter.max || value === values[key]) return values;
  return { ...values, [key]: value };
}

/**
 * What a save should write: a copy of the shown values, or null when there is nothing to do
 * because the store is busy or the values equal the saved ones (the defaults when none are saved).
 */
export function physicsToSave(
  shown: GraphPhysics,
  layoutPhysics: GraphPhysics | undefined,
  busy: boolean,
): GraphPhysics | null {
  if (busy || samePhysics(shown, savedPhysics(layoutPhysics))) return null;
  return copyPhysics(shown);
}
