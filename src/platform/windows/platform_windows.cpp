#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "platform/windows/windows_text.h"
#include "url_opener.h"

namespace kavilo {
namespace {

std::optional<std::filesystem::path> knownFolder(REFKNOWNFOLDERID id) {
    wchar_t* folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder);
    const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(folder, &CoTaskMemFree);
    if (FAILED(result) || folder == nullptr || *folder == L'\0') return std::nullopt;
    return std::filesystem::path(folder);
}

}  // namespace

Result<std::filesystem::path> documentsFolder() {
    if (auto folder = knownFolder(FOLDERID_Documents)) return *folder;
    return fail("Cannot find the Documents folder");
}

std::filesystem::path userConfigFolder() {
    if (auto folder = knownFolder(FOLDERID_RoamingAppData)) return *folder;
    return std::filesystem::temp_directory_path();
}

std::filesystem::path downloadsFolder() {
    if (auto folder = knownFolder(FOLDERID_Downloads)) return *folder;
    if (auto documents = knownFolder(FOLDERID_Documents)) return *documents;
    return std::filesystem::temp_directory_path();
}

Status openWithDefaultHandler(const std::string& url) {
    // The shell hands the address to whatever is registered for its scheme, so only the four
    // schemes the opener allows ever get here, whoever calls.
    if (!isAllowedExternalUrl(url)) return fail(kRefusedAddress);
    // Some scheme handlers are COM servers; the shell wants COM on the calling thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring address = utf8ToWide(url);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    const DWORD error = GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (result <= 32) return fail("Cannot open the address: " + systemErrorText(error));
    return success();
}

std::optional<std::string> environmentVariable(const std::string& name) {
    const std::wstring wideName = utf8ToWide(name);
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        // Set to the empty text, or not set at all.
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(length);
    return wideToUtf8(value);
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(wideToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

void prepareStandardStreams() {
    // Answers and failures are UTF-8 bytes, and arguments on standard input arrive as such: no
    // "\n" to "\r\n" translation either way, and a console shows them as UTF-8.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace kavilo
