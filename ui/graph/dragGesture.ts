// The press-move-release gesture on a graph node: a press only becomes a drag once the pointer has
// travelled far enough (3 pixels for a mouse, 6 for a finger), and a drag marks the press as moved
// so the click that follows it does not open the thought.

export const MOUSE_DRAG_THRESHOLD = 3;
export const TOUCH_DRAG_THRESHOLD = 6;

export type PointerKind = 'mouse' | 'touch';

export interface DragState {
  /** The pressed node, or null when no press is in progress. */
  readonly node: string | null;
  readonly pointer: PointerKind;
  readonly startX: number;
  readonly startY: number;
  /** Set once the pointer went past the threshold (or the gesture was spoilt); blocks the click. */
  readonly moved: boolean;
}

export const noDrag: DragState = Object.freeze({
  node: null,
  pointer: 'mouse',
  startX: 0,
  startY: 0,
  moved: false,
});

export function pressNode(node: string, x: number, y: number, pointer: PointerKind): DragState {
  return { node, pointer, startX: x, startY: y, moved: false };
}

/**
 * What a pointer move means: `none` without a press; `wait` while still within the threshold;
 * `drag` (with the moved flag set) from the threshold on; `end` for a second finger, which spoils
 * the gesture: it counts as moved and the drag ends.
 */
export type DragMove = { kind: 'none' } | { kind: 'wait' } | { kind: 'drag' } | { kind: 'end' };

export function moveDrag(
  state: DragState,
  x: number,
  y: number,
  touches = 1,
): { state: DragState; move: DragMove } {
  if (state.node === null) return { state, move: { kind: 'none' } };
  if (state.pointer === 'touch' && touches > 1) {
    return { state: { ...state, moved: true }, move: { kind: 'end' } };
  }
  if (!state.moved) {
    const threshold = state.pointer === 'touch' ? TOUCH_DRAG_THRESHOLD : MOUSE_DRAG_THRESHOLD;
    if (Math.hypot(x - state.startX, y - state.startY) < threshold) return { state, move: { kind: 'wait' } };
    state = { ...state, moved: true };
  }
  return { state, move: { kind: 'drag' } };
}

/** Ends the press; a cancelled touch counts as moved, so no click follows. The moved flag stays. */
export function releaseDrag(state: DragState, cancelled = false): DragState {
  return { ...noDrag, moved: state.moved || cancelled };
}

/** Whether a click on a node should open it. */
export function clickOpens(state: DragState): boolean {
  return !state.moved;
}
