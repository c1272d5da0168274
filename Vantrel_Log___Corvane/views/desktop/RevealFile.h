#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {

/// Shows `file` in the desktop's file manager with the file selected (the freedesktop
/// FileManager1 "ShowItems" call over the session bus); where no file manager answers that call,
/// opens the folder that holds the file. Why neither worked, in the desktop's words; none when one did.
std::optional<std::string> revealFile(const std::filesystem::path& file);

}  // namespace vantrel
