// Commit batches against a small workspace with odd objects and links in it, with one step of the
// file system made to fail. Whatever happens: nothing outside the workspace changes, a refused
// batch changes no workspace file, a failed one is undone, a successful one is exactly the batch
// with a backup of every replaced text, and the failure is one of the store's sentences.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "forwarding_file_system.h"
#include "fuzz_support.h"
#include "workspace_store.h"

namespace {

using namespace kavilo;
namespace fs = std::filesystem;

// The order matters: the first `kWritablePaths` entries also serve as the files laid out before a
// batch, and the later ones only appear in batches. The path with a NUL inside needs its length,
// 13 + 1 + 3 = 17, because a string built from the bare literal would end at the NUL.
const std::vector<std::string> kPaths = {
    "thoughts/a.md",          "thoughts/b.md",         "thoughts/x.md",
    "journal/2024-01-01.md",  "tasks/2024-01-01.json", ".kavilo/workspace.json",
    ".kavilo/ai-access.json", "thoughts/../a.md",      std::string("thoughts/a.md\0.md", 17),
    "thoughts/sub/c.md",      "thoughts/\n.md",
};
constexpr std::size_t kWritablePaths = 6;  // the first ones are on the allowlist
// The byte order mark is a literal of its own because the `b` of `bom` is a hex digit and would be
// taken into the `\xBF` escape. `caf\xE9` is not valid UTF-8, and the empty text is a file with no
// bytes, which differs from no file.
const std::vector<std::string> kTexts = {"",
                                         "A",
                                         "B",
                                         "\xEF\xBB\xBF"
                                         "bom",
                                         "caf\xE9",
                                         "line\r\n"};

// Compared as whole strings: a sentence added or reworded in the store is reported as an unknown
// failure until it stands here too.
const std::set<std::string> kSentences = {
    "Workspace is busy",
    "Invalid workspace path",
    "File is outside the workspace allowlist",
    "Symbolic links are not supported in workspace storage",
    "Duplicate file in save batch",
    "Cannot read existing file",
    "Files changed outside Kavilo. Reload the workspace before saving.",
    "Invalid file path",
    "Cannot create folder",
    "Cannot create temporary save file",
    "Could not save file. Check disk space.",
    "Could not flush file to disk",
    "Could not replace file. Check write permissions.",
    "Could not delete file",
    "File name is too long",
};
// What the apply pass adds after the failing step's sentence: what its undo left behind.
const std::vector<std::string> kUndoOutcomes = {" Original files are retained in .kavilo/backups.",
                                                " No files were changed.",
                                                " Some new files could not be removed."};

// The real file system, with the n-th step that changes something made to fail once.
class FaultyFileSystem final : public test::ForwardingFileSystem {
  public:
    // Steps are numbered from 1, so 0 lets all of them succeed.
    explicit FaultyFileSystem(int failAt) : failAt_(failAt) {}
    std::string failed;  // which step failed, if one did

    EntryStatus openFolder(Folder parent, const fs::path& name, bool create, Permissions permissions,
                           Folder& folder) override {
        // Opening a folder without `create` changes nothing and is not counted, so `create` is
        // tested before `fails`.
        if (create && fails("open-folder")) return EntryStatus::Failed;
        return ForwardingFileSystem::openFolder(parent, name, create, permissions, folder);
    }
    Handle createExclusive(Folder folder, const fs::path& name, Permissions permissions,
                           bool& nameTaken) override {
        nameTaken = false;
        if (fails("create")) return kInvalidHandle;
        return ForwardingFileSystem::createExclusive(folder, name, permissions, nameTaken);
    }
    std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) override {
        return fails("write") ? -1 : ForwardingFileSystem::write(handle, data, size);
    }
    bool flush(Handle handle) override { return !fails("flush") && ForwardingFileSystem::flush(handle); }
    EntryStatus replace(Folder folder, const fs::path& from, const fs::path& to) override {
        if (fails("replace")) return EntryStatus::Failed;
        return ForwardingFileSystem::replace(folder, from, to);
    }
    bool flushFolder(Folder folder) override {
        return !fails("flush-folder") && ForwardingFileSystem::flushFolder(folder);
    }
    EntryStatus removeFile(Folder folder, const fs::path& name) override {
        if (fails("remove")) return EntryStatus::Failed;
        return ForwardingFileSystem::removeFile(folder, name);
    }

  private:
    // Counts a step and says whether it is the one to fail. With `failAt_` 3 the first two calls
    // return false, the third records its name and returns true, and the fourth onward pass again,
    // so an undo that follows runs on a working file system. The overrides call it before
    // forwarding, so a failing step never reaches the disk.
    bool fails(const char* step) {
        if (++steps_ != failAt_) return false;
        failed = step;
        return true;
    }
    int failAt_;
    int steps_ = 0;
};

