#include "app_instance.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "app_info.h"

namespace kavilo {
namespace {

// FNV-1a: tiny, and stable across builds and platforms, which std::hash is not; the key lives on in
// the window-state file, so it must not change between versions.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace

std::filesystem::path workspaceIdentity(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(root, error);
    if (error) absolute = root;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error) resolved = absolute.lexically_normal();
    // "/a/b/" and "/a/b" are one folder.
    std::string text = resolved.generic_string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return std::filesystem::path(text);
}

std::string workspaceKey(const std::filesystem::path& root) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(fnv1a(workspaceIdentity(root).generic_string())));
    return std::string("w") + digits;
}

std::string instanceApplicationId(const std::filesystem::path& root) {
    return std::string(kApplicationId) + "." + workspaceKey(root);
}

}  // namespace kavilo
