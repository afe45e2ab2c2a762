// The workspace as an attacker or bad luck would leave it: odd file-system objects where files
// belong, links on the way to a file or swapped in during an operation. Nothing may hang, and
// nothing may be read from or written to outside the workspace.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "test_support.h"
#include "workspace_paths.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

using test::readBytes;
using test::snapshot;
using test::TempDir;
using test::writeBytes;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// Leaves a socket entry at the path by binding to it; closing the descriptor does not remove that
// entry. Returns false when the socket cannot be made or bound, which the caller treats as a
// reason to skip.
bool makeSocket(const fs::path& path) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array. Using >= keeps one byte for the terminating zero, which the
    // zeroed address already holds.
    if (sock < 0 || path.native().size() >= sizeof(address.sun_path)) return false;
    std::copy(path.native().begin(), path.native().end(), address.sun_path);
    const bool bound = ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(sock);
    return bound;
}

// One row of the table: how to place the object and which texts the two commands must give for it.
// The texts are separate because a pipe, socket, device or folder is described differently by a
// listing and by a commit, while a link gets the same text from both.
struct HostileObject {
    const char* name;
    // Puts the object at `entry`; false when this machine cannot make it (no right to mknod).
    std::function<bool(const fs::path& entry, const fs::path& outside)> make;
    const char* listing;  // why read_workspace leaves it out
    const char* commit;   // the failure of a commit that replaces the entry
};