// Half the time a text from the fixed list, otherwise up to 64 bytes of the input. The fixed texts
// make it likelier that two draws agree, as an expected text and a file must.
std::string pickText(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? kTexts[in.ConsumeIntegralInRange<std::size_t>(0, kTexts.size() - 1)]
                            : in.ConsumeRandomLengthString(64);
}

// Two independent draws: one decides what stands at `thoughts/x.md`, the other which folder, if
// any, becomes a link to the outside folder. Zero leaves things as they are in both.
void arrangeOddObjects(FuzzedDataProvider& in, const fuzz::Sandbox& sandbox) {
    const fs::path root = sandbox.workspace(), x = root / "thoughts/x.md";
    std::error_code ignored;
    const int odd = in.ConsumeIntegralInRange(0, 4);
    // The name must be free first, since making a directory, pipe or link fails where a file
    // already stands.
    if (odd != 0) fs::remove_all(x, ignored);
    switch (odd) {
        case 1:
            fs::create_directories(x);
            break;
        // Opening a pipe for reading waits for a writer by default, so a store that took it for a
        // file could hang here.
        case 2:
            ::mkfifo(x.c_str(), 0600);
            break;
        case 3:
            fs::create_symlink(sandbox.outside() / "secret.md", x);
            break;
        case 4:
            fs::create_directory_symlink(sandbox.outside(), x);
            break;
        default:
            break;
    }
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 1:
            fs::remove_all(root / "tasks", ignored);
            fs::create_directory_symlink(sandbox.outside(), root / "tasks");
            break;
        case 2:
            // Backups written through this link would land in the outside folder, where
            // `checkOutside` accepts one file only.
            fs::remove_all(root / ".kavilo/backups", ignored);
            fs::create_directories(root / ".kavilo");
            fs::create_directory_symlink(sandbox.outside(), root / ".kavilo/backups");
            break;
        case 3:
            fs::remove_all(root / ".kavilo", ignored);
            fs::create_directory_symlink(sandbox.outside(), root / ".kavilo");
            break;
        default:
            break;
    }
}

// One of the store's sentences, alone or followed by what the undo left (`outcome`).
bool isKnownFailure(const std::string& message, std::string& outcome) {
    outcome.clear();
    if (kSentences.count(message)) return true;
    for (const auto& suffix : kUndoOutcomes) {
        if (message.size() <= suffix.size() || !message.ends_with(suffix)) continue;
        const std::string step = message.substr(0, message.size() - suffix.size());
        // The step's own full stop, or one added after a sentence without it; never two.
        if (!step.ends_with('.') || step.ends_with("..")) return false;
        // `Could not delete file. No files were changed.` leaves the step `Could not delete
        // file.`, which matches without its stop; `Could not save file. Check disk space.` matches
        // as it is.
        if (kSentences.count(step) || kSentences.count(step.substr(0, step.size() - 1))) {
            outcome = suffix;
            return true;
        }
    }
    return false;
}

bool temporaryFileLeft(const fs::path& root) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename().string().starts_with(".tmp")) return true;
    }
    return false;
}

// Every file that differs between `before` and `after` is in the state its change asked for.
bool onlyBatchStates(const std::vector<FileChange>& batch, const std::map<std::string, std::string>& before,
                     const std::map<std::string, std::string>& after) {
    // Paths from both sides are needed: a created file is missing from `before`, a deleted one
    // from `after`.
    std::set<std::string> paths;
    for (const auto& files : {&before, &after}) {
        for (const auto& [path, text] : *files) paths.insert(path);
    }
    for (const auto& path : paths) {
        const auto was = before.find(path), is = after.find(path);
        // Absent on both sides, or present on both with the same text. The presence test has to
        // come first: once it agrees and `is` exists, `was` can be read too.
        const bool same =
            (was == before.end()) == (is == after.end()) && (is == after.end() || was->second == is->second);
        if (same) continue;
        bool asAsked = false;
        for (const auto& change : batch) {
            if (change.path != path) continue;
            // Where a path occurs twice in the batch, the last entry decides. For a path that no
            // entry names the flag stays false, so a stray change is caught.
            asAsked = change.content ? is != after.end() && is->second == *change.content : is == after.end();
        }
        if (!asAsked) return false;
    }
    return true;
}

