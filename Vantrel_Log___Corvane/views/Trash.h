#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {

/// Moves `file` to the desktop's Trash (the freedesktop layout, with its .trashinfo), where it can
/// be restored. Nothing when it moved; else the reason it did not.
std::optional<std::string> moveToTrash(const std::filesystem::path& file);

}  // namespace vantrel
