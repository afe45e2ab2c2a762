// The Linux window shell: GTK 3 with WebKitGTK 4.1. Everything here is glue between GTK's and
// WebKit's signals and HostRuntime; the host's rules live in plain classes elsewhere.
#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_instance.h"
#include "compositing.h"
#include "downloads.h"
#include "page_scripts.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/window_shell.h"
#include "url_opener.h"
#include "window_state.h"

namespace kavilo {
namespace {

constexpr const char* kResourcePrefix = "/com/kavilo/thoughts/page";
constexpr std::string_view kAppBlobPrefix = "blob:kavilo://app/";

constexpr const char* kIconResource = "/com/kavilo/thoughts/page/icon.svg";

struct Shell {
    HostRuntime* runtime = nullptr;
    const WindowConfig* config = nullptr;
    const ShellOptions* options = nullptr;
    GtkApplication* application = nullptr;
    GtkWidget* window = nullptr;
    // Holds the web view under the loading screen.
    GtkWidget* overlay = nullptr;
    GtkWidget* loading = nullptr;
    WebKitWebView* webView = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitSettings* settings = nullptr;
    WebKitUserContentManager* manager = nullptr;
    std::string workspaceKey;
    // Whether the web engine composites with OpenGL; decided once, before GTK starts.
    bool compositing = false;
    // The window as it last was while neither maximised nor fullscreen, and whether it is
    // maximised now: what the next start opens with.
    WindowGeometry normal;
    bool maximized = false;
    bool tracked = false;
};

const char* contentTypeFor(const std::string& path) {
    struct Type {
        const char* suffix;
        const char* type;
    };
    static constexpr Type kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
    };
    for (const auto& type : kTypes) {
        if (path.ends_with(type.suffix)) return type.type;
    }
    return "application/octet-stream";
}

void answerNotFound(WebKitURISchemeRequest* request) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Answers with what `stream` gives (`length` -1 when it is not known in advance). The content type
// goes into `headers` too, because setting the headers replaces an earlier content type. Takes
// `headers`.
void answerStream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, guint status,
                  const char* contentType, SoupMessageHeaders* headers) {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    soup_message_headers_append(headers, "Content-Type", contentType);
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, contentType);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// Answers with `bytes` as the body. Takes `headers`.
void answerBytes(WebKitURISchemeRequest* request, GBytes* bytes, guint status, const char* contentType,
                 SoupMessageHeaders* headers) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    answerStream(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), status, contentType, headers);
    g_object_unref(stream);
}

// Serves the embedded page on kavilo://app/…, with the content security policy on every answer.
void serveAppScheme(WebKitURISchemeRequest* request, gpointer) {
    bool appHost = false;
    if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr)) {
        const char* host = g_uri_get_host(uri);
        appHost = host != nullptr && std::strcmp(host, "app") == 0;
        g_uri_unref(uri);
    }
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    GBytes* bytes =
        appHost && path.find("..") == std::string::npos
            ? g_resources_lookup_data((kResourcePrefix + path).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
            : nullptr;
    if (bytes == nullptr) return answerNotFound(request);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    answerBytes(request, bytes, 200, contentTypeFor(path), headers);
    g_bytes_unref(bytes);
}