const HostileObject kHostileObjects[] = {
    {"pipe", [](const fs::path& e, const fs::path&) { return ::mkfifo(e.c_str(), 0600) == 0; }, kNotAFile,
     "Cannot read existing file"},
    {"socket", [](const fs::path& e, const fs::path&) { return makeSocket(e); }, kNotAFile,
     "Cannot read existing file"},
    {"character device",
     [](const fs::path& e, const fs::path&) {
         // Making a device node usually needs extra rights; a refusal returns false and the row is
         // skipped instead of failing.
         return ::mknod(e.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
     },
     kNotAFile, "Cannot read existing file"},
    {"folder", [](const fs::path& e, const fs::path&) { return fs::create_directory(e); }, kNotAFile,
     "Cannot read existing file"},
    {"link to a file outside",
     [](const fs::path& e, const fs::path& o) {
         fs::create_symlink(o / "secret.md", e);
         // create_symlink without an error code throws on failure, so reaching this line means the
         // link exists.
         return true;
     },
     kSymbolicLink, kSymbolicLink},
    {"link to a pipe outside",
     [](const fs::path& e, const fs::path& o) {
         // A link may be made before its target exists. Following this one would end at a pipe
         // with no writer, where a plain open for reading blocks.
         fs::create_symlink(o / "pipe", e);
         return ::mkfifo((o / "pipe").c_str(), 0600) == 0;
     },
     kSymbolicLink, kSymbolicLink},
    {"dangling link",
     [](const fs::path& e, const fs::path& o) {
         // The target is never created, so a write that followed the link would make nothing.md
         // outside and show up in the snapshot.
         fs::create_symlink(o / "nothing.md", e);
         return true;
     },
     kSymbolicLink, kSymbolicLink},
    {"link to a folder outside",
     [](const fs::path& e, const fs::path& o) {
         fs::create_directory_symlink(o, e);
         return true;
     },
     kSymbolicLink, kSymbolicLink},
};

// Carries only the table row as its parameter; each test makes its own folders.
class HostileObjects : public testing::TestWithParam<HostileObject> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HostileObject. Without it a failing row would be printed as raw bytes.
void PrintTo(const HostileObject& o, std::ostream* os) { *os << o.name; }

// Each command runs in its own process with a time limit, so a hang fails the test instead of
// stopping the suite.
TEST_P(HostileObjects, NamedLikeAThoughtAreRefusedAtOnce) {
    const auto& object = GetParam();
    TempDir root, outside;
    writeBytes(outside / "secret.md", "SECRET");
    writeBytes(root / "thoughts/a.md", "A");
    if (!object.make(root / "thoughts/x.md", outside.path())) GTEST_SKIP() << "cannot make it here";
    // Taken after make, because a row may itself put a pipe in the outside folder.
    const auto outsideBefore = snapshot(outside.path());

    // Left out of the listing with its reason; every other file still opens.
    auto listed = test::invoke(root.path(), "read_workspace", R"({"skipped":true})", 20s);
    EXPECT_FALSE(listed.timedOut);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    const Json listing = Json::parse(listed.out, nullptr, false);
    EXPECT_EQ(listing["files"], Json({{"thoughts/a.md", "A"}}));
    EXPECT_EQ(listing["skipped"], Json::array({{{"path", "thoughts/x.md"}, {"reason", object.listing}}}));

    // The second change expects "SECRET", the content of the outside file. A commit that followed
    // the link to secret.md would find a match and go ahead, so the refusal has to come from the
    // kind of entry and not from a content mismatch.
    const std::string args = R"({"changes":[{"path":"thoughts/a.md","content":"A2","expected":"A"},)"
                             R"({"path":"thoughts/x.md","content":"mine","expected":"SECRET"}]})";
    auto committed = test::invoke(root.path(), "commit_files", args, 20s);
    EXPECT_FALSE(committed.timedOut);
    EXPECT_EQ(committed.exitCode, 1);
    EXPECT_EQ(committed.err, std::string(object.commit) + "\n");
    // The change to a.md is valid and comes first in the batch, yet it must not be applied: one
    // refused change fails the whole commit.
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "A");
    EXPECT_EQ(snapshot(outside.path()), outsideBefore);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "link to a file
// outside" becomes linktoafileoutside. Names in the table must still differ once stripped.
INSTANTIATE_TEST_SUITE_P(Table, HostileObjects, testing::ValuesIn(kHostileObjects), [](const auto& info) {
    std::string name = info.param.name;
    // The cast is needed because isalnum is undefined for negative char values.
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name;
});

// A 1 TiB sparse file once made the read throw, which broke the lock until the program restarted.
TEST(HugeFiles, AreRefusedByNameAndLeaveTheWorkspaceUsable) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "A");
    // The two sizes are 2 to the power of 40 bytes, far too much to load, and one byte past the
    // limit, which pins the boundary itself.
    for (const auto& [name, size] : {std::pair{"huge.md", std::uintmax_t{1} << 40},
                                     std::pair{"just-over.md", kMaxWorkspaceFileBytes + 1}}) {
        writeBytes(root / "thoughts" / name, "");
        // Growing the empty file sets its length without writing the content, so on file systems
        // with sparse files even the 1 TiB one takes almost no disk space.
        fs::resize_file(root / "thoughts" / name, size);
    }
    WorkspaceStore store(root.path());
    // Shifting by 20 divides by 1048576, so a limit of 8388608 bytes would read "8 MiB.".
    const std::string limit = std::to_string(kMaxWorkspaceFileBytes >> 20) + " MiB.";

    auto listing = store.readWorkspaceListing();
    ASSERT_TRUE(listing.ok()) << listing.error();
    EXPECT_EQ(listing.value().files, (FileMap{{"thoughts/a.md", "A"}}));
    // This has to be an ASSERT: the lines below index the list and would run past its end if it
    // were shorter.
    ASSERT_EQ(listing.value().skipped.size(), 2u);
    EXPECT_EQ(listing.value().skipped[0].path, "thoughts/huge.md");
    EXPECT_EQ(listing.value().skipped[0].reason, "It is larger than " + limit);
    EXPECT_EQ(listing.value().skipped[1].path, "thoughts/just-over.md");
    // The file holds zero bytes, not "?", so the expected text is wrong as well. The size message
    // must win over the one about changed files.
    auto replace = store.commitFiles({{"thoughts/just-over.md", "small again", "?"}});
    ASSERT_FALSE(replace.ok());
    EXPECT_EQ(replace.error(), "Cannot read thoughts/just-over.md. It is larger than " + limit);
    // Here the new content is too large, not the file on disk. One byte over the limit is enough,
    // and the target must not appear at all.
    auto tooBig =
        store.commitFiles({{"thoughts/b.md", std::string(kMaxWorkspaceFileBytes + 1, 'x'), std::nullopt}});
    ASSERT_FALSE(tooBig.ok());
    EXPECT_EQ(tooBig.error(), "Cannot save thoughts/b.md. It is larger than " + limit);
    EXPECT_FALSE(fs::exists(root / "thoughts/b.md"));

    // Reported failures, not abnormal ends: the lock still serves.
    EXPECT_FALSE(store.isBroken());
    // Uses the same store object that refused the calls above. Expecting "A" also confirms that
    // they left a.md alone.
    ASSERT_TRUE(store.commitFiles({{"thoughts/a.md", "A2", "A"}}).ok());
    fs::remove(root / "thoughts/huge.md");
    fs::remove(root / "thoughts/just-over.md");
    auto after = store.readWorkspace();
    ASSERT_TRUE(after.ok()) << after.error();
    EXPECT_EQ(after.value(), (FileMap{{"thoughts/a.md", "A2"}}));
}

