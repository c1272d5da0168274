#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace vantrel {

/// The bytes of the file, at most `limit` of them from its start; none when it cannot be opened or
/// read (a missing file, no access, a folder).
std::optional<std::string> readFileBytes(const std::filesystem::path& path,
                                         std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace vantrel
