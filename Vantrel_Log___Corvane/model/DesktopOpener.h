#pragma once

#include <filesystem>
#include <string>

namespace vantrel {

/// Hands a folder, a file or a web page to the desktop: a folder opens in the file manager, a file
/// in the program the desktop associates with it, a web page in the browser.
class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;

  /// False when the desktop could not open it.
  virtual bool open(const std::filesystem::path& path) = 0;
  /// Opens the web page at `address` (an "https://" address) in the person's browser; false when
  /// no browser took it.
  virtual bool openWebPage(const std::string& address) = 0;
};

}  // namespace vantrel
