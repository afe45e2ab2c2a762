// The Linux window shell: GTK 3 with WebKitGTK 4.1. Everything here is glue between WebKit's
// signals and HostRuntime; the host's rules live in plain classes elsewhere.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "downloads.h"
#include "page_scripts.h"
#include "platform/platform.h"
#include "platform/window_shell.h"
#include "url_opener.h"

namespace kavilo {
namespace {

constexpr const char* kResourcePrefix = "/com/kavilo/thoughts/page";
constexpr std::string_view kAppBlobPrefix = "blob:kavilo://app/";

struct Shell {
    HostRuntime* runtime = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* webView = nullptr;
    bool automation = false;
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
    if (bytes == nullptr) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gsize size = g_bytes_get_size(bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Setting the headers replaces an earlier content type, so it goes in here too.
    soup_message_headers_append(headers, "Content-Type", contentTypeFor(path));
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, contentTypeFor(path));
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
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

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (uri == nullptr || !std::string_view(uri).starts_with(kAppBlobPrefix)) {
        webkit_download_cancel(download);
        return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(chooseDownloadDestination), nullptr);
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
        [reply, context](const Result<std::string>& answer) {
            if (answer) {
                // The answer travels as JSON text and is parsed by the page: one copy of a
                // large listing instead of a tree of script values.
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
        G_OBJECT(session), [](gpointer, GObject*) { gtk_main_quit(); }, nullptr);
}

}  // namespace

int runWindowShell(const WindowConfig& config, HostRuntime& runtime, const ShellOptions& options) {
    g_set_prgname(kApplicationId);
    g_set_application_name(kProductName);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "Cannot start " << kProductName << ": cannot open the display\n";
        return 1;
    }
    if (auto started = runtime.start(); !started) {
        std::cerr << "Cannot start " << kProductName << ": " << started.error() << '\n';
        return 1;
    }

    Shell shell;
    shell.runtime = &runtime;
    shell.automation = options.automation;

    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, kAppScheme, serveAppScheme, nullptr, nullptr);
    g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure, so that 'self' in the policy matches the app's own origin.
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    if (options.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), &shell);
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, options.development);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, TRUE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    // Tests record dictation and voice notes on machines without a microphone; a person's run
    // never sees WebKit's fake devices.
    webkit_settings_set_enable_mock_capture_devices(settings, options.automation ? TRUE : FALSE);

    WebKitUserContentManager* manager = createContentManager(&shell, options);
    shell.webView = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, "user-content-manager", manager,
        "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
    g_signal_connect(shell.webView, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
    g_signal_connect(shell.webView, "create", G_CALLBACK(refuseNewView), nullptr);
    g_signal_connect(shell.webView, "permission-request", G_CALLBACK(decidePermission), nullptr);
    shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(shell.window, config.label);
    gtk_window_set_title(GTK_WINDOW(shell.window), config.title);
    gtk_window_set_default_size(GTK_WINDOW(shell.window), config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.minWidth;
    hints.min_height = config.minHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(shell.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.webView));
    g_signal_connect(shell.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect_swapped(shell.webView, "close", G_CALLBACK(gtk_widget_destroy), shell.window);
    g_unix_signal_add(
        SIGTERM,
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    g_unix_signal_add(
        SIGINT,
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);

    runtime.watchWorkspace(
        [view = shell.webView](const std::vector<std::string>& paths) { tellPageFilesChanged(view, paths); },
        postToMain);

    const std::string page = std::string(kAppOrigin) + "/" + config.page;
    webkit_web_view_load_uri(shell.webView, page.c_str());
    gtk_widget_show_all(shell.window);
    gtk_main();

    g_object_unref(manager);
    g_object_unref(settings);
    return 0;
}

}  // namespace kavilo
