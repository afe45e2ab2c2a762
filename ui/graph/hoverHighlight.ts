// Hover highlighting: one node at a time, with an amount that eases towards 1 while it is
// highlighted and back to 0 after, and the colour, size, label and z-index overrides the renderer
// applies to every node and edge at each redraw.
import { mixColor, type GraphTheme } from './graphColors';

/** Rate of the easing: the amount covers 1 − e^(−22 dt) of its remaining way per frame. */
export const HOVER_RATE = 22;
/** Within this distance of its target the amount snaps to it and the easing stops. */
export const HOVER_SNAP = 0.005;
/** Longest frame the easing accounts for, in seconds. */
export const MAX_FRAME_SECONDS = 0.05;

export interface HoverState {
  /** The highlighted node, or null. */
  readonly node: string | null;
  readonly neighbours: ReadonlySet<string>;
  /** Edges touching the highlighted node. */
  readonly edges: ReadonlySet<string>;
  /** The eased amount v, 0 to 1. */
  readonly amount: number;
  /** 1 while a node is highlighted, 0 when not. */
  readonly target: number;
}

const none: ReadonlySet<string> = new Set();

export const idleHover: HoverState = Object.freeze({
  node: null,
  neighbours: none,
  edges: none,
  amount: 0,
  target: 0,
});

/** The part of the graph highlighting needs. */
export interface HoverGraph {
  hasNode(node: string): boolean;
  neighbors(node: string): string[];
  edges(node: string): string[];
}

/**
 * Highlights `node` (recording its neighbours and edges), or clears the highlight with null. The
 * amount keeps its value and eases from there; a cleared node stays drawn until the amount is 0.
 */
export function highlight(state: HoverState, graph: HoverGraph, node: string | null): HoverState {
  if (node === null || !graph.hasNode(node)) {
    return state.node === null ? idleHover : { ...state, target: 0 };
  }
  if (node === state.node) return state.target === 1 ? state : { ...state, target: 1 };
  return {
    node,
    neighbours: new Set(graph.neighbors(node)),
    edges: new Set(graph.edges(node)),
    amount: state.amount,
    target: 1,
  };
}

/** Whether the amount still has to move, i.e. the easing animation must run. */
export function isEasing(state: HoverState): boolean {
  return state.amount !== state.target;
}

/**
 * One display frame of easing, `dt` seconds after the previous one (capped at 0.05). With reduced
 * motion the amount jumps to its target. At 0 the highlighted node is forgotten.
 */
export function easeHover(state: HoverState, dt: number, reducedMotion = false): HoverState {
  let amount: number;
  if (reducedMotion) {
    amount = state.target;
  } else {
    const step = Math.min(MAX_FRAME_SECONDS, Math.max(0, Number.isFinite(dt) ? dt : 0));
    amount = state.amount + (state.target - state.amount) * (1 - Math.exp(-HOVER_RATE * step));
    if (Math.abs(state.target - amount) < HOVER_SNAP) amount = state.target;
  }
  if (amount === 0 && state.target === 0) return idleHover;
  return amount === state.amount ? state : { ...state, amount };
}

/** Display data of a node as the renderer knows it. */
export interface NodeLook {
  color: string;
  size: number;
}

/** What the overrides change on a node; the label drawers read `labelOpacity` and `labelBold`. */
export interface NodeOverride extends NodeLook {
  zIndex: number;
  forceLabel: boolean;
  highlighted: boolean;
  labelOpacity: number;
  labelBold: boolean;
}

export interface EdgeLook {
  color: string;
  size: number;
}

export interface EdgeOverride extends EdgeLook {
  zIndex: number;
}

/** The node's look at this redraw: the highlighted node, a neighbour of it, or any other node. */
export function nodeOverride(
  key: string,
  look: NodeLook,
  state: HoverState,
  theme: GraphTheme,
): NodeOverride {
  const v = state.amount;
  if (state.node === null) {
    return { ...look, zIndex: 0, forceLabel: false, highlighted: false, labelOpacity: 1, labelBold: false };
  }
  if (key === state.node) {
    return {
      color: mixColor(look.color, theme.accent, v),
      size: look.size * (1 + 0.12 * v),
      zIndex: 2,
      forceLabel: true,
      highlighted: v > 0,
      labelOpacity: 1,
      labelBold: v > 0,
    };
  }
  if (state.neighbours.has(key)) {
    return { ...look, zIndex: 1, forceLabel: v > 0.5, highlighted: false, labelOpacity: 1, labelBold: false };
  }
  return {
    color: mixColor(look.color, theme.bg, 0.86 * v),
    size: look.size,
    zIndex: 0,
    forceLabel: false,
    highlighted: false,
    labelOpacity: 1 - 0.94 * v,
    labelBold: false,
  };
}

/** The edge's look at this redraw: touching the highlighted node, or any other edge. */
export function edgeOverride(
  key: string,
  look: EdgeLook,
  state: HoverState,
  theme: GraphTheme,
): EdgeOverride {
  const v = state.amount;
  if (state.node === null) return { ...look, zIndex: 0 };
  if (state.edges.has(key)) {
    return { color: mixColor(look.color, theme.accent, v), size: look.size + 0.5 * v, zIndex: 1 };
  }
  return { color: mixColor(look.color, theme.bg, 0.92 * v), size: look.size, zIndex: 0 };
}
