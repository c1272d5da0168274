#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/FileHandle.h"

namespace vantrel {

/// Creates the file at `path` and opens it for appending, but only when no file by that name
/// exists: an existing file is never opened, let alone truncated, and gives `EEXIST` (also for a
/// dangling symbolic link). On failure the handle is empty and `error` says why.
FileHandle createNewFile(const std::filesystem::path& path, std::error_code& error, mode_t mode = 0644);

/// Creates the file at `path` (as `createNewFile`) holding `contents`, synced to the disk. A file
/// that could be made but not written whole is removed again.
std::error_code writeNewFile(const std::filesystem::path& path, std::string_view contents);

}  // namespace vantrel