void postToMain(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

SoupMessageHeaders* listingHeaders() {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    return headers;
}

constexpr const char* kListingType = "application/json; charset=utf-8";
constexpr const char* kFailureType = "text/plain; charset=utf-8";

// Answers the listing once the host has it whole: where no socket pair can be made.
void answerListingWhole(Shell* shell, WebKitURISchemeRequest* request, bool skipped) {
    g_object_ref(request);
    shell->runtime->handleMessage(
        skipped ? R"({"command":"read_workspace","args":{"skipped":true}})"
                : R"({"command":"read_workspace"})",
        [request](Result<std::string>& answer) {
            // The text is handed over, not copied: the bytes own it until the engine has read them.
            auto* text = new std::string(answer ? std::move(answer.value()) : answer.error());
            GBytes* bytes = g_bytes_new_with_free_func(
                text->data(), text->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
                text);
            answerBytes(request, bytes, answer ? 200 : 500, answer ? kListingType : kFailureType,
                        listingHeaders());
            g_bytes_unref(bytes);
            g_object_unref(request);
        },
        postToMain);
}

// The end of the socket pair the host writes the listing into; closed when the writer lets go.
struct WriteEnd {
    int fd;
    explicit WriteEnd(int descriptor) : fd(descriptor) {}
    WriteEnd(const WriteEnd&) = delete;
    WriteEnd& operator=(const WriteEnd&) = delete;
    ~WriteEnd() { ::close(fd); }
};

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;  // the page went away (or stopped reading for a minute)
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Answers the page's workspace listing as a response body on ipc://localhost/read_workspace
// (`?skipped=1` for the listing with the files left out). Tens of megabytes travel to the page as
// bytes that it parses once, instead of as a script string built here, copied across and parsed
// there. They are streamed: the workspace thread writes the text into a socket pair while it
// reads the files, and the engine reads the other end, so the page receives the first files
// while the last are still being read. The command runs on the workspace thread in its turn; a
// failure to list the folders comes before anything is written and answers with its sentence.
void serveIpcScheme(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    bool listing = false;
    bool skipped = false;
    if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr)) {
        const char* host = g_uri_get_host(uri);
        const char* query = g_uri_get_query(uri);
        listing = host != nullptr && std::strcmp(host, "localhost") == 0 &&
                  std::strcmp(g_uri_get_path(uri), "/read_workspace") == 0 &&
                  (query == nullptr || std::strcmp(query, "skipped=1") == 0);
        skipped = query != nullptr;
        g_uri_unref(uri);
    }
    // Only the app's own page, in its own view, asks.
    if (!listing || webkit_uri_scheme_request_get_web_view(request) != shell->webView) {
        return answerNotFound(request);
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return answerListingWhole(shell, request, skipped);
    }
    // A page that stops reading for a minute must not hold the workspace thread for good.
    const timeval patience{60, 0};
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    const int readEnd = ends[0];
    auto writeEnd = std::make_shared<WriteEnd>(ends[1]);
    // Set on the workspace thread when the first piece goes out, before `done` is posted.
    auto begun = std::make_shared<std::atomic<bool>>(false);
    g_object_ref(request);
    shell->runtime->streamListing(
        skipped,
        [writeEnd, begun, request, readEnd](std::string_view piece) {
            if (!begun->exchange(true)) {
                postToMain([request, readEnd] {
                    GInputStream* stream = g_unix_input_stream_new(readEnd, /*close_fd=*/TRUE);
                    answerStream(request, stream, -1, 200, kListingType, listingHeaders());
                    g_object_unref(stream);
                    g_object_unref(request);
                });
            }
            return sendAll(writeEnd->fd, piece);
        },
        [begun, request, readEnd](const Status& outcome) {
            // Once begun, the answer is the stream, and it has ended.
            if (begun->load()) return;
            ::close(readEnd);
            const std::string sentence = outcome ? "Cannot read workspace folder" : outcome.error();
            GBytes* bytes = g_bytes_new(sentence.data(), sentence.size());
            answerBytes(request, bytes, 500, kFailureType, listingHeaders());
            g_bytes_unref(bytes);
            g_object_unref(request);
        },
        postToMain);
}

bool isAppAddress(const char* uri) {
    const std::string prefix = std::string(kAppOrigin) + "/";
    return uri != nullptr && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

// WebKit allows whatever the host does not decide, so every navigation is decided here.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri != nullptr && std::string_view(uri).starts_with(kAppBlobPrefix)) {
            // The page offers files it made (the backup archive) as blob addresses: save them,
            // never show them in place of the app.
            webkit_policy_decision_download(decision);
        } else if (isAppAddress(uri)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    return FALSE;
}

