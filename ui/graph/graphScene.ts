// The drawn graph: the WebGL renderer over one built graph, the physics that moves it, hover
// highlighting, node dragging, theme recolouring and the reduced-motion rule. One scene lives from
// the setup of a graph until the graph is rebuilt or the view is left; `destroy` undoes all of it.
import Sigma from 'sigma';
import type { Settings } from 'sigma/settings';
import type { SigmaNodeEventPayload, SigmaStageEventPayload } from 'sigma/types';
import type { GraphPhysics } from '../model/records';
import type { GraphEdgeAttributes, GraphNodeAttributes, ThoughtGraph } from './buildThoughtGraph';
import { noDrag, clickOpens, moveDrag, pressNode, releaseDrag, type DragState } from './dragGesture';
import { FrameLoop, windowFrames, type FrameScheduler } from './frameLoop';
import { readGraphTheme, recolourGraph, sameGraphTheme, type GraphTheme } from './graphColors';
import { drawNodeHover, drawNodeLabel, LABEL_FONT, LABEL_SIZE, type LabelStyle } from './graphLabels';
import {
  easeHover,
  edgeOverride,
  highlight,
  idleHover,
  isEasing,
  nodeOverride,
  type HoverState,
} from './hoverHighlight';
import { PhysicsEngine, type PhysicsEngineKind, type PhysicsWorkerPort } from './physicsEngine';
import { canStartWorkers, startPhysicsWorker } from './physicsWorkerStart';

type Renderer = Sigma<GraphNodeAttributes, GraphEdgeAttributes>;
type RendererSettings = Settings<GraphNodeAttributes, GraphEdgeAttributes>;

/** Graphs smaller than this start zoomed out, so a handful of nodes does not fill the canvas. */
const SMALL_GRAPH_NODES = 6;
const SMALL_GRAPH_RATIO = 1.5;
const ZOOM_DURATION_MS = 200;
const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';
/** Root attributes that change the theme's colours. */
const THEME_ATTRIBUTES = ['data-theme', 'data-palette', 'data-custom-background', 'style'];

/**
 * What automation (the browser tests, the frame-rate benchmark) may read of a scene: where a node
 * is drawn, the camera, and how much the physics has run. Read-only; it changes nothing.
 */
export interface GraphProbe {
  /** The node's centre in pixels from the canvas area's top left corner, or null. */
  nodePosition(key: string): { x: number; y: number } | null;
  nodeKeys(): string[];
  /** The colour the renderer draws the node in now. */
  nodeColor(key: string): string | null;
  labelColor(): string | null;
  cameraRatio(): number;
  moving(): boolean;
  /** Where the physics runs: in a worker, or on the interface thread. */
  engine(): PhysicsEngineKind;
  /**
   * Position updates written into the graph so far and the interface-thread milliseconds they
   * took (with the sub-steps themselves when they run on that thread), and sub-steps run.
   */
  physicsFrames(): number;
  subSteps(): number;
  physicsMs(): number;
  /** The running average cost of one sub-step, in milliseconds, wherever it runs. */
  subStepMs(): number;
  /** Renderer draws so far and the main-thread milliseconds they took (GPU work not included). */
  renders(): number;
  renderMs(): number;
}

export interface GraphSceneOptions {
  /** The canvas area; the renderer fills it. */
  container: HTMLElement;
  graph: ThoughtGraph;
  physics: GraphPhysics;
  /** Opens a thought, scrolled to a block for a block node. */
  onOpen(thoughtId: string, blockId: string | undefined): void;
  /** The element whose custom properties hold the theme. */
  root?: HTMLElement;
  frames?: FrameScheduler;
  /** Starts the physics worker; null keeps the physics on the interface thread. */
  createWorker?: (() => PhysicsWorkerPort) | null;
}

const defaultWorker = canStartWorkers ? startPhysicsWorker : null;

function isTouchEvent(event: Event): event is TouchEvent {
  return typeof TouchEvent !== 'undefined' && event instanceof TouchEvent;
}

