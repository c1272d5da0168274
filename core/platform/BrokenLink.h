#pragma once

#include <filesystem>
#include <optional>

namespace vantrel {

/// A symbolic link that leads to nothing: a folder kept on a USB stick that is unplugged, say.
struct BrokenLink {
  std::filesystem::path link;    ///< the link itself
  std::filesystem::path target;  ///< where it leads: as written when whole, else from the link's folder

  /// The first link on the way to `path` (`path` itself included) whose target is not there, from
  /// the top down; none when every link on the way leads somewhere, or there is none. A part that
  /// is simply missing is no broken link: it can be made.
  static std::optional<BrokenLink> onTheWayTo(const std::filesystem::path& path);
};

}  // namespace vantrel
