/*
 * Gives a fuzzing process a scratch folder named after its process id, and the means to compare
 * files before and after a call. The constructor plants one file with known bytes beside the
 * workspace. Resetting rebuilds the workspace alone, so that file outlives the single inputs and
 * can be compared after each. The comparison goes through the same folder-to-map reading that the
 * fuzz targets use for their own snapshots. A finding aborts the process, so the destructor does
 * not run and the folder stays on disk.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kavilo::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCanary = "outside the workspace";

fs::path temporaryBase() {
    std::error_code error;
    if (fs::is_directory("/dev/shm", error)) return "/dev/shm";
    return fs::temp_directory_path();
}

}  // namespace

Sandbox::Sandbox() {
    base_ = temporaryBase() / ("kavilo-fuzz-" + std::to_string(::getpid()));
    workspace_ = base_ / "workspace";
    outside_ = base_ / "outside";
    fs::remove_all(base_);
    fs::create_directories(outside_);
    writeFile(outside_ / "secret.md", kCanary);
    resetWorkspace();
}

Sandbox::~Sandbox() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
}

void Sandbox::resetWorkspace() const {
    std::error_code ignored;
    fs::remove_all(workspace_, ignored);
    fs::create_directories(workspace_ / "thoughts");
    fs::create_directories(workspace_ / ".kavilo");
}

void Sandbox::checkOutside() const {
    const auto files = filesUnder(outside_);
    if (files.size() != 1 || files.begin()->second != kCanary)
        finding("something outside the workspace changed");
}

std::map<std::string, std::string> filesUnder(const fs::path& folder, bool withBackups) {
    std::map<std::string, std::string> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return files;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = fs::relative(it->path(), folder).string();
        if (!withBackups && (relative == ".kavilo/backups" || relative == ".kavilo/workspace.lock")) {
            // Without this the walk would go on into the backups, whose files have longer relative
            // paths that the test above does not match.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        // `is_regular_file` follows links, so a link to a regular file would be read as one
        // without the second test.
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[relative] = bytes.str();
    }
    return files;
}

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void finding(const std::string& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::abort();
}

}  // namespace kavilo::fuzz
