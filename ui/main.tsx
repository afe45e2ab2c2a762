import '@fontsource-variable/onest';
import '@fontsource-variable/manrope';
import './styles/base.css';
import './styles/frame.css';
import './styles/views.css';
import './styles/dialogs.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppShell } from './shell/AppShell';
import { CrashBoundary } from './shell/CrashBoundary';
import { loadWorkspace } from './shell/store';

// Asked for before React's first render: the host reads the files meanwhile.
loadWorkspace();
const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <CrashBoundary>
        <AppShell />
      </CrashBoundary>
    </StrictMode>,
  );
}
