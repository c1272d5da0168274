#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

/// Moves `file` to the desktop's Trash (the freedesktop layout, with its .trashinfo), where it can
/// be restored. Nothing when it moved; else the reason it did not.
std::optional<std::string> moveToTrash(const std::filesystem::path& file);

/// Moves each of `files` to the Trash, going on past one that will not go. Empty when all went;
/// else one line "Could not delete <file name>: <reason>" per file that stayed, joined by line
/// breaks.
std::string moveEachToTrash(const std::vector<std::filesystem::path>& files);

}  // namespace vantrel
