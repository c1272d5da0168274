#pragma once

#include <filesystem>

namespace vantrel {

/// Hands a folder or a file to the desktop: a folder opens in the file manager, a file in the
/// program the desktop associates with it.
class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;

  /// False when the desktop could not open it.
  virtual bool open(const std::filesystem::path& path) = 0;
};

}  // namespace vantrel