// The limit is inclusive: ten bytes pass with a maximum of 10 and are refused with a maximum of 9.
TEST(FileSystemSeam, ReadsAFileOfExactlyTheLimitAndRefusesOneByteMore) {
    TempDir root;
    writeBytes(root / "ten.txt", "0123456789");
    auto& fileSystem = systemFileSystem();
    FileSystem::Folder folder = FileSystem::kNoFolder;
    ASSERT_EQ(fileSystem.openRoot(root.path(), false, folder), FileSystem::EntryStatus::Ok);
    const FolderHandle open(fileSystem, folder);
    std::string bytes;
    EXPECT_EQ(fileSystem.readFile(open.get(), "ten.txt", 10, bytes), FileSystem::EntryStatus::Ok);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(fileSystem.readFile(open.get(), "ten.txt", 9, bytes), FileSystem::EntryStatus::TooLarge);
    // The buffer still held the ten bytes of the previous read, so an empty result shows that a
    // refused read clears it and leaves no partial content.
    EXPECT_EQ(bytes, "");
}

// The AI commands read their own files in `.kavilo` before any request: a pipe there once hung them.
TEST(HostileObjects, InPlaceOfTheHostsOwnFilesFailTheAiCommandsAtOnce) {
    struct Case {
        const char* file;
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {"ai-config.json", "ai_chat", "Cannot read AI configuration"},
        {"ai-access.json", "ai_chat", "Cannot read AI access"},
        {"ai-access.json", "shared_ai_status", "Cannot read AI access"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.command);
        TempDir root;
        fs::create_directories(root / ".kavilo");
        // No process opens the other end of this pipe, so an ordinary blocking open for reading
        // would wait forever; the 20 second limit turns that into a failure.
        ASSERT_EQ(::mkfifo((root / ".kavilo" / c.file).c_str(), 0600), 0);
        // The ai_chat arguments are well formed, so the error can only be about the file and not
        // about the request.
        const std::string args = std::string(c.command) == "ai_chat" ? R"({"messages":[],"tools":[]})" : "";
        auto result = test::invoke(root.path(), c.command, args, 20s);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, std::string(c.message) + "\n");
    }
}

// `.kavilo` or `.kavilo/backups` as a link once sent the backup copies elsewhere.
TEST(LinkedHostFolders, AreRefusedNotFollowed) {
    struct Case {
        const char* name;
        const char* link;
    };
    for (const Case& c : {Case{"host folder", ".kavilo"}, Case{"backups folder", ".kavilo/backups"}}) {
        SCOPED_TRACE(c.name);
        TempDir root, outside;
        writeBytes(root / "thoughts/a.md", "A");
        // For ".kavilo" the parent is the root, which already exists; for ".kavilo/backups" this
        // creates a real .kavilo to hold the link.
        fs::create_directories((root / c.link).parent_path());
        fs::create_directory_symlink(outside.path(), root / c.link);
        WorkspaceStore store(root.path());

        // The expected text matches the file, which leaves the link as the only reason to refuse.
        auto committed = store.commitFiles({{"thoughts/a.md", "A2", "A"}});
        ASSERT_FALSE(committed.ok());
        EXPECT_EQ(committed.error(), kSymbolicLink);
        EXPECT_EQ(readBytes(root / "thoughts/a.md"), "A");

        auto access =
            store.writeFileAtomically(".kavilo/ai-access.json", R"({"code":"kv_x"})", FileSystem::kOwnerOnly);
        // The direct write and the reads go through .kavilo but not through backups. With only
        // backups linked their outcome is not checked here, apart from the outside folder staying
        // empty.
        if (std::string(c.link) == ".kavilo") {
            ASSERT_FALSE(access.ok());
            EXPECT_EQ(access.error(), kSymbolicLink);
            EXPECT_EQ(store.readWorkspace().error(), kSymbolicLink);
            std::string bytes;
            EXPECT_EQ(readHostFile(store.fileSystem(), root.path(), "ai-access.json", bytes),
                      FileSystem::EntryStatus::Link);
        }
        EXPECT_TRUE(snapshot(outside.path()).empty()) << "something was written outside";
    }
}

