#pragma once

#include <cstddef>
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

/// The last `count` bytes of the regular file (all of it when it is shorter), read without
/// reading what comes before them; none as for `readFileBytes`.
std::optional<std::string> readFileTail(const std::filesystem::path& path, std::size_t count);

/// Writes every byte to the open descriptor, going on after an interrupted or partial write.
std::error_code writeAll(int descriptor, std::string_view bytes);

}  // namespace vantrel
