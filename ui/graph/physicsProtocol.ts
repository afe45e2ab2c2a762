// What the graph view and its physics worker say to each other, and the rules both sides apply to
// it. Free of the DOM and of the graph: the worker, the view and the tests share it.
//
// The view owns the graph; the worker owns a SimulationState built from the graph's positions and
// steps it on its own clock. The view sends the user's controls (physics values, grab, move,
// release) as numbered commands; the worker answers with the bodies' positions in a transferred
// Float64Array, at most `POSITION_BUFFERS` at a time: the view hands each buffer back once it has
// drawn it, so a slow page is never flooded and no array is allocated per frame.
import type { GraphPhysics } from '../model/records';
import {
  configureState,
  copyPhysics,
  grabBody,
  isUsablePhysics,
  moveTarget,
  releaseBody,
  samePhysics,
  type SimulationState,
} from './simulationState';

/** Position buffers in flight between the worker and the view. */
export const POSITION_BUFFERS = 2;

export type PhysicsCommand =
  | { type: 'configure'; physics: GraphPhysics }
  | { type: 'grab'; index: number }
  | { type: 'move'; x: number; y: number }
  | { type: 'release' };

/** Messages from the view to the worker. */
export type ToPhysicsWorker =
  /** A new simulation (its buffers transferred); `generation` tells its answers from older ones. */
  | { type: 'start'; generation: number; state: SimulationState; paused: boolean }
  /** A control, numbered from 1 within a generation. */
  | { type: 'command'; generation: number; sequence: number; command: PhysicsCommand }
  /** Whether the motion may run at all (not while the system asks for reduced motion). */
  | { type: 'pause'; paused: boolean }
  /** A positions buffer drawn by the view, for the worker to fill again. */
  | { type: 'return'; generation: number; positions: Float64Array };

/** Messages from the worker to the view. */
export type FromPhysicsWorker =
  /** The worker's script runs: it can take messages. */
  | { type: 'ready' }
  | {
      type: 'positions';
      generation: number;
      /** x of every body in body order, then y of every body. */
      positions: Float64Array;
      /** Whether the simulation still runs after these positions. */
      active: boolean;
      /** The last command applied before these positions (0 for none). */
      applied: number;
      /** Sub-steps run in this generation so far, their milliseconds, and the running average cost of one. */
      subSteps: number;
      stepMs: number;
      subStepMs: number;
    }
  /** The worker cannot go on (an exception while stepping); the view takes over. */
  | { type: 'failed'; message: string };

/** Applies one control to the state, exactly as the GraphSimulation method of the same name. */
export function applyCommand(state: SimulationState, command: PhysicsCommand): void {
  switch (command.type) {
    case 'configure':
      configureState(state, command.physics);
      break;
    case 'grab':
      grabBody(state, command.index);
      break;
    case 'move':
      moveTarget(state, command.x, command.y);
      break;
    case 'release':
      releaseBody(state);
      break;
  }
}

/** Copies the positions into `positions` (x of every body, then y), which must hold 2 × count numbers. */
export function packPositions(state: SimulationState, positions: Float64Array): void {
  positions.set(state.x.subarray(0, state.count), 0);
  positions.set(state.y.subarray(0, state.count), state.count);
}

/**
 * What the view knows of the worker's simulation without asking: the controls it sent. The view
 * answers "is it moving?" at once from this, as the simulation on its own thread would, and when
 * the worker cannot run, a simulation on the interface thread starts from the drawn positions with
 * these controls, so the user's drag and values carry over.
 */
export interface PhysicsControls {
  settings: GraphPhysics;
  /** Body being dragged, or -1. */
  grabbed: number;
  /** The last drag target, or null when none was set since the grab. */
  target: { x: number; y: number } | null;
  active: boolean;
}

/** The controls of a simulation at rest with these (usable) values. */
export function initialControls(settings: GraphPhysics): PhysicsControls {
  return { settings: copyPhysics(settings), grabbed: -1, target: null, active: false };
}

/**
 * The controls after `command`, by the same rules the simulation applies (`count` bodies): only a
 * changed, usable physics record or a finite move with a body grabbed sets the motion going.
 */
export function nextControls(
  controls: PhysicsControls,
  command: PhysicsCommand,
  count: number,
): PhysicsControls {
  switch (command.type) {
    case 'configure':
      if (!isUsablePhysics(command.physics) || samePhysics(command.physics, controls.settings))
        return controls;
      return { ...controls, settings: copyPhysics(command.physics), active: true };
    case 'grab': {
      const grabbed =
        Number.isInteger(command.index) && command.index >= 0 && command.index < count ? command.index : -1;
      return { ...controls, grabbed, target: null };
    }
    case 'move':
      if (controls.grabbed < 0 || !Number.isFinite(command.x) || !Number.isFinite(command.y)) return controls;
      return { ...controls, target: { x: command.x, y: command.y }, active: true };
    case 'release':
      return controls.grabbed < 0 ? controls : { ...controls, grabbed: -1, target: null };
  }
}

/**
 * Gives a fresh state (built from the drawn positions) the controls the view had sent: its values,
 * its grab and drag target, and motion if it was moving. Velocities start at rest.
 */
export function restoreControls(state: SimulationState, controls: PhysicsControls): void {
  configureState(state, controls.settings);
  grabBody(state, controls.grabbed);
  if (controls.target) moveTarget(state, controls.target.x, controls.target.y);
  state.settlingSteps = 0;
  state.quietSteps = 0;
  state.active = controls.active;
}

/** The answer's `active` counts only when it comes after every command sent since. */
export function answeredActive(
  controls: PhysicsControls,
  sent: number,
  applied: number,
  active: boolean,
): boolean {
  return applied === sent ? active : controls.active;
}