// The page may record voice notes: microphone access for the app's own page, nothing else
// (no camera, location, notifications or other origins).
gboolean decidePermission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_audio_device(media) &&
            !webkit_user_media_permission_is_for_video_device(media) &&
            isAppAddress(webkit_web_view_get_uri(view))) {
            webkit_permission_request_allow(request);
            return TRUE;
        }
    }
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean chooseDownloadDestination(WebKitDownload* download, gchar* suggestedName, gpointer) {
    const auto folder = downloadsFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto target = chooseDownloadPath(folder, suggestedName != nullptr ? suggestedName : "");
    gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

// Tells the page where its download went, or that it failed, so it can say so to the person.
void reportDownload(WebKitDownload* download, const std::optional<std::string>& path) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    if (view == nullptr) return;
    const std::string script = downloadReportScript(path);
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

void onDownloadFinished(WebKitDownload* download, gpointer data) {
    // "failed" comes before "finished" for a download that did not complete.
    if (g_object_get_data(G_OBJECT(download), "kavilo-failed") != nullptr) return;
    (void)data;
    const char* destination = webkit_download_get_destination(download);
    gchar* file = destination != nullptr ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
    gchar* shown = file != nullptr ? g_filename_display_name(file) : nullptr;
    reportDownload(download, shown != nullptr ? std::optional<std::string>(shown) : std::nullopt);
    g_free(shown);
    g_free(file);
}

void onDownloadFailed(WebKitDownload* download, GError*, gpointer) {
    g_object_set_data(G_OBJECT(download), "kavilo-failed", GINT_TO_POINTER(1));
    reportDownload(download, std::nullopt);
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (uri == nullptr || !std::string_view(uri).starts_with(kAppBlobPrefix)) {
        webkit_download_cancel(download);
        return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(chooseDownloadDestination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(onDownloadFinished), nullptr);
}

// Tells the page which workspace files other programs changed. The page listens for this event
// and reads the files itself; the paths carry nothing it could not ask for.
void tellPageFilesChanged(WebKitWebView* view, const std::vector<std::string>& paths) {
    const std::string script =
        "window.dispatchEvent(new CustomEvent('kavilo-files-changed', {detail: " +
        nlohmann::json(paths).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}));";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

GtkWidget* refuseNewView(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean onCommandMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (!jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply, "Malformed command message");
        return TRUE;
    }
    gchar* text = jsc_value_to_string(value);
    std::string message(text);
    g_free(text);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    shell->runtime->handleMessage(
        message,
        [reply, context](Result<std::string>& answer) {
            if (answer) {
                // The answer travels as JSON text and is parsed by the page, rather than as a
                // tree of script values. (The listing comes as a response body: serveIpcScheme.)
                JSCValue* result = jsc_value_new_string(context, answer.value().c_str());
                webkit_script_message_reply_return_value(reply, result);
                g_object_unref(result);
            } else {
                webkit_script_message_reply_return_error_message(reply, answer.error().c_str());
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        },
        postToMain);
    return TRUE;
}

gboolean onOpenUrlMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer) {
    gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : g_strdup("");
    const Status opened = openExternalUrl(text);
    g_free(text);
    if (opened) {
        JSCValue* result = jsc_value_new_null(jsc_value_get_context(value));
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
    } else {
        webkit_script_message_reply_return_error_message(reply, opened.error().c_str());
    }
    return TRUE;
}

WebKitUserContentManager* createContentManager(Shell* shell, const ShellOptions& options) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    const std::string bridge = bridgeScript(options.accountPage);
    for (const char* source : {bridge.c_str(), kLinkOpenerScript}) {
        WebKitUserScript* script =
            webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "kavilo", nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "kaviloOpenUrl", nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::kavilo", G_CALLBACK(onCommandMessage),
                     shell);
    g_signal_connect(manager, "script-message-with-reply-received::kaviloOpenUrl",
                     G_CALLBACK(onOpenUrlMessage), shell);
    return manager;
}