export class GraphScene {
  readonly graph: ThoughtGraph;
  private readonly container: HTMLElement;
  private readonly root: HTMLElement;
  private readonly onOpen: GraphSceneOptions['onOpen'];
  private readonly renderer: Renderer;
  private readonly physics: PhysicsEngine;
  private theme: GraphTheme;
  private hover: HoverState = idleHover;
  private drag: DragState = noDrag;
  /**
   * The node the renderer considers hovered, kept from its enter and leave events, drag or not.
   * It reports a leave only for this node, so the highlight is checked against it.
   */
  private hoveredNode: string | null = null;
  private reducedMotion: boolean;
  private readonly hoverLoop: FrameLoop;
  private readonly themeObserver: MutationObserver;
  private readonly resizeObserver: ResizeObserver | null;
  private readonly motionQuery: MediaQueryList | null;
  private destroyed = false;
  private renderCount = 0;
  private renderMs = 0;
  private renderStarted = 0;

  /** Throws when the renderer cannot start (no WebGL); nothing is left behind then. */
  constructor(options: GraphSceneOptions) {
    const { container, graph } = options;
    this.container = container;
    this.graph = graph;
    this.onOpen = options.onOpen;
    this.root = options.root ?? document.documentElement;
    const frames = options.frames ?? windowFrames;

    this.theme = this.readTheme();
    recolourGraph(graph, this.theme);
    try {
      this.renderer = new Sigma(graph, container, this.rendererSettings());
    } catch (error) {
      // A renderer that failed half-way leaves its canvases behind.
      container.replaceChildren();
      throw error;
    }
    if (graph.order < SMALL_GRAPH_NODES) this.renderer.getCamera().setState({ ratio: SMALL_GRAPH_RATIO });

    this.themeObserver = new MutationObserver(() => this.applyTheme());
    this.themeObserver.observe(this.root, { attributes: true, attributeFilter: THEME_ATTRIBUTES });

    this.motionQuery = typeof matchMedia === 'function' ? matchMedia(REDUCED_MOTION_QUERY) : null;
    this.reducedMotion = this.motionQuery?.matches ?? false;
    this.motionQuery?.addEventListener('change', this.onMotionPreference);

    this.physics = new PhysicsEngine({
      graph,
      physics: options.physics,
      paused: this.reducedMotion,
      frames,
      createWorker: options.createWorker === undefined ? defaultWorker : options.createWorker,
      // Automation and the benchmarks read where the physics runs from the canvas area.
      onEngine: (kind) => {
        container.dataset.physics = kind;
      },
    });
    // Moving nodes must not refit the camera: the frame stays where the graph first was.
    this.renderer.setCustomBBox(this.renderer.getBBox());

    this.hoverLoop = new FrameLoop((seconds) => this.stepHover(seconds), frames);

    this.renderer.on('enterNode', this.onEnterNode);
    this.renderer.on('leaveNode', this.onLeaveNode);
    this.renderer.on('downNode', this.onDownNode);
    this.renderer.on('moveBody', this.onMoveBody);
    this.renderer.on('upNode', this.onReleaseOnNode);
    this.renderer.on('upStage', this.onReleaseOnStage);
    this.renderer.on('clickNode', this.onClickNode);
    this.renderer.on('beforeRender', this.onBeforeRender);
    this.renderer.on('afterRender', this.onAfterRender);
    window.addEventListener('mouseup', this.onRelease);
    window.addEventListener('touchend', this.onRelease);
    window.addEventListener('touchcancel', this.onTouchCancel);
    window.addEventListener('blur', this.onRelease);

    this.resizeObserver =
      typeof ResizeObserver === 'function'
        ? new ResizeObserver(() => this.renderer.refresh({ schedule: true }))
        : null;
    this.resizeObserver?.observe(container);
  }

  /** Whether the physics is running. */
  get moving(): boolean {
    return this.physics.active;
  }

  get cameraRatio(): number {
    return this.renderer.getCamera().getState().ratio;
  }

  /** Feeds new physics values to the simulation; a change sets it moving. */
  configure(physics: GraphPhysics): void {
    this.physics.configure(physics);
  }

  zoomIn(): void {
    void this.renderer.getCamera().animatedZoom({ duration: ZOOM_DURATION_MS });
  }

  zoomOut(): void {
    void this.renderer.getCamera().animatedUnzoom({ duration: ZOOM_DURATION_MS });
  }

