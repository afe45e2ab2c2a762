import { describe, expect, it } from 'vitest';
import { clickOpens, moveDrag, noDrag, pressNode, releaseDrag, type PointerKind } from './dragGesture';

describe('moveDrag', () => {
  it.each<[PointerKind, number, number, string]>([
    ['mouse', 2, 2, 'wait'],
    ['mouse', 3, 0, 'drag'],
    ['mouse', 0, -3, 'drag'],
    ['touch', 4, 4, 'wait'],
    ['touch', 0, 5.9, 'wait'],
    ['touch', 6, 0, 'drag'],
  ])('a %s press moved by (%s, %s) pixels is a %s', (pointer, dx, dy, kind) => {
    const { state, move } = moveDrag(pressNode('n', 100, 100, pointer), 100 + dx, 100 + dy);
    expect(move.kind).toBe(kind);
    expect(state.moved).toBe(kind === 'drag');
  });

  it('keeps dragging once past the threshold, even back at the press position', () => {
    let state = moveDrag(pressNode('n', 0, 0, 'mouse'), 10, 0).state;
    const back = moveDrag(state, 0, 0);
    state = back.state;
    expect(back.move.kind).toBe('drag');
    expect(clickOpens(releaseDrag(state))).toBe(false);
  });

  it('ends the drag on a second finger and counts it as moved', () => {
    const { state, move } = moveDrag(pressNode('n', 0, 0, 'touch'), 0, 0, 2);
    expect(move.kind).toBe('end');
    expect(clickOpens(releaseDrag(state))).toBe(false);
  });

  it('does nothing without a press', () => {
    expect(moveDrag(noDrag, 50, 50).move.kind).toBe('none');
  });
});

describe('clickOpens', () => {
  it.each([
    ['a press released in place', releaseDrag(moveDrag(pressNode('n', 0, 0, 'mouse'), 2, 0).state), true],
    [
      'a press dragged and released',
      releaseDrag(moveDrag(pressNode('n', 0, 0, 'mouse'), 30, 0).state),
      false,
    ],
    ['a cancelled touch', releaseDrag(pressNode('n', 0, 0, 'touch'), true), false],
    ['a new press after a drag', pressNode('n', 0, 0, 'mouse'), true],
  ])('opens the thought after %s: %s', (_case, state, opens) => {
    expect(clickOpens(state)).toBe(opens);
  });
});