WebKitWebView* automationWebView(WebKitAutomationSession*, gpointer data) {
    return static_cast<Shell*>(data)->webView;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    g_signal_connect(session, "create-web-view", G_CALLBACK(automationWebView), data);
    // A session that fails or ends must not leave the app running for nobody.
    g_object_weak_ref(
        G_OBJECT(session),
        [](gpointer application, GObject*) { g_application_quit(G_APPLICATION(application)); },
        static_cast<Shell*>(data)->application);
}

// --- Remembered window geometry --------------------------------------------------------------

std::filesystem::path windowStateFile() {
    return userConfigFolder() / "kavilo-voriruza" / "window-state.json";
}

WindowStates readWindowStates() {
    gchar* text = nullptr;
    gsize length = 0;
    WindowStates states;
    if (g_file_get_contents(windowStateFile().c_str(), &text, &length, nullptr)) {
        states = WindowStates::parse(std::string_view(text, length));
    }
    g_free(text);
    return states;
}

void saveWindowState(const Shell& shell) {
    if (!shell.tracked) return;
    WindowStates states = readWindowStates();
    WindowGeometry geometry = shell.normal;
    geometry.maximized = shell.maximized;
    states.remember(shell.workspaceKey, pathToUtf8(workspaceIdentity(shell.options->workspace)), geometry);
    const auto file = windowStateFile();
    g_mkdir_with_parents(file.parent_path().c_str(), 0700);
    const std::string text = states.format();
    // Written through a temporary file and a rename, so a crash never leaves half a file. Losing
    // it costs a window at its default size, nothing of the person's work.
    g_file_set_contents(file.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

std::vector<ScreenArea> screenAreas() {
    std::vector<ScreenArea> areas;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return areas;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area;
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
        areas.push_back({area.x, area.y, area.width, area.height});
    }
    return areas;
}

// Only X11 tells and obeys window positions; under Wayland the compositor places windows.
// (Tested by type name: gdkx.h brings in Xlib, whose macros clash with ordinary names.)
bool positionsKnown() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkX11Display") == 0;
}

gboolean onConfigure(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    GdkWindow* window = gtk_widget_get_window(widget);
    const GdkWindowState state = window != nullptr ? gdk_window_get_state(window) : GdkWindowState{};
    if ((state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) == 0) {
        gtk_window_get_size(GTK_WINDOW(widget), &shell->normal.width, &shell->normal.height);
        if (positionsKnown()) {
            int x = 0;
            int y = 0;
            gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
            shell->normal.x = x;
            shell->normal.y = y;
        }
        shell->tracked = true;
    }
    return FALSE;
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    return FALSE;
}

void applyGeometry(Shell& shell) {
    const WindowGeometry placed =
        placeWindow(readWindowStates().find(shell.workspaceKey), *shell.config, screenAreas());
    gtk_window_set_default_size(GTK_WINDOW(shell.window), placed.width, placed.height);
    if (placed.x && placed.y && positionsKnown())
        gtk_window_move(GTK_WINDOW(shell.window), *placed.x, *placed.y);
    if (placed.maximized) gtk_window_maximize(GTK_WINDOW(shell.window));
    shell.normal = placed;
    shell.maximized = placed.maximized;
}

// --- Window icon -----------------------------------------------------------------------------

// The installed icon when there is one (it follows the icon theme); otherwise the program's own
// copy of the logo, so a build run from its folder has its icon too.
void setWindowIcon(GtkWindow* window) {
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kApplicationId)) {
        gtk_window_set_icon_name(window, kApplicationId);
        return;
    }
    GList* icons = nullptr;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        if (GdkPixbuf* icon =
                gdk_pixbuf_new_from_resource_at_scale(kIconResource, size, size, TRUE, nullptr)) {
            icons = g_list_append(icons, icon);
        }
    }
    if (icons != nullptr) gtk_window_set_icon_list(window, icons);
    g_list_free_full(icons, g_object_unref);
}

// --- Loading screen --------------------------------------------------------------------------

// WebKit follows the same choice when it answers the page's prefers-color-scheme.
bool prefersDark() {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme, nullptr);
    const bool darkTheme = theme != nullptr && g_str_has_suffix(theme, "-dark");
    g_free(theme);
    return dark || darkTheme;
}

