import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { builtInTokenCss } from './ui/shell/appearance/tokens.ts';

// The design tokens go into the page itself, so its first paint (the loading screen, before any
// script has run) already has the app's colours, dark ones included when the system asks for them.
function designTokens(): Plugin {
  return {
    name: 'kavilo-design-tokens',
    transformIndexHtml: () => [
      {
        tag: 'style',
        attrs: { 'data-kavilo-tokens': '' },
        children: builtInTokenCss(),
        injectTo: 'head-prepend',
      },
    ],
  };
}

// One script and one style sheet: the host embeds the output and serves it from its own scheme,
// so the page must not depend on chunk loading at run time.
export default defineConfig({
  root: 'ui',
  base: './',
  plugins: [react(), designTokens()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // One script by design; it is read from memory, never over a network.
    chunkSizeWarningLimit: 4096,
    rolldownOptions: { output: { codeSplitting: false } },
  },
});
