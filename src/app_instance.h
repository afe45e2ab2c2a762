#pragma once

#include <filesystem>
#include <string>

namespace kavilo {

// The form of a workspace root that names the folder itself, whatever way it was typed: absolute,
// with "." and ".." and symbolic links resolved as far as the folder exists.
std::filesystem::path workspaceIdentity(const std::filesystem::path& root);

// A short, stable name for a workspace, the same for every spelling of its folder: "w" followed by
// 16 lower-case hex digits of a hash of workspaceIdentity(root).
std::string workspaceKey(const std::filesystem::path& root);

// The application identifier one running instance registers for a workspace. Starting the app
// again on the same workspace finds that instance and raises its window instead of opening a second
// one that would write the same files; another workspace gets another identifier and its own window.
std::string instanceApplicationId(const std::filesystem::path& root);

}  // namespace kavilo