// The web engine needs a moment to start its processes before the page can draw anything. Until
// the page is on screen the window shows the same loading screen, drawn by GTK, so the person sees
// at once that the app is opening rather than an empty window.
GtkWidget* createLoadingScreen(bool dark) {
    const LoadingColors colors = loadingColors(dark);
    GtkCssProvider* css = gtk_css_provider_new();
    const std::string rules =
        std::string(".kavilo-loading { background-color: ") + colors.background +
        "; }\n.kavilo-loading-title { color: " + colors.text +
        "; font-size: 24px; font-weight: bold; }\n.kavilo-loading-line { color: " + colors.muted +
        "; font-size: 14px; }\n";
    gtk_css_provider_load_from_data(css, rules.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    GtkWidget* screen = gtk_event_box_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(screen), "kavilo-loading");
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    GtkWidget* title = gtk_label_new(kProductName);
    gtk_style_context_add_class(gtk_widget_get_style_context(title), "kavilo-loading-title");
    GtkWidget* line = gtk_label_new(kLoadingLine);
    gtk_style_context_add_class(gtk_widget_get_style_context(line), "kavilo-loading-line");
    gtk_box_pack_start(GTK_BOX(column), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), line, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(screen), column);
    return screen;
}

void removeLoadingScreen(Shell* shell) {
    if (shell->loading == nullptr) return;
    gtk_widget_destroy(shell->loading);
    shell->loading = nullptr;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // The page has drawn its own loading screen by now; a frame later it is on screen too.
    g_timeout_add(
        50,
        [](gpointer shell) -> gboolean {
            removeLoadingScreen(static_cast<Shell*>(shell));
            return G_SOURCE_REMOVE;
        },
        data);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    removeLoadingScreen(static_cast<Shell*>(data));
    return FALSE;
}

// --- The main window -------------------------------------------------------------------------

std::optional<std::string_view> environmentValue(const char* name) {
    const char* value = g_getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string_view>(value);
}

void createWebView(Shell& shell) {
    const ShellOptions& options = *shell.options;
    shell.context = webkit_web_context_new();
    // One page from memory: no web cache to fill, which keeps the engine's memory down.
    webkit_web_context_set_cache_model(shell.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(shell.context, kAppScheme, serveAppScheme, nullptr, nullptr);
    webkit_web_context_register_uri_scheme(shell.context, kIpcScheme, serveIpcScheme, &shell, nullptr);
    g_signal_connect(shell.context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.context);
    // Secure, so that 'self' in the policy matches the app's own origin.
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    // The page fetches the listing from the bridge's own origin, which its policy names ("ipc:").
    webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
    if (options.automation) {
        webkit_web_context_set_automation_allowed(shell.context, TRUE);
        g_signal_connect(shell.context, "automation-started", G_CALLBACK(onAutomationStarted), &shell);
    }

    shell.settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(shell.settings, options.development);
    webkit_settings_set_javascript_can_open_windows_automatically(shell.settings, FALSE);
    webkit_settings_set_enable_webgl(shell.settings, TRUE);
    if (!shell.compositing) {
        webkit_settings_set_hardware_acceleration_policy(shell.settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    webkit_settings_set_enable_media_stream(shell.settings, TRUE);
    // Tests record dictation and voice notes on machines without a microphone; a person's run
    // never sees WebKit's fake devices.
    webkit_settings_set_enable_mock_capture_devices(shell.settings, options.automation ? TRUE : FALSE);

    shell.manager = createContentManager(&shell, options);
    shell.webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context,
                                                 "settings", shell.settings, "user-content-manager",
                                                 shell.manager, "is-controlled-by-automation",
                                                 options.automation ? TRUE : FALSE, nullptr));
    g_signal_connect(shell.webView, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
    g_signal_connect(shell.webView, "create", G_CALLBACK(refuseNewView), nullptr);
    g_signal_connect(shell.webView, "permission-request", G_CALLBACK(decidePermission), nullptr);
    g_signal_connect(shell.webView, "load-changed", G_CALLBACK(onLoadChanged), &shell);
    g_signal_connect(shell.webView, "load-failed", G_CALLBACK(onLoadFailed), &shell);
}

void createWindow(Shell& shell) {
    const WindowConfig& config = *shell.config;
    const bool dark = prefersDark();
    shell.window = gtk_application_window_new(shell.application);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(shell.window), FALSE);
    gtk_widget_set_name(shell.window, config.label);
    gtk_window_set_title(GTK_WINDOW(shell.window), config.title);
    GdkGeometry hints{};
    hints.min_width = config.minWidth;
    hints.min_height = config.minHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(shell.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    applyGeometry(shell);
    g_signal_connect(shell.window, "configure-event", G_CALLBACK(onConfigure), &shell);
    g_signal_connect(shell.window, "window-state-event", G_CALLBACK(onWindowState), &shell);
    g_signal_connect(
        shell.window, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<Shell*>(data)->window = nullptr; }), &shell);

    static const GActionEntry kWindowActions[] = {
        {"close",
         [](GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); },
         nullptr,
         nullptr,
         nullptr,
         {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(shell.window), kWindowActions, G_N_ELEMENTS(kWindowActions),
                                    shell.window);

    shell.overlay = gtk_overlay_new();
    shell.loading = createLoadingScreen(dark);
    gtk_overlay_add_overlay(GTK_OVERLAY(shell.overlay), shell.loading);
    gtk_container_add(GTK_CONTAINER(shell.window), shell.overlay);
    gtk_widget_show_all(shell.window);
}

// The icon is looked up in the theme or rendered from the logo, a noticeable part of a start:
// it waits until the loop is idle, after the window and the page's start.
gboolean setWindowIconWhenIdle(gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->window != nullptr) setWindowIcon(GTK_WINDOW(shell->window));
    return G_SOURCE_REMOVE;
}

