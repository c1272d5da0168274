// The model's hand-overs of files and folders to the desktop. Every item that opens or shows a
// file goes through here, so a desktop that cannot do it is told the same way everywhere.

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "model/AppModel.h"
#include "model/DesktopOpener.h"
#include "model/Prompter.h"

namespace vantrel {

void AppModel::openOnDesktop(const std::filesystem::path& path) {
  tellDesktopRefusal("open " + path.string(), services_.desktop.open(path));
}

void AppModel::revealOnDesktop(const std::filesystem::path& file) {
  if (!fileIsThere(file, "show")) return;
  tellDesktopRefusal("show " + file.string() + " in the file manager", services_.desktop.reveal(file));
}

void AppModel::openOnDesktopWith(const std::string& applicationID, const std::string& name,
                                 const std::filesystem::path& file) {
  if (!fileIsThere(file, "open")) return;
  tellDesktopRefusal("open " + file.string() + " with " + name, services_.desktop.openWith(applicationID, file));
}

bool AppModel::fileIsThere(const std::filesystem::path& file, std::string_view action) {
  struct stat found {};
  if (::stat(file.c_str(), &found) == 0) return true;
  const std::string line =
      "Could not " + std::string(action) + " " + file.string() + ": " + std::generic_category().message(errno);
  appendTrace(line);
  services_.prompter.alert(line, "");
  emit fileGone(file);
  return false;
}

void AppModel::pullTrashed(const std::filesystem::path& file) {
  const std::optional<std::filesystem::path>& saved = state_.status.lastSaved;
  std::error_code ignored;
  if (!saved || std::filesystem::weakly_canonical(*saved, ignored) != std::filesystem::weakly_canonical(file, ignored)) {
    return;
  }
  assign(&State::trashedPull, std::optional(*saved), Aspect::status);
}

void AppModel::tellDesktopRefusal(const std::string& what, const std::optional<std::string>& refusal) {
  if (!refusal) return;
  // Without this the desktop's reason would reach only the terminal, which nobody watches.
  const std::string line = "Could not " + what + ": " + *refusal;
  appendTrace(line);
  services_.prompter.alert(line, "");
}

}  // namespace vantrel
