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

// The content security policy the desktop host sends with every answer of its scheme
// (kContentSecurityPolicy in src/page_scripts.h; a host test holds the two equal). The browser
// build carries it in the page itself, so a note's remote image (a tracking pixel) stays unloaded
// there too.
const contentSecurityPolicy =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' asset: data: blob:; media-src 'self' data: blob:; " +
  "connect-src ipc: http://ipc.localhost http://127.0.0.1:4317; object-src 'none'; base-uri 'self'; " +
  "frame-src 'none'";

/** The policy as the page's first element, in built pages only: the development server injects scripts. */
function contentSecurityPolicyMeta(): Plugin {
  return {
    name: 'kavilo-content-security-policy',
    apply: 'build',
    transformIndexHtml: () => [
      {
        tag: 'meta',
        attrs: { 'http-equiv': 'Content-Security-Policy', content: contentSecurityPolicy },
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
  plugins: [react(), designTokens(), contentSecurityPolicyMeta()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // One script by design; it is read from memory, never over a network.
    chunkSizeWarningLimit: 4096,
    rolldownOptions: { output: { codeSplitting: false } },
  },
});
