// Starting the app from the tests on Windows: CreateProcessW with pipes for the standard streams,
// the environment of the test plus the given variables, and kavilo.exe from beside the tests.
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/windows/windows_text.h"
#include "test_support.h"

namespace kavilo::test {
namespace {

// One argument quoted the way CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument has to be quoted too, or it would vanish from the command line and shift
    // the ones after it.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless the run ends at a quote. There the run is doubled and one
        // more escapes the quote, so one backslash and a quote become three backslashes and a
        // quote; before any other character the run is written unchanged.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // A run at the end now stands before the closing quote, so it is doubled to keep that quote
    // from being read as escaped: one trailing backslash becomes two.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// Reads until the last write end is closed, when ReadFile fails, and then closes the handle it was
// given; callers must not close it again.
std::string drain(HANDLE pipe) {
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(pipe);
    return text;
}

}  // namespace

std::filesystem::path appBinary() {
    wchar_t self[MAX_PATH * 4];
    // A null module means the running test program. The length leaves out the terminator, and the
    // binary is found beside the tests whatever the current folder is.
    const DWORD length = GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    return std::filesystem::path(std::wstring(self, length)).parent_path() / KAVILO_BINARY;
}

namespace {

// Variables a Windows program needs to start and find its system folders.
bool isSystemVariable(std::wstring name) {
    // Variable names ignore case on Windows but the comparison below does not, so Path has to
    // become PATH first.
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    for (const wchar_t* kept :
         {L"SYSTEMROOT", L"WINDIR", L"SYSTEMDRIVE", L"PATH", L"TEMP", L"TMP", L"USERPROFILE", L"APPDATA",
          L"LOCALAPPDATA", L"COMSPEC", L"PATHEXT", L"USERNAME", L"HOMEDRIVE", L"HOMEPATH", L"PROGRAMDATA",
          L"PUBLIC", L"ALLUSERSPROFILE"}) {
        if (name == kept) return true;
    }
    return false;
}

// Shared by runBinary and runBinaryClean, which differ in inheritAll. It builds the environment
// block and command line, starts the process on three pipes, and serves each pipe from its own
// thread while this thread waits for the exit. If a pipe or the process cannot be made, the result
// is the default one: exitCode -1 with timedOut false.
ProcessResult runProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment, const std::string& input,
                         std::chrono::milliseconds limit, bool inheritAll) {
    // The environment block: the test's own (or only its system variables), with the given
    // variables set over it.
    std::map<std::wstring, std::wstring, std::less<>> variables;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring text = entry;
            // The search starts at 1 because Windows keeps entries whose names begin with an
            // equals sign, such as `=C:=C:\work`; there the name is `=C:`.
            const auto equals = text.find(L'=', 1);
            if (equals == std::wstring::npos) continue;
            if (inheritAll || isSystemVariable(text.substr(0, equals)))
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : environment) variables[utf8ToWide(name)] = utf8ToWide(value);
    std::wstring block;
    for (const auto& [name, value] : variables) block += name + L"=" + value + L'\0';
    // Each entry already ends with a null; this extra one ends the block, as in A=1, null, B=2,
    // null, null.
    block += L'\0';

    const std::filesystem::path binary = appBinary();
    // The program's own path goes first because the child takes the first item as its argv[0]. The
    // string must stay writable, since CreateProcessW may modify the command line in place.
    std::wstring commandLine = quoted(binary.native());
    for (const auto& arg : args) commandLine += L" " + quoted(utf8ToWide(arg));

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&inRead, &inWrite, &inheritable, 0) ||
        !CreatePipe(&outRead, &outWrite, &inheritable, 0) ||
        !CreatePipe(&errRead, &errWrite, &inheritable, 0)) {
        return {};
    }
    // The test's own ends stay out of the child.
    for (HANDLE own : {inWrite, outRead, errRead}) SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // Handle inheritance must be on for the three standard handles to reach the child, and the
    // Unicode flag tells Windows that the block holds wide characters.
    const BOOL started = CreateProcessW(binary.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), nullptr,
                                        &startup, &process);
    // The child has its own copies by now. If this process kept outWrite or errWrite open, the
    // drains below would never see the end of the output.
    for (HANDLE childs : {inRead, outWrite, errWrite}) CloseHandle(childs);
    if (!started) {
        for (HANDLE own : {inWrite, outRead, errRead}) CloseHandle(own);
        return {};
    }
    std::thread writer([pipe = inWrite, &input] {
        DWORD written = 0;
        std::size_t done = 0;
        while (done < input.size() && WriteFile(pipe, input.data() + done,
                                                static_cast<DWORD>(input.size() - done), &written, nullptr)) {
            // WriteFile may take only part of the data, so the loop goes on from what was written.
            // It stops early when the child has closed its input.
            done += written;
        }
        CloseHandle(pipe);
    });
    std::string errText;
    std::thread errReader([&, pipe = errRead] { errText = drain(pipe); });
    ProcessResult result;
    std::thread outReader([&, pipe = outRead] { result.out = drain(pipe); });
    // The wait comes before the joins, which is why standard output also needs a thread here: a
    // child stuck on a full pipe would never exit.
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count())) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess only starts the ending, so this waits until the process is really gone
        // before its output is collected.
        WaitForSingleObject(process.hProcess, INFINITE);
        result.timedOut = true;
    }
    outReader.join();
    errReader.join();
    writer.join();
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    result.err = errText;
    // A run stopped at the limit reports -1, not the 1 handed to TerminateProcess, so it cannot
    // pass for an ordinary failure of the app.
    result.exitCode = result.timedOut ? -1 : static_cast<int>(code);
    return result;
}

}  // namespace

