#pragma once

#include <filesystem>

namespace vantrel {

/// Shows `file` in the desktop's file manager with the file selected (the freedesktop
/// FileManager1 "ShowItems" call over the session bus); where no file manager answers that call,
/// opens the folder that holds the file. False when neither worked.
bool revealFile(const std::filesystem::path& file);

}  // namespace vantrel
