#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

/// The open panel: lets the person choose one existing file.
class FilePicker {
 public:
  virtual ~FilePicker() = default;

  /// The chosen file, or none when the person cancels. `extensions` (without the dot) limits the
  /// files offered; empty offers every file. `folder` is where the panel opens, when given.
  virtual std::optional<std::filesystem::path> chooseFile(const std::string& title,
                                                          const std::vector<std::string>& extensions,
                                                          const std::optional<std::filesystem::path>& folder) = 0;
};

}  // namespace vantrel