ProcessResult runBinary(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& environment, const std::string& input,
                        std::chrono::milliseconds limit) {
    return runProcess(args, environment, input, limit, /*inheritAll=*/true);
}

// Starts the app with just the system variables and the given ones, so settings in the tester's
// own environment do not reach it. The limit is fixed at two minutes.
ProcessResult runBinaryClean(const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& environment,
                             const std::string& input) {
    return runProcess(args, environment, input, std::chrono::minutes(2), /*inheritAll=*/false);
}

// Tells Wine from Windows by an export that only Wine's ntdll has. nullopt means no Wine; an empty
// string still means Wine, with its version unknown.
std::optional<std::string> wineVersion() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return std::nullopt;
    using WineGetVersion = const char*(__cdecl*)();
    const auto get =
        reinterpret_cast<WineGetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (get == nullptr) return std::nullopt;
    const char* version = get();
    return std::string(version != nullptr ? version : "");
}

bool isReparsePoint(const std::filesystem::path& entry) {
    const DWORD attributes = GetFileAttributesW(entry.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing entry would
    // pass for a reparse point.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void setVariable(const std::string& name, const std::optional<std::string>& value) {
    // A null value removes the variable, while an empty string leaves it defined and empty. The
    // converted strings live until the call has returned.
    SetEnvironmentVariableW(utf8ToWide(name).c_str(), value ? utf8ToWide(*value).c_str() : nullptr);
}

// A junction is a mount-point reparse point on an empty folder; Windows has no call that makes one
// but the reparse control code itself.
bool linkFolder(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code error;
    const std::wstring print = std::filesystem::absolute(target, error).make_preferred().native();
    // The substitute name is the one the system follows and needs the NT form of the path; the
    // print name is for display.
    const std::wstring substitute = L"\\??\\" + print;
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // A folder can be opened only with backup semantics, and the reparse flag opens the entry
    // itself instead of following it.
    const HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    // REPARSE_DATA_BUFFER's mount-point form: tag, sizes, then both names with their terminators.
    const auto substituteBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    const auto printBytes = static_cast<USHORT>(print.size() * sizeof(wchar_t));
    // For the target `C:\t` the print name takes 8 bytes and the substitute 16, so pathBytes is 16
    // + 2 + 8 + 2 = 28, the buffer 44, the data length 36 and the print name offset 18.
    const USHORT pathBytes = substituteBytes + sizeof(wchar_t) + printBytes + sizeof(wchar_t);
    // Eight bytes hold the tag, the data length and a reserved field, eight more the four offsets
    // and lengths. The zero fill supplies the reserved field and both terminators.
    std::vector<BYTE> buffer(8 + 8 + pathBytes, 0);
    auto put16 = [&](std::size_t at, USHORT value) { std::memcpy(buffer.data() + at, &value, sizeof value); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof tag);
    put16(4, static_cast<USHORT>(8 + pathBytes));  // data length
    put16(8, 0);                                   // substitute name offset
    put16(10, substituteBytes);
    put16(12, static_cast<USHORT>(substituteBytes + sizeof(wchar_t)));  // print name offset
    put16(14, printBytes);
    std::memcpy(buffer.data() + 16, substitute.data(), substituteBytes);
    std::memcpy(buffer.data() + 16 + substituteBytes + sizeof(wchar_t), print.data(), printBytes);
    DWORD returned = 0;
    const BOOL made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(folder);
    // Success of the call is not enough: the entry must also show as a reparse point. Otherwise
    // the folder made above is removed again, so a failure leaves nothing at the link's path.
    if (!made || !isReparsePoint(link)) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    return true;
}

bool linkFile(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code error;
    // The target is made absolute because a relative one would be read from the link's own folder.
    const auto absolute = std::filesystem::absolute(target, error).make_preferred();
    if (!CreateSymbolicLinkW(link.c_str(), absolute.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    // Wine 8 makes a Unix symbolic link that it then shows as the file it leads to, with no
    // reparse point: no link Windows could have, so none to test with.
    if (isReparsePoint(link)) return true;
    DeleteFileW(link.c_str());
    return false;
}

// Windows has no immutable flag; the cases that need one are skipped.
bool setImmutable(const std::filesystem::path&, bool) { return false; }

}  // namespace kavilo::test
