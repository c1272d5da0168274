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
/// device would block or never end). When `error` is given it learns why there are none: the
/// system's error, "Is a directory" for a folder, "Operation not supported" for other files that are
/// not regular.
std::optional<std::string> readFileBytes(const std::filesystem::path& path,
                                         std::size_t limit = std::numeric_limits<std::size_t>::max(),
                                         std::error_code* error = nullptr);

/// The whole regular file, read only when it holds at most `maxBytes`; throws `vantrel::Error`
/// "cannot read <path>: <reason>" or "<file name> is larger than N MB, so it is not read" (N is
/// `maxBytes` in whole MiB).
std::string readFileWithin(const std::filesystem::path& path, std::size_t maxBytes);

/// The size in bytes of the file at `path` (a link is followed); 0 when its attributes cannot be read.
std::int64_t fileSize(const std::filesystem::path& path);

/// When the contents of the file at `path` last changed (a link is followed); none when its
/// attributes cannot be read.
std::optional<std::chrono::system_clock::time_point> fileModificationTime(const std::filesystem::path& path);

/// Writes every byte to the open descriptor, going on after an interrupted or partial write.
std::error_code writeAll(int descriptor, std::string_view bytes);

}  // namespace vantrel
