import { describe, expect, it } from 'vitest';
import { defaultGraphPhysics } from '../model/records';
import {
  applyCommand,
  initialControls,
  nextControls,
  packPositions,
  restoreControls,
  type PhysicsCommand,
} from './physicsProtocol';
import { createSimulationState } from './simulation';
import { advanceSimulation, createScratch } from './simulationStep';

const changed = { ...defaultGraphPhysics, repulsion: 40 };

/** Three bodies in a row, joined by two springs. */
function threeBodies() {
  return createSimulationState([0, 4, 8], [0, 1, 0], { a: [0, 1], b: [1, 2], kind: ['link', 'tag'] });
}

describe('nextControls', () => {
  // What the view predicts must be what the worker's state does with the same commands.
  it.each<[string, PhysicsCommand[]]>([
    ['the same values', [{ type: 'configure', physics: { ...defaultGraphPhysics } }]],
    ['changed values', [{ type: 'configure', physics: changed }]],
    ['a value that is not a number', [{ type: 'configure', physics: { ...changed, damping: Number.NaN } }]],
    ['a grab alone', [{ type: 'grab', index: 1 }]],
    [
      'a grab out of range, then a move',
      [
        { type: 'grab', index: 3 },
        { type: 'move', x: 5, y: 5 },
      ],
    ],
    ['a move without a grab', [{ type: 'move', x: 5, y: 5 }]],
    [
      'a grab and a move to infinity',
      [
        { type: 'grab', index: 0 },
        { type: 'move', x: Infinity, y: 0 },
      ],
    ],
    ['a drag let go', [{ type: 'grab', index: 2 }, { type: 'move', x: 9, y: -3 }, { type: 'release' }]],
    ['a release without a grab', [{ type: 'release' }]],
  ])('agrees with the simulation on %s', (_name, commands) => {
    const state = threeBodies();
    let controls = initialControls(state.settings);
    for (const command of commands) {
      applyCommand(state, command);
      controls = nextControls(controls, command, state.count);
    }
    expect(controls.settings).toEqual(state.settings);
    expect(controls.grabbed).toBe(state.grabbed);
    expect(controls.active).toBe(state.active);
    if (controls.target) expect(controls.target).toEqual({ x: state.targetX, y: state.targetY });
  });
});

describe('restoreControls', () => {
  it('gives a fresh state the values, the grab, the drag target and the motion', () => {
    const state = threeBodies();
    const controls = [
      { type: 'configure', physics: changed },
      { type: 'grab', index: 1 },
      { type: 'move', x: 6, y: 6 },
    ].reduce(
      (c, command) => nextControls(c, command as PhysicsCommand, 3),
      initialControls(defaultGraphPhysics),
    );
    restoreControls(state, controls);
    expect(state.settings).toEqual(changed);
    expect(state.grabbed).toBe(1);
    expect([state.targetX, state.targetY]).toEqual([6, 6]);
    expect(state.active).toBe(true);
    // The dragged body heads for the target.
    advanceSimulation(state, createScratch(3), 0.05);
    expect(state.x[1]).toBeGreaterThan(4);
    expect(state.y[1]).toBeGreaterThan(1);
  });

  it('leaves a state at rest where it stands', () => {
    const state = threeBodies();
    restoreControls(state, initialControls(changed));
    expect(state.active).toBe(false);
    expect(advanceSimulation(state, createScratch(3), 0.05)).toBe(false);
    expect([...state.x]).toEqual([0, 4, 8]);
  });
});

describe('packPositions', () => {
  it('writes every x, then every y', () => {
    const positions = new Float64Array(6);
    packPositions(threeBodies(), positions);
    expect([...positions]).toEqual([0, 4, 8, 0, 1, 0]);
  });
});
