#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kavilo {

// The bridge's own origin: the workspace listing comes from here as a response body.
inline constexpr const char* kIpcScheme = "ipc";
inline constexpr const char* kListingAddress = "ipc://localhost/read_workspace";

// Placed into the page before its own scripts. The page sees one frozen global, `__kaviloHost`,
// whose presence also tells it that it runs on the desktop. Host failures reach the page as the
// plain message string. `accountPage` is the account web page of the service this installation
// talks to (null when KAVILO_SERVICE_URL names no usable server): the page opens account addresses
// on its origin only, so a self-hosted server's pages open and nobody else's do.
inline std::string bridgeScript(const std::optional<std::string>& accountPage) {
    const std::string page = accountPage ? nlohmann::json(*accountPage).dump() : "null";
    return R"JS((() => {
  const handlers = window.webkit.messageHandlers;
  const fetchBody = window.fetch.bind(window);
  const message = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e));
  // The listing (tens of megabytes) comes as a response body: no script string is built for it in
  // the host and copied across.
  // Arguments that are not an object get the bridge's own refusal through a message.
  const listing = (args) => {
    if (args != null && (typeof args !== 'object' || Array.isArray(args))) return null;
    return fetchBody(')JS" +
           std::string(kListingAddress) +
           R"JS(' + (args && args.skipped === true ? '?skipped=1' : ''), { cache: 'no-store' }).then(
      async (response) => {
        // text() and JSON.parse take less than json() on a listing of tens of megabytes.
        const text = await response.text();
        if (response.ok) return JSON.parse(text);
        throw text;
      },
      (e) => { throw message(e); });
  };
  const host = Object.freeze({
    invoke: (command, args) =>
      (String(command) === 'read_workspace' && listing(args)) ||
      handlers.kavilo.postMessage(JSON.stringify({ command: String(command), args: args ?? null })).then(
        (text) => JSON.parse(text),
        (e) => { throw message(e); }),
    openUrl: (url) =>
      handlers.kaviloOpenUrl.postMessage(String(url)).then(
        () => undefined,
        (e) => { throw message(e); }),
    accountPage: )JS" +
           page + R"JS(,
  });
  Object.defineProperty(window, '__kaviloHost', { value: host, writable: false, configurable: false });
})();)JS";
}

// Opens web, mail and phone links meant for a new window in the system's handler. Registered on
// window in the bubble phase, so page handlers have had their chance to cancel the click.
inline constexpr const char* kLinkOpenerScript = R"JS(window.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const anchor = event.target instanceof Element ? event.target.closest('a') : null;
  if (!anchor || !anchor.href) return;
  if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
  let scheme;
  try { scheme = new URL(anchor.href).protocol; } catch { return; }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(scheme)) return;
  event.preventDefault();
  window.__kaviloHost.openUrl(anchor.href).catch(() => {});
});)JS";

// Tells the page how a download it offered ended: the file's path as the person would type it, or
// null when it failed. The page listens for this event to say where its backup went.
inline std::string downloadReportScript(const std::optional<std::string>& path) {
    const nlohmann::json detail = {{"path", path ? nlohmann::json(*path) : nlohmann::json(nullptr)}};
    return "window.dispatchEvent(new CustomEvent('kavilo-download', { detail: " + detail.dump() + " }));";
}

// The page's content security policy, sent with every response of the app's scheme.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' asset: data: blob:; media-src 'self' data: blob:; "
    "connect-src ipc: http://ipc.localhost http://127.0.0.1:4317; object-src 'none'; base-uri 'self'; "
    "frame-src 'none'";

inline constexpr const char* kAppScheme = "kavilo";
inline constexpr const char* kAppOrigin = "kavilo://app";

}  // namespace kavilo
