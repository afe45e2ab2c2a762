import { useEffect, useState } from 'react';
import { invokeHost, isDesktopHost } from '../host/bridge';

type State =
  | { kind: 'loading' }
  | { kind: 'browser' }
  | { kind: 'ready'; location: string; files: number }
  | { kind: 'failed'; message: string };

// Temporary start screen: shows that the page reaches the host through the bridge.
export function BridgeCheck() {
  const [state, setState] = useState<State>(() =>
    isDesktopHost() ? { kind: 'loading' } : { kind: 'browser' },
  );

  useEffect(() => {
    if (!isDesktopHost()) return;
    let live = true;
    Promise.all([
      invokeHost<string>('workspace_location'),
      invokeHost<Record<string, string>>('read_workspace'),
    ])
      .then(([location, files]) => {
        if (live) setState({ kind: 'ready', location, files: Object.keys(files).length });
      })
      .catch((reason: unknown) => {
        if (live) setState({ kind: 'failed', message: typeof reason === 'string' ? reason : String(reason) });
      });
    return () => {
      live = false;
    };
  }, []);

  return (
    <main style={{ fontFamily: 'sans-serif', padding: '2rem' }}>
      <h1>Kavilo Voriruza</h1>
      {state.kind === 'loading' && <p>Loading…</p>}
      {state.kind === 'browser' && <p data-testid="mode">Browser mode</p>}
      {state.kind === 'ready' && (
        <>
          <p data-testid="location">{state.location}</p>
          <p>
            Files: <span data-testid="file-count">{state.files}</span>
          </p>
        </>
      )}
      {state.kind === 'failed' && <p data-testid="failure">{state.message}</p>}
    </main>
  );
}
