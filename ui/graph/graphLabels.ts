// The graph's own label and hover drawers: a label centred under its node with a halo, bold while
// the node is highlighted, faded with the other nodes; and a soft disc behind a hovered node.

/** Font of graph labels. */
export const LABEL_FONT = 'Manrope Variable, sans-serif';
export const LABEL_SIZE = 13;
/** Gap between a node's bottom edge and the top of its label, in pixels. */
export const LABEL_GAP = 7;
export const HALO_WIDTH = 3;
/** Colours used when the caller gives none. */
export const DEFAULT_HALO = '#0e0b12';
export const DEFAULT_INK = '#f6f4fa';

/** The drawing operations the drawers use; a 2D canvas context has them all. */
export type LabelContext = Pick<
  CanvasRenderingContext2D,
  | 'font'
  | 'textAlign'
  | 'textBaseline'
  | 'globalAlpha'
  | 'lineWidth'
  | 'lineJoin'
  | 'strokeStyle'
  | 'fillStyle'
  | 'strokeText'
  | 'fillText'
  | 'beginPath'
  | 'arc'
  | 'closePath'
  | 'fill'
  | 'save'
  | 'restore'
>;

/** A node as the renderer hands it to a drawer: viewport position and drawn size in pixels. */
export interface LabelledNode {
  x: number;
  y: number;
  size: number;
  color: string;
  label?: string | null;
  /** From the hover overrides: 1 when absent. */
  labelOpacity?: number;
  /** From the hover overrides: the highlighted node's label is drawn at weight 600. */
  labelBold?: boolean;
}

export interface LabelStyle {
  font?: string;
  size?: number;
  /** Fill colour of the text. */
  ink?: string;
  /** Outline colour around the text. */
  halo?: string;
}

export function labelFont(bold: boolean, style: LabelStyle = {}): string {
  return `${bold ? '600' : '400'} ${style.size ?? LABEL_SIZE}px ${style.font ?? LABEL_FONT}`;
}

/** Draws the node's label, if it has one, centred at its x with its top 7 pixels below the node. */
export function drawNodeLabel(context: LabelContext, node: LabelledNode, style: LabelStyle = {}): void {
  const { label } = node;
  if (!label) return;
  const opacity = node.labelOpacity ?? 1;
  if (!(opacity > 0)) return;
  const top = node.y + node.size + LABEL_GAP;
  context.save();
  context.globalAlpha = Math.min(1, opacity);
  context.font = labelFont(node.labelBold === true, style);
  context.textAlign = 'center';
  context.textBaseline = 'top';
  context.lineWidth = HALO_WIDTH;
  context.lineJoin = 'round';
  context.strokeStyle = style.halo ?? DEFAULT_HALO;
  context.strokeText(label, node.x, top);
  context.fillStyle = style.ink ?? DEFAULT_INK;
  context.fillText(label, node.x, top);
  context.restore();
}

/** Draws a disc of radius size + 4 in the node's colour at opacity 0.16, then the label. */
export function drawNodeHover(context: LabelContext, node: LabelledNode, style: LabelStyle = {}): void {
  context.save();
  context.globalAlpha = 0.16;
  context.fillStyle = node.color;
  context.beginPath();
  context.arc(node.x, node.y, node.size + 4, 0, Math.PI * 2);
  context.closePath();
  context.fill();
  context.restore();
  drawNodeLabel(context, node, style);
}
