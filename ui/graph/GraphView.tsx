// Main view `graph`: the whole thought graph with its filters, physics panel, camera controls,
// caption and thought index. Reads the application store; the only thing it saves is the
// layout's graph physics.
import { useCallback, useMemo, useState } from 'react';
import { useStore } from 'zustand';
import { appStore, workspaceCommands, type AppState } from '../model/store';
import type { GraphPhysics } from '../model/records';
import { getTranslator } from '../shell/i18n';
import { GraphCanvas, WEBGL_UNAVAILABLE } from './GraphCanvas';
import { filterGraphThoughts, graphEmptyState, tagChoices } from './graphFilter';
import { GraphToolbar } from './GraphToolbar';
import { PhysicsPanel } from './PhysicsPanel';
import { physicsToSave, savedPhysics, withPhysicsValue, type PhysicsKey } from './physicsPanel';
import { PHYSICS_KEYS } from './simulationState';
import { ThoughtIndex } from './ThoughtIndex';
import { useThoughtGraph } from './useThoughtGraph';
import './GraphView.css';

const selectThoughts = (state: AppState) => state.thoughts;
const selectBusy = (state: AppState) => state.busy;
const selectLanguage = (state: AppState) => state.workspace.language;
const selectSavedPhysics = (state: AppState) => state.workspace.layout.graphPhysics;

/** A value key of physics, so a layout commit that leaves them equal is not taken for a change. */
function physicsKey(physics: GraphPhysics): string {
  return PHYSICS_KEYS.map((key) => physics[key]).join('/');
}

/** Saves the shown values unless the store is busy or they equal the saved ones. */
function savePhysics(values: GraphPhysics): void {
  const { workspace, busy, changeLayout } = appStore.getState();
  const next = physicsToSave(values, workspace.layout.graphPhysics, busy);
  if (!next) return;
  workspaceCommands.reportFailure(
    changeLayout((layout) => {
      layout.graphPhysics = next;
    }),
  );
}

function openThought(thoughtId: string, blockId?: string): void {
  appStore.getState().open(thoughtId, blockId);
}

export function GraphView() {
  const thoughts = useStore(appStore, selectThoughts);
  const busy = useStore(appStore, selectBusy);
  const t = getTranslator(useStore(appStore, selectLanguage));
  const layoutPhysics = useStore(appStore, selectSavedPhysics);
  const saved = useMemo(() => savedPhysics(layoutPhysics), [layoutPhysics]);

  const [detailed, setDetailed] = useState(false);
  const [sharedTags, setSharedTags] = useState(false);
  const [search, setSearch] = useState('');
  const [tag, setTag] = useState('');
  const [rendererFailed, setRendererFailed] = useState(false);

  // The shown values follow the saved ones whenever those change (a save, an undo).
  const [values, setValues] = useState(saved);
  const [followed, setFollowed] = useState(() => physicsKey(saved));
  if (followed !== physicsKey(saved)) {
    setFollowed(physicsKey(saved));
    setValues(saved);
  }

  const shown = useMemo(() => filterGraphThoughts(thoughts, { search, tag }), [thoughts, search, tag]);
  // Built after the view paints; a large workspace draws its most connected part, and the caption
  // says how much of it.
  const built = useThoughtGraph(shown, detailed, sharedTags);
  const tags = useMemo(() => tagChoices(thoughts, tag), [thoughts, tag]);

  const changeValue = useCallback(
    (key: PhysicsKey, text: string) => setValues((current) => withPhysicsValue(current, key, text)),
    [],
  );
  // A slider's change event is flushed before its release, so `values` is current here.
  const commitValues = () => savePhysics(values);
  const resetValues = () => {
    const defaults = savedPhysics(undefined);
    setValues(defaults);
    savePhysics(defaults);
  };

  const empty = shown.length === 0 ? graphEmptyState(thoughts.length > 0) : null;

  return (
    <section className="graph-view" aria-label={t.t('Graph')} data-testid="graph-view">
      <GraphToolbar
        t={t}
        detailed={detailed}
        onDetailed={setDetailed}
        search={search}
        onSearch={setSearch}
        tag={tag}
        tags={tags}
        onTag={setTag}
        sharedTags={sharedTags}
        onSharedTags={setSharedTags}
      />
      <PhysicsPanel
        language={t.language}
        values={values}
        busy={busy}
        onChange={changeValue}
        onCommit={commitValues}
        onReset={resetValues}
      />
      {empty ? (
        <div className="graph-empty" data-testid="graph-empty">
          <p className="graph-empty-title">{t.t(empty.title)}</p>
          <p className="graph-empty-hint">{t.t(empty.hint)}</p>
        </div>
      ) : (
        <>
          {rendererFailed && (
            <p className="graph-error" role="alert" data-testid="graph-error">
              {t.t(WEBGL_UNAVAILABLE)}
            </p>
          )}
          {built ? (
            <GraphCanvas
              graph={built.graph}
              physics={values}
              savedPhysics={saved}
              thoughtCount={shown.length}
              drawnCount={built.drawnCount}
              t={t}
              onOpen={openThought}
              onRendererFailed={setRendererFailed}
              failed={rendererFailed}
            />
          ) : (
            <div className="graph-stage" data-testid="graph-building" aria-busy="true" />
          )}
        </>
      )}
      <ThoughtIndex
        key={rendererFailed ? 'open' : 'closed'}
        t={t}
        thoughts={shown}
        initiallyOpen={rendererFailed}
        onOpen={openThought}
      />
    </section>
  );
}
