import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BridgeCheck } from './shell/BridgeCheck';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <BridgeCheck />
    </StrictMode>,
  );
}