void startPage(Shell& shell) {
    if (shell.webView != nullptr || shell.window == nullptr) return;
    createWebView(shell);
    // Whatever the page has not drawn yet is the page's background, never a white flash.
    GdkRGBA background;
    gdk_rgba_parse(&background, loadingColors(prefersDark()).background);
    webkit_web_view_set_background_color(shell.webView, &background);
    gtk_container_add(GTK_CONTAINER(shell.overlay), GTK_WIDGET(shell.webView));
    gtk_widget_show(GTK_WIDGET(shell.webView));
    g_signal_connect_swapped(shell.webView, "close", G_CALLBACK(gtk_widget_destroy), shell.window);

    const std::string page = std::string(kAppOrigin) + "/" + shell.config->page;
    webkit_web_view_load_uri(shell.webView, page.c_str());
    // Served from the first message on: the page cannot send one before this returns to the loop.
    shell.runtime->start(shell.options->workspace);
    shell.runtime->watchWorkspace(
        [view = shell.webView](const std::vector<std::string>& paths) { tellPageFilesChanged(view, paths); },
        postToMain);
    g_idle_add_full(G_PRIORITY_LOW, setWindowIconWhenIdle, &shell, nullptr);
}

gboolean startPageWhenIdle(gpointer data) {
    startPage(*static_cast<Shell*>(data));
    return G_SOURCE_REMOVE;
}

gboolean onLoadingScreenDrawn(GtkWidget* loading, cairo_t*, gpointer data) {
    g_signal_handlers_disconnect_by_func(loading, reinterpret_cast<gpointer>(onLoadingScreenDrawn), data);
    g_idle_add(startPageWhenIdle, data);
    return FALSE;
}

void onActivate(GApplication*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->window != nullptr) {
        // Started again on this workspace: the window that is already open comes forward.
        gtk_window_present(GTK_WINDOW(shell->window));
        return;
    }
    // The window with its loading screen comes first, and the web engine after its first frame:
    // creating the web view sets up the engine's graphics, which takes hundreds of milliseconds
    // (more with software rendering), and the person should not look at nothing meanwhile. The
    // time-out covers a window that is never drawn, such as one that starts minimised.
    createWindow(*shell);
    g_signal_connect_after(shell->loading, "draw", G_CALLBACK(onLoadingScreenDrawn), shell);
    g_timeout_add(300, startPageWhenIdle, shell);
}