// While the store reads and commits, another thread keeps swapping `thoughts` and
// `.kavilo/backups` for links to a folder outside. Whatever the timing, nothing outside is read
// or written: each piece is opened without following links at the moment it is used.
// Path strings an attacker would try, each as a create, a replace and a delete. Every one is
// refused with a path sentence and changes nothing, inside the workspace or beside it.
TEST(HostilePaths, AreRefusedForEveryKindOfChange) {
    using namespace std::string_literals;
    // The workspace is a subfolder of base, so one snapshot of base covers both the workspace and
    // its neighbours.
    TempDir base;
    const fs::path root = base / "ws";
    // All three files hold "old", the text that the replace and delete changes expect. A path that
    // wrongly resolved to one of them would pass the content check, and the damage would show in
    // the snapshot.
    writeBytes(root / "thoughts/a.md", "old");
    writeBytes(base / "outside/x.md", "old");
    writeBytes(base / "outside/thoughts/a.md", "old");
    const std::string absolute = (base / "outside/x.md").string();

    // As an example, "thoughts/../../outside/x.md" resolved from ws leads to base/outside/x.md, a
    // file that does exist. The entries with the s suffix keep their embedded zero bytes; a plain
    // literal would be cut at the first one.
    std::vector<std::string> paths = {
        "../outside/x.md",
        "thoughts/../../outside/x.md",
        "thoughts/../a.md",
        "./thoughts/a.md",
        "thoughts/./a.md",
        "thoughts//a.md",
        "thoughts/a.md/",
        "thoughts/a.md/.",
        "/thoughts/a.md",
        absolute,
        "//" + absolute,
        "~/x.md",
        "thoughts\\..\\..\\outside\\x.md",
        "..\\outside\\x.md",
        "C:\\outside\\x.md",
        "C:/outside/x.md",
        "thoughts/C:x.md",
        "\\\\server\\share\\x.md",
        "thoughts/%2e%2e/x.md",
        "%2e%2e/outside/x.md",
        "thoughts/\xC0\xAE\xC0\xAE/x.md",
        "thoughts/\xEF\xBC\x8E\xEF\xBC\x8E/x.md",
        "thoughts/a.md\0"s,
        "thoughts/a.txt\0.md"s,
        "thoughts/\0/../a.md"s,
        "thoughts/a\n.md",
        "thoughts/a\r.md",
        "thoughts/a\t.md",
        "thoughts/\x1b[2J.md",
        "thoughts/\x7f.md",
        "thoughts/\xC2\x85.md",
        "thoughts/" + std::string(300, 'x') + ".md",
        "thoughts",
        "thoughts/",
        "",
        ".",
        "..",
        ".kavilo/ai-access.json",
        ".kavilo/ai-config.json",
        ".kavilo/workspace.lock",
        ".kavilo/backups/1/thoughts/a.md",
        ".kavilo/../thoughts/a.md",
        "thoughts/a.md.tmp",
        "THOUGHTS/a.md",
        "journal/../../outside/x.md",
        "tasks/2024-01-01.json/../../../outside/x.md",
    };
    // Which check trips first depends on the path, so any of these three sentences is accepted; a
    // different error fails the test.
    const std::set<std::string> refusals = {
        "Invalid workspace path", "File is outside the workspace allowlist", "File name is too long"};
    // The store's own lock file comes and stays; it is no change of the person's files.
    const auto files = [&] {
        auto all = snapshot(base.path());
        all.erase("ws/.kavilo/workspace.lock");
        return all;
    };
    const auto before = files();
    WorkspaceStore store(root);
    int refused = 0;
    for (const auto& path : paths) {
        // The two optionals define the kind of change: no expected text means the file must not
        // exist yet, and no content means it is to be removed.
        for (const auto& [kind, content, expected] :
             {std::tuple{"create", std::optional<std::string>("new"), std::optional<std::string>()},
              std::tuple{"replace", std::optional<std::string>("new"), std::optional<std::string>("old")},
              std::tuple{"delete", std::optional<std::string>(), std::optional<std::string>("old")}}) {
            // Some paths hold control characters or bytes that are not UTF-8. Dumping them as JSON
            // escapes the first, and the replace handler keeps the second from throwing.
            SCOPED_TRACE(std::string(kind) + " " +
                         nlohmann::json(path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            auto committed = store.commitFiles({{path, content, expected}});
            ASSERT_FALSE(committed.ok());
            EXPECT_TRUE(refusals.contains(committed.error())) << committed.error();
            // Compared after each single change, so a failure is reported together with the path
            // and kind that caused it.
            EXPECT_EQ(files(), before);
            ++refused;
        }
    }
    // A full run of 46 paths with three kinds each prints 138.
    std::printf("%d hostile changes refused\n", refused);

    // Escapes are not decoded and a look-alike of the slash is no slash: such a name is a file of
    // exactly that name in its own folder.
    auto expected = before;
    for (const std::string literal :
         {"thoughts/..%2f..%2foutside%2fx.md", "thoughts/\xE2\x88\x95..\xE2\x88\x95x.md"}) {
        ASSERT_TRUE(store.commitFiles({{literal, "new", std::nullopt}}).ok());
        // Snapshot keys are relative to base, hence the ws/ prefix.
        expected["ws/" + literal] = "new";
    }
    // Comparing the whole tree shows both that the literal names exist and that nothing else
    // appeared or changed.
    EXPECT_EQ(files(), expected);
}

// Races 300 rounds of reading and committing against a thread that swaps folders for links. Single
// operations may fail, depending on timing; what must hold is that no outside content is read and
// that the outside folder stays as it was.
TEST(LinkSwaps, DuringOperationsNeverReachOutside) {
    TempDir root, outside;
    // Has the same file name as the one in thoughts, so a read through the swapped link would
    // succeed and return "SECRET".
    writeBytes(outside / "a.md", "SECRET");
    writeBytes(root / "thoughts/a.md", "A0");
    fs::create_directories(root / ".kavilo/backups");
    const auto outsideBefore = snapshot(outside.path());

    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    // Code between here and the join must not return early, for instance through an ASSERT:
    // destroying a thread that is still joinable ends the process.
    std::thread swapper([&] {
        const fs::path thoughts = root / "thoughts", backups = root / ".kavilo/backups";
        while (!stop) {
            for (const fs::path& folder : {thoughts, backups}) {
                fs::path held = folder;
                // Appends to the name itself, giving thoughts.held beside thoughts, so the rename
                // stays within one parent folder.
                held += ".held";
                std::error_code ignored;
                // Errors are ignored in the whole cycle, because the store works in the same
                // folders and any step may find them in another state. The next pass simply tries
                // again.
                fs::rename(folder, held, ignored);
                fs::create_directory_symlink(outside.path(), folder, ignored);
                std::this_thread::sleep_for(50us);
                // Removes the link itself, not the folder it points to, which frees the name for
                // the held folder to return.
                fs::remove(folder, ignored);
                fs::rename(held, folder, ignored);
                std::this_thread::sleep_for(200us);
            }
            ++swaps;
        }
    });

    WorkspaceStore store(root.path());
    int readsOutside = 0, listed = 0, committed = 0;
    std::string current = "A0";
    for (int round = 1; round <= 300; ++round) {
        auto listing = store.readWorkspace();
        // A failed listing, or one without a.md, is a normal result in the middle of a swap and is
        // not counted.
        if (listing && listing.value().contains("thoughts/a.md")) {
            ++listed;
            if (listing.value().at("thoughts/a.md") == "SECRET") ++readsOutside;
        }
        const std::string next = "A" + std::to_string(round);
        // current moves on only after a successful commit, because it must match what is on disk.
        // If round 1 fails and round 2 succeeds, round 2 still expects "A0", writes "A2", and
        // round 3 then expects "A2".
        if (store.commitFiles({{"thoughts/a.md", next, current}})) {
            ++committed;
            current = next;
        }
    }
    // The swapper must have finished before the outside folder is compared, and joining lets it
    // complete its cycle first.
    stop = true;
    swapper.join();

    std::printf("%d swaps, %d listings and %d commits went through\n", swaps.load(), listed, committed);
    // Guards against a run in which the swapper did nothing. The listing and commit counts are
    // only printed, since timing decides them.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(readsOutside, 0);
    EXPECT_EQ(snapshot(outside.path()), outsideBefore) << "a write escaped the workspace";
}

}  // namespace
}  // namespace kavilo