  resetCamera(): void {
    void this.renderer.getCamera().animatedReset({ duration: ZOOM_DURATION_MS });
  }

  probe(): GraphProbe {
    return {
      nodePosition: (key) => {
        if (!this.graph.hasNode(key) || this.destroyed) return null;
        const { x, y } = this.renderer.graphToViewport(this.graph.getNodeAttributes(key));
        return { x, y };
      },
      nodeKeys: () => this.graph.nodes(),
      nodeColor: (key) => this.renderer.getNodeDisplayData(key)?.color ?? null,
      labelColor: () => this.renderer.getSetting('labelColor').color ?? null,
      cameraRatio: () => this.cameraRatio,
      moving: () => this.physics.active,
      engine: () => this.physics.kind,
      physicsFrames: () => this.physics.stats.frames,
      subSteps: () => this.physics.stats.subSteps,
      physicsMs: () => this.physics.stats.ms,
      subStepMs: () => this.physics.stats.subStepMs,
      renders: () => this.renderCount,
      renderMs: () => this.renderMs,
    };
  }

  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    this.physics.destroy();
    this.hoverLoop.stop();
    this.themeObserver.disconnect();
    this.resizeObserver?.disconnect();
    this.motionQuery?.removeEventListener('change', this.onMotionPreference);
    window.removeEventListener('mouseup', this.onRelease);
    window.removeEventListener('touchend', this.onRelease);
    window.removeEventListener('touchcancel', this.onTouchCancel);
    window.removeEventListener('blur', this.onRelease);
    this.container.classList.remove('dragging');
    delete this.container.dataset.physics;
    this.renderer.kill();
  }

  private readTheme(): GraphTheme {
    const style = getComputedStyle(this.root);
    return readGraphTheme((property) => style.getPropertyValue(property));
  }

  private labelStyle(settings: RendererSettings): LabelStyle {
    return {
      font: settings.labelFont,
      size: settings.labelSize,
      ink: settings.labelColor.color ?? this.theme.text,
      halo: this.theme.bg,
    };
  }

  private rendererSettings(): Partial<RendererSettings> {
    return {
      renderLabels: true,
      defaultDrawNodeLabel: (context, data, settings) =>
        drawNodeLabel(context, data, this.labelStyle(settings)),
      defaultDrawNodeHover: (context, data, settings) =>
        drawNodeHover(context, data, this.labelStyle(settings)),
      zIndex: true,
      labelColor: { color: this.theme.text },
      labelFont: LABEL_FONT,
      labelSize: LABEL_SIZE,
      labelWeight: '400',
      labelDensity: 0.8,
      labelRenderedSizeThreshold: 5,
      defaultEdgeColor: this.theme.edge,
      stagePadding: 70,
      minCameraRatio: 0.1,
      maxCameraRatio: 6,
      // The canvas area may be measured before layout settles; the resize observer catches up.
      allowInvalidContainer: true,
      // The renderer hands each reducer a fresh copy of the attributes, so it may be changed in place.
      nodeReducer: (key, data) =>
        this.hover.node === null
          ? data
          : Object.assign(data, nodeOverride(key, data, this.hover, this.theme)),
      edgeReducer: (key, data) =>
        this.hover.node === null
          ? data
          : Object.assign(data, edgeOverride(key, data, this.hover, this.theme)),
    };
  }

  private applyTheme(): void {
    const theme = this.readTheme();
    if (sameGraphTheme(theme, this.theme)) return;
    this.theme = theme;
    recolourGraph(this.graph, theme);
    this.renderer.setSetting('labelColor', { color: theme.text });
    this.renderer.setSetting('defaultEdgeColor', theme.edge);
  }

  private setHighlight(node: string | null): void {
    this.hover = highlight(this.hover, this.graph, node);
    if (this.reducedMotion) {
      this.hover = easeHover(this.hover, 0, true);
      this.renderer.refresh({ schedule: true });
    } else if (isEasing(this.hover)) {
      this.hoverLoop.start();
    }
  }

  private stepHover(seconds: number): boolean {
    this.hover = easeHover(this.hover, seconds, this.reducedMotion);
    this.renderer.refresh({ schedule: true });
    return isEasing(this.hover);
  }

  /** Ends a drag; the highlight goes to `under`, the node now under the pointer, if any. */
  private endDrag(cancelled: boolean, under: string | null): void {
    if (this.drag.node === null) {
      if (cancelled) this.drag = releaseDrag(this.drag, true);
      return;
    }
    this.physics.release();
    this.drag = releaseDrag(this.drag, cancelled);
    this.container.classList.remove('dragging');
    this.setHighlight(under);
    // Positions were set directly: a simulation built before would pull them back.
    if (this.reducedMotion) this.physics.rebuild();
  }

  private readonly onEnterNode = ({ node }: SigmaNodeEventPayload): void => {
    this.hoveredNode = node;
    if (this.drag.node === null) this.setHighlight(node);
  };

  private readonly onLeaveNode = ({ node }: SigmaNodeEventPayload): void => {
    if (this.hoveredNode === node) this.hoveredNode = null;
    if (this.drag.node === null) this.setHighlight(null);
  };

  private readonly onDownNode = ({ node, event, preventSigmaDefault }: SigmaNodeEventPayload): void => {
    const touch = isTouchEvent(event.original);
    this.drag = pressNode(node, event.x, event.y, touch ? 'touch' : 'mouse');
    this.setHighlight(node);
    this.physics.grab(node);
    if (!this.renderer.getCustomBBox()) this.renderer.setCustomBBox(this.renderer.getBBox());
    preventSigmaDefault();
  };

  private readonly onMoveBody = ({ event }: SigmaStageEventPayload): void => {
    const node = this.drag.node;
    if (node === null) {
      // After a drag the highlight may name a node the renderer no longer counts as hovered (it
      // stops looking while dragging), and would then never hear it left: hand it back to the
      // renderer's view. Its enter event, if any, follows within this same move.
      const highlighted = this.hover.target === 1 ? this.hover.node : null;
      if (highlighted !== this.hoveredNode) this.setHighlight(this.hoveredNode);
      return;
    }
    event.preventSigmaDefault();
    const original = event.original;
    if (original.cancelable) original.preventDefault();
    original.stopPropagation();
    const touches = isTouchEvent(original) ? original.touches.length : 1;
    const { state, move } = moveDrag(this.drag, event.x, event.y, touches);
    this.drag = state;
    if (move.kind === 'end') {
      this.endDrag(false, this.hoveredNode);
      return;
    }
    if (move.kind !== 'drag') return;
    this.container.classList.add('dragging');
    const { x, y } = this.renderer.viewportToGraph({ x: event.x, y: event.y });
    if (this.reducedMotion) {
      this.graph.mergeNodeAttributes(node, { x, y });
    } else {
      this.physics.move(x, y);
    }
  };

  // The renderer names what lies under the pointer at a release over the canvas; while dragging
  // it stops looking (see the `dragging` class), so this is where the highlight learns it.
  private readonly onReleaseOnNode = ({ node }: SigmaNodeEventPayload): void => this.endDrag(false, node);

  private readonly onReleaseOnStage = (): void => this.endDrag(false, null);

  private readonly onRelease = (): void => this.endDrag(false, this.hoveredNode);

  private readonly onBeforeRender = (): void => {
    this.renderStarted = performance.now();
  };

  private readonly onAfterRender = (): void => {
    this.renderCount++;
    this.renderMs += performance.now() - this.renderStarted;
  };

  private readonly onTouchCancel = (): void => this.endDrag(true, null);

  private readonly onClickNode = ({ node }: SigmaNodeEventPayload): void => {
    if (!clickOpens(this.drag) || !this.graph.hasNode(node)) return;
    const { thoughtId, kind, blockId } = this.graph.getNodeAttributes(node);
    this.onOpen(thoughtId, kind === 'block' ? blockId : undefined);
  };

  private readonly onMotionPreference = (): void => {
    this.reducedMotion = this.motionQuery?.matches ?? false;
    this.physics.setPaused(this.reducedMotion);
    this.physics.rebuild();
    if (this.reducedMotion && isEasing(this.hover)) {
      this.hoverLoop.stop();
      this.setHighlight(this.hover.target === 1 ? this.hover.node : null);
    }
  };
}
