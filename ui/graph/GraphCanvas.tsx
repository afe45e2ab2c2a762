// The canvas area of the graph view: one GraphScene per built graph, its zoom buttons and caption.
// The scene is set up whenever the graph is rebuilt and torn down before the next one, or when the
// view is left.
import { Maximize2, ZoomIn, ZoomOut } from 'lucide-react';
import { useEffect, useEffectEvent, useRef } from 'react';
import type { GraphPhysics } from '../model/records';
import type { Translator } from '../shell/i18n';
import { chainedTagCount, SHARED_TAG_PAIR_LIMIT, type ThoughtGraph } from './buildThoughtGraph';
import { GraphScene, type GraphProbe } from './graphScene';

export const WEBGL_UNAVAILABLE =
  'WebGL is unavailable. You can still open every Thought from the list below.';

interface GraphCanvasProps {
  graph: ThoughtGraph;
  /** The values shown by the sliders; every change is fed to the running simulation. */
  physics: GraphPhysics;
  /** The saved values (or the defaults) a new simulation starts with. */
  savedPhysics: GraphPhysics;
  thoughtCount: number;
  /** How many of them the graph draws (fewer past the node budget). */
  drawnCount: number;
  t: Translator;
  onOpen(thoughtId: string, blockId: string | undefined): void;
  /** Reports whether the renderer could start. */
  onRendererFailed(failed: boolean): void;
  /** The renderer could not start: the canvas stays empty and without controls. */
  failed: boolean;
}

/** The canvas element with the automation probe the browser tests and benchmarks read. */
type ProbedElement = HTMLDivElement & { graphProbe?: GraphProbe };

export function GraphCanvas({
  graph,
  physics,
  savedPhysics,
  thoughtCount,
  drawnCount,
  t,
  onOpen,
  onRendererFailed,
  failed,
}: GraphCanvasProps) {
  const containerRef = useRef<ProbedElement>(null);
  const sceneRef = useRef<GraphScene | null>(null);
  // Effect events: a new scene reads the latest values without a saved physics change (or a new
  // callback) rebuilding the scene.
  const startingPhysics = useEffectEvent(() => savedPhysics);
  const open = useEffectEvent((thoughtId: string, blockId: string | undefined) => onOpen(thoughtId, blockId));
  const reportStart = useEffectEvent((failed: boolean) => onRendererFailed(failed));

  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    let scene: GraphScene;
    try {
      scene = new GraphScene({
        container,
        graph,
        physics: startingPhysics(),
        onOpen: (thoughtId, blockId) => open(thoughtId, blockId),
      });
    } catch {
      reportStart(true);
      return;
    }
    reportStart(false);
    sceneRef.current = scene;
    container.graphProbe = scene.probe();
    return () => {
      delete container.graphProbe;
      sceneRef.current = null;
      scene.destroy();
    };
  }, [graph]);

  useEffect(() => {
    sceneRef.current?.configure(physics);
  }, [physics]);

  return (
    <div className="graph-stage">
      <div ref={containerRef} className="graph-canvas" data-testid="graph-canvas" />
      <div className="graph-caption" aria-live="polite">
        <span className="graph-caption-title">{t.t('A MAP OF YOUR MIND')}</span>
        <span data-testid="graph-counts">
          {t.count(thoughtCount, 'thought')} · {t.count(graph.size, 'connection')}
        </span>
        {drawnCount < thoughtCount && (
          <span data-testid="graph-budget">
            {t.t('Showing {shown} of {total}: the most connected', {
              shown: drawnCount,
              total: thoughtCount,
            })}
          </span>
        )}
        {chainedTagCount(graph) > 0 && (
          <span data-testid="graph-chained-tags">
            {t.t('A tag on more than {limit} thoughts joins them in a chain', {
              limit: SHARED_TAG_PAIR_LIMIT,
            })}
          </span>
        )}
        <span className="graph-caption-hint">{t.t('Drag to explore · Scroll to zoom · Click to open')}</span>
      </div>
      <div className="graph-zoom" role="group" hidden={failed}>
        <button
          type="button"
          aria-label={t.t('Zoom in')}
          title={t.t('Zoom in')}
          onClick={() => sceneRef.current?.zoomIn()}
        >
          <ZoomIn aria-hidden size={16} />
        </button>
        <button
          type="button"
          aria-label={t.t('Zoom out')}
          title={t.t('Zoom out')}
          onClick={() => sceneRef.current?.zoomOut()}
        >
          <ZoomOut aria-hidden size={16} />
        </button>
        <button
          type="button"
          aria-label={t.t('Reset graph camera')}
          title={t.t('Reset graph camera')}
          onClick={() => sceneRef.current?.resetCamera()}
        >
          <Maximize2 aria-hidden size={16} />
        </button>
      </div>
    </div>
  );
}
