#include "platform/BrokenLink.h"

#include <system_error>

namespace vantrel {

namespace fs = std::filesystem;

std::optional<BrokenLink> BrokenLink::onTheWayTo(const fs::path& path) {
  fs::path way;
  for (const fs::path& part : path) {
    way /= part;
    std::error_code error;
    const fs::file_status itself = fs::symlink_status(way, error);
    if (error || !fs::exists(itself)) return std::nullopt;  // missing from here down: nothing to follow
    if (!fs::is_symlink(itself)) continue;
    if (fs::exists(fs::status(way, error))) continue;
    // A loop or a folder it may not look into is some other trouble, which making the folder reports.
    if (error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) return std::nullopt;
    fs::path target = fs::read_symlink(way, error);
    if (error) return std::nullopt;
    if (target.is_relative()) target = (way.parent_path() / target).lexically_normal();
    return BrokenLink{way, target};
  }
  return std::nullopt;
}

}  // namespace vantrel
