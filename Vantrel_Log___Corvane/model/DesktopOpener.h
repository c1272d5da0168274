#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {

/// Hands a folder, a file or a web page to the desktop: a folder opens in the file manager, a file
/// in the program the desktop associates with it, a web page in the browser.
class DesktopOpener {
 public:
  /// Why the desktop did not do what it was asked, in the desktop's own words; none when it did.
  using Refusal = std::optional<std::string>;

  virtual ~DesktopOpener() = default;

  /// Opens a folder in the file manager, a file in the program the desktop sets for its type.
  virtual Refusal open(const std::filesystem::path& path) = 0;
  /// Shows `file` in the file manager, selected where the file manager can do that.
  virtual Refusal reveal(const std::filesystem::path& file) = 0;
  /// Opens `file` in the application of the desktop entry `applicationID`, without waiting for it.
  virtual Refusal openWith(const std::string& applicationID, const std::filesystem::path& file) = 0;
  /// Opens the web page at `address` (an "https://" address) in the person's browser; false when
  /// no browser took it.
  virtual bool openWebPage(const std::string& address) = 0;
};

}  // namespace vantrel
