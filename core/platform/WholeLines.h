#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace vantrel {

/// Adds `lines` (whole lines, each ending in a line feed) at the end of the file open on
/// `descriptor` for appending, in one write. When the write is cut short (a full disk, a size
/// limit), the file is cut back to the length it had, so that its readers never meet half a line.
/// With `sync` the file reaches the disk before this returns; a failed sync is an error too.
std::error_code appendWholeLines(int descriptor, std::string_view lines, bool sync = false);

/// `appendWholeLines` on the file at `path`, which is made when it is missing and `create` is set.
/// The lines begin on a line of their own: when the file ends in half a line (cut short by a crash
/// or a power cut, or saved so by hand), a line feed ends it first. Only the file's last byte is
/// read for that, however large the file.
std::error_code appendWholeLines(const std::filesystem::path& path, std::string_view lines, bool create,
                                 bool sync = false);

}  // namespace vantrel