std::string shown(const std::optional<std::string>& text) {
    if (!text) return "null";
    std::string out = "\"";
    for (const char c : *text) {
        // The cast matters where `char` is signed: bytes from 0x80 up would be negative and be
        // escaped as control characters. As it is they pass through raw, while a line feed becomes
        // `\x0a`.
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// What the input did, printed before a finding so it can be understood without a debugger.
void describe(const std::vector<FileChange>& batch, const std::map<std::string, std::string>& before,
              const std::map<std::string, std::string>& after, const std::string& failedStep) {
    std::fprintf(stderr, "batch:\n");
    for (const auto& change : batch) {
        std::fprintf(stderr, "  %s content=%s expected=%s\n", shown(change.path).c_str(),
                     shown(change.content).c_str(), shown(change.expected).c_str());
    }
    std::fprintf(stderr, "failed step: %s\n", failedStep.empty() ? "none" : failedStep.c_str());
    for (const auto& [label, files] : {std::pair{"before", &before}, std::pair{"after", &after}}) {
        std::fprintf(stderr, "%s:\n", label);
        for (const auto& [path, text] : *files)
            std::fprintf(stderr, "  %s = %s\n", path.c_str(), shown(text).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Sandbox sandbox;
    FuzzedDataProvider in(data, size);
    sandbox.resetWorkspace();
    const fs::path& root = sandbox.workspace();

    const int initial = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < initial; ++i) {
        const auto& path = kPaths[in.ConsumeIntegralInRange<std::size_t>(0, kWritablePaths - 1)];
        fuzz::writeFile(root / path, pickText(in));
    }
    arrangeOddObjects(in, sandbox);
    // Taken after the odd objects are in place, so what they removed is not blamed on the store.
    const auto before = fuzz::filesUnder(root);

    std::vector<FileChange> batch(in.ConsumeIntegralInRange<std::size_t>(0, 6));
    for (auto& change : batch) {
        change.path = in.ConsumeBool() ? kPaths[in.ConsumeIntegralInRange<std::size_t>(0, kPaths.size() - 1)]
                                       : in.ConsumeRandomLengthString(32);
        if (in.ConsumeBool()) change.content = pickText(in);
        switch (in.ConsumeIntegralInRange(0, 2)) {
            // The text really on disk, so the change can get past the check for outside edits. A
            // path with no file keeps no expected text, as for a new file.
            case 0: {
                const auto it = before.find(change.path);
                if (it != before.end()) change.expected = it->second;
                break;
            }
            case 1:
                change.expected = pickText(in);
                break;
            default:
                break;
        }
    }
    // Zero, or a number beyond the steps the commit takes, means nothing fails.
    FaultyFileSystem fileSystem(in.ConsumeIntegralInRange(0, 40));

    WorkspaceStore store(root, fileSystem);
    const auto committed = store.commitFiles(batch);
    sandbox.checkOutside();
    const auto after = fuzz::filesUnder(root);

    auto report = [&](const std::string& what) {
        describe(batch, before, after, fileSystem.failed);
        fuzz::finding(what);
    };
    // If the one failing step was a removal, it may have been the clean-up of a temporary file, so
    // a leftover proves nothing.
    if (fileSystem.failed != "remove" && temporaryFileLeft(root)) report("a temporary file was left");
    if (!committed) {
        std::string outcome;
        if (!isKnownFailure(committed.error(), outcome)) report("an unknown failure: " + committed.error());
        // When the one failing step was part of the undo, what it could not put back keeps the
        // batch's text; nothing else may differ. An undo that says nothing changed did it all.
        const bool undoMayHaveFailed =
            !outcome.empty() && outcome != " No files were changed." && !fileSystem.failed.empty();
        // A refused batch leaves `outcome` empty, so here the files must match `before` exactly.
        // Only a failed apply with an injected fault and an undo that admits leftovers is given
        // room.
        if (after != before && !(undoMayHaveFailed && onlyBatchStates(batch, before, after)))
            report("a failed commit changed the workspace: " + committed.error());
        return 0;
    }
    // The result is worked out from the batch alone: contents replace, missing contents erase, and
    // paths outside the batch must stay as they were.
    auto expected = before;
    for (const auto& change : batch) {
        if (change.content) {
            expected[change.path] = *change.content;
        } else {
            expected.erase(change.path);
        }
    }
    if (after != expected) report("a commit that is not exactly its batch");
    const auto everything = fuzz::filesUnder(root, /*withBackups=*/true);
    for (const auto& change : batch) {
        if (!change.expected) continue;
        bool kept = false;
        for (const auto& [path, text] : everything) {
            // The leading slash makes the tail match a whole relative path below some backup
            // folder, such as `/thoughts/a.md`, and not just the end of a longer name.
            kept = kept || (path.starts_with(".kavilo/backups/") && path.ends_with("/" + change.path) &&
                            text == *change.expected);
        }
        if (!kept) report("a replaced text without its backup");
    }
    return 0;
}
