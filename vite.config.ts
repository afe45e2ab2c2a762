import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// One script and one style sheet: the host embeds the output and serves it from its own scheme,
// so the page must not depend on chunk loading at run time.
export default defineConfig({
  root: 'ui',
  base: './',
  plugins: [react()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // One script by design; it is read from memory, never over a network.
    chunkSizeWarningLimit: 4096,
    rolldownOptions: { output: { codeSplitting: false } },
  },
});
