#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vantrel {

/// The bytes of the regular file, at most `limit` of them from its start; none when it cannot be
/// opened or read (a missing file, no access, a folder) or is no regular file (a named pipe or a
/// device would block or never end).
std::optional<std::string> readFileBytes(const std::filesystem::path& path,
                                         std::size_t limit = std::numeric_limits<std::size_t>::max());

/// The size in bytes of the file at `path` (a link is followed); 0 when its attributes cannot be read.
std::int64_t fileSize(const std::filesystem::path& path);

/// When the contents of the file at `path` last changed (a link is followed); none when its
/// attributes cannot be read.
std::optional<std::chrono::system_clock::time_point> fileModificationTime(const std::filesystem::path& path);

/// Writes every byte to the open descriptor, going on after an interrupted or partial write.
std::error_code writeAll(int descriptor, std::string_view bytes);

}  // namespace vantrel
