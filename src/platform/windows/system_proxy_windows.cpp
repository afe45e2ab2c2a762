// The system's proxy settings on Windows: the current user's configuration (what the Internet
// Options dialog and the Settings app edit), read through WinHTTP, with its automatic
// configuration script or detection when one is set.
#include <windows.h>
// After windows.h, which it needs.
#include <winhttp.h>

#include "app_info.h"
#include "platform/windows/windows_text.h"
#include "system_proxy.h"

namespace kavilo {
namespace {

std::vector<std::wstring> splitList(std::wstring_view list) {
    std::vector<std::wstring> entries;
    std::wstring current;
    for (wchar_t c : list) {
        if (c == L';' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            if (!current.empty()) entries.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) entries.push_back(std::move(current));
    return entries;
}

// A proxy list as Windows writes it: "host:port", or per scheme "http=host:port;https=host:port".
// The entry for the target's scheme wins over a general one.
std::optional<std::string> proxyFor(std::wstring_view list, const std::string& scheme) {
    std::optional<std::wstring> general;
    const std::wstring prefix = utf8ToWide(scheme) + L"=";
    for (const auto& entry : splitList(list)) {
        if (entry.starts_with(prefix)) return "http://" + wideToUtf8(entry.substr(prefix.size()));
        if (entry.find(L'=') == std::wstring::npos && !general) general = entry;
    }
    if (!general) return std::nullopt;
    if (general->find(L"://") != std::wstring::npos) return wideToUtf8(*general);
    return "http://" + wideToUtf8(*general);
}

// The answer of the automatic configuration (a script at an address, or found by detection);
// nullopt when it gives none, so the manual settings apply.
std::optional<SystemProxy> automaticProxy(const WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& config,
                                          const Url& target) {
    if (!config.fAutoDetect && config.lpszAutoConfigUrl == nullptr) return std::nullopt;
    const HINTERNET session = WinHttpOpen(utf8ToWide(kProductName).c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) return std::nullopt;
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (config.lpszAutoConfigUrl != nullptr) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
    }
    if (config.fAutoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    std::optional<SystemProxy> result;
    if (WinHttpGetProxyForUrl(session, utf8ToWide(target.href()).c_str(), &options, &info)) {
        result = SystemProxy{};
        if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy != nullptr) {
            result->proxyUrl = proxyFor(info.lpszProxy, target.scheme);
        }
        if (info.lpszProxy != nullptr) GlobalFree(info.lpszProxy);
        if (info.lpszProxyBypass != nullptr) GlobalFree(info.lpszProxyBypass);
    }
    WinHttpCloseHandle(session);
    return result;
}

}  // namespace

SystemProxy systemProxyFor(const Url& target) {
    // The loopback address never goes through a proxy, whatever the settings say.
    if (isLoopbackHost(target.hostname())) return {};
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return {};
    SystemProxy proxy;
    if (auto automatic = automaticProxy(config, target)) {
        proxy = std::move(*automatic);
    } else if (config.lpszProxy != nullptr) {
        proxy.proxyUrl = proxyFor(config.lpszProxy, target.scheme);
        // Handed on in WinHTTP's own form ("<local>", "*.example.com"), which the WinHTTP
        // client applies; commas separate the entries as in curl's list.
        if (config.lpszProxyBypass != nullptr) {
            for (const auto& entry : splitList(config.lpszProxyBypass)) {
                if (!proxy.noProxyHosts.empty()) proxy.noProxyHosts += ',';
                proxy.noProxyHosts += wideToUtf8(entry);
            }
        }
    }
    for (wchar_t* text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
        if (text != nullptr) GlobalFree(text);
    }
    return proxy;
}

}  // namespace kavilo