void onStartup(GApplication* application, gpointer) {
    static const GActionEntry kAppActions[] = {
        {"quit",
         [](GSimpleAction*, GVariant*, gpointer app) { g_application_quit(G_APPLICATION(app)); },
         nullptr,
         nullptr,
         nullptr,
         {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(application), kAppActions, G_N_ELEMENTS(kAppActions),
                                    application);
    const char* quit[] = {"<Control>q", nullptr};
    const char* close[] = {"<Control>w", nullptr};
    gtk_application_set_accels_for_action(GTK_APPLICATION(application), "app.quit", quit);
    gtk_application_set_accels_for_action(GTK_APPLICATION(application), "win.close", close);
}

gboolean quitOnSignal(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_REMOVE;
}

}  // namespace

int runWindowShell(const WindowConfig& config, HostRuntime& runtime, const ShellOptions& options) {
    g_set_prgname(kApplicationId);
    g_set_application_name(kProductName);
    // The window's class names the installed .desktop entry, so docks show its icon and name.
    gdk_set_program_class(kApplicationId);
    const bool compositing = wantsCompositing(environmentValue("KAVILO_COMPOSITING"),
                                              environmentValue("LIBGL_ALWAYS_SOFTWARE"), "/dev/dri");
    // GDK picks its OpenGL visuals while it opens the display, which starts Mesa and loads LLVM:
    // about 110 ms before the window can appear, for nothing when the engine will not composite.
    // The setting is read once, here, so it is taken back at once: the programs the app starts,
    // such as a browser for a link, must not inherit it (no other thread reads the environment
    // yet: the workers wait for the page's first request). A GDK_GL the person set stays theirs.
    const bool skipGl = !compositing && g_getenv("GDK_GL") == nullptr;
    if (skipGl) g_setenv("GDK_GL", "disable", TRUE);
    const bool displayOpened = gtk_init_check(nullptr, nullptr);
    if (skipGl) g_unsetenv("GDK_GL");
    if (!displayOpened) {
        std::cerr << "Cannot start " << kProductName << ": cannot open the display\n";
        return 1;
    }

    Shell shell;
    shell.compositing = compositing;
    shell.runtime = &runtime;
    shell.config = &config;
    shell.options = &options;
    shell.workspaceKey = workspaceKey(options.workspace);

    // One instance per workspace: the identifier names the workspace, so a second start on the same
    // folder reaches this process (over the session bus) instead of opening a window of its own.
    const std::string id = instanceApplicationId(options.workspace);
    shell.application = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(shell.application, "startup", G_CALLBACK(onStartup), &shell);
    g_signal_connect(shell.application, "activate", G_CALLBACK(onActivate), &shell);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(shell.application), nullptr, &error)) {
        std::cerr << "Cannot start " << kProductName << ": " << (error != nullptr ? error->message : "")
                  << '\n';
        g_clear_error(&error);
        g_object_unref(shell.application);
        return 1;
    }
    if (g_application_get_is_remote(G_APPLICATION(shell.application))) {
        g_application_activate(G_APPLICATION(shell.application));
        std::cout << kProductName << " is already open on "
                  << pathToUtf8(workspaceIdentity(options.workspace)) << "; its window comes to the front.\n";
        g_object_unref(shell.application);
        return 0;
    }

    g_unix_signal_add(SIGTERM, quitOnSignal, shell.application);
    g_unix_signal_add(SIGINT, quitOnSignal, shell.application);
    const int status = g_application_run(G_APPLICATION(shell.application), 0, nullptr);
    saveWindowState(shell);

    if (shell.manager != nullptr) g_object_unref(shell.manager);
    if (shell.settings != nullptr) g_object_unref(shell.settings);
    return status;
}

}  // namespace kavilo
