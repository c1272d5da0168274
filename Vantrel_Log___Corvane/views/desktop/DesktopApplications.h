#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

/// The desktop's applications for a file, as the file manager's "Open With" offers them: read
/// from the desktop entries and default-application lists of the XDG data and configuration
/// folders. Main thread.
namespace DesktopApplications {

/// One application that can open a file.
struct Application {
  std::string id;    ///< its desktop entry's id ("org.example.Sheet.desktop")
  std::string name;  ///< the name the desktop shows for it
  bool operator==(const Application&) const = default;
};

/// The applications for the MIME type of `file`, in the order the desktop gives them; none
/// for a file that no application claims.
std::vector<Application> forFile(const std::filesystem::path& file);

/// Starts the application of desktop entry `id` with `file` and does not wait for it. Why it could
/// not (the entry is gone, the program would not start), in the desktop's words; none when it started.
std::optional<std::string> open(const std::string& id, const std::filesystem::path& file);

/// Opens `path` in the application the desktop sets for its type (for a folder, the file manager)
/// and does not wait for it. Why it could not (no such file, no application for the type, the
/// program would not start), in the desktop's words; none when it started.
std::optional<std::string> openWithDefault(const std::filesystem::path& path);

}  // namespace DesktopApplications

}  // namespace vantrel
