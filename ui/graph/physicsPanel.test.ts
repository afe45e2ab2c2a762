import { describe, expect, it } from 'vitest';
import { defaultGraphPhysics, type GraphPhysics } from '../model/records';
import {
  formatPhysicsValue,
  physicsParameters,
  physicsToSave,
  savingKeys,
  withPhysicsValue,
} from './physicsPanel';

const defaults: GraphPhysics = { ...defaultGraphPhysics };
const saved: GraphPhysics = { repulsion: 50, attraction: 70, distance: 6.5, centering: 40, damping: 65 };

describe('physicsToSave', () => {
  it.each<[string, GraphPhysics, GraphPhysics | undefined, boolean, GraphPhysics | null]>([
    ['values equal to the saved ones', saved, saved, false, null],
    ['the defaults when nothing is saved', defaults, undefined, false, null],
    ['changed values while the store is busy', { ...saved, repulsion: 0 }, saved, true, null],
    ['changed values', { ...saved, repulsion: 0 }, saved, false, { ...saved, repulsion: 0 }],
    ['the defaults over saved values (a reset)', defaults, saved, false, defaults],
    [
      'values off the defaults with nothing saved',
      { ...defaults, damping: 100 },
      undefined,
      false,
      { ...defaults, damping: 100 },
    ],
  ])('for %s gives the right save', (_case, shown, layoutPhysics, busy, expected) => {
    expect(physicsToSave(shown, layoutPhysics, busy)).toEqual(expected);
  });

  it('writes a copy, so later slider moves cannot reach the saved record', () => {
    const shown = { ...saved, distance: 12 };
    const toSave = physicsToSave(shown, saved, false);
    expect(toSave).toEqual(shown);
    expect(toSave).not.toBe(shown);
  });
});

describe('withPhysicsValue', () => {
  it.each<[keyof GraphPhysics, string, Partial<GraphPhysics>]>([
    ['repulsion', '0', { repulsion: 0 }],
    ['distance', '4.5', { distance: 4.5 }],
    ['distance', '0.5', {}],
    ['damping', '105', {}],
    ['centering', '', {}],
    ['centering', 'x', {}],
  ])('sets %s from %j', (key, text, change) => {
    expect(withPhysicsValue(defaults, key, text)).toEqual({ ...defaults, ...change });
  });
});

describe('physicsParameters', () => {
  it.each([
    ['repulsion', 100, '100%'],
    ['attraction', 0, '0%'],
    ['distance', 4.5, '4.5'],
    ['centering', 200, '200%'],
    ['damping', 65, '65%'],
  ])('shows %s at %s as %j', (key, value, shown) => {
    const parameter = physicsParameters.find((p) => p.key === key)!;
    expect(formatPhysicsValue(parameter, value)).toBe(shown);
  });

  it('keeps the defaults on every slider step, so a reset lands on a reachable value', () => {
    for (const { key, min, max, step } of physicsParameters) {
      const value = defaultGraphPhysics[key];
      expect(value).toBeGreaterThanOrEqual(min);
      expect(value).toBeLessThanOrEqual(max);
      expect(((value - min) / step) % 1).toBe(0);
    }
  });
});

describe('savingKeys', () => {
  it.each([
    ['ArrowLeft', true],
    ['PageDown', true],
    ['End', true],
    ['Tab', false],
    ['Enter', false],
  ])('%s saves: %s', (key, saves) => {
    expect(savingKeys.has(key)).toBe(saves);
  });
});
