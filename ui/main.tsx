import '@fontsource-variable/onest';
import '@fontsource-variable/manrope';
import './styles/base.css';
import './styles/frame.css';
import './styles/views.css';
import './styles/dialogs.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { builtInTokenCss } from './shell/appearance';
import { AppShell } from './shell/AppShell';
import { CrashBoundary } from './shell/CrashBoundary';

// The two built-in token sets come from the same table the colour arithmetic reads, so they are
// written into the page rather than copied into a stylesheet by hand.
const tokens = document.createElement('style');
tokens.dataset.kaviloTokens = '';
tokens.textContent = builtInTokenCss();
document.head.prepend(tokens);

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
