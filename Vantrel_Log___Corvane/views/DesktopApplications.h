#pragma once

#include <filesystem>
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

/// Starts the application of desktop entry `id` with `file` and does not wait for it. False when
/// the entry is gone or could not be started.
bool open(const std::string& id, const std::filesystem::path& file);

}  // namespace DesktopApplications

}  // namespace vantrel
