// The model's hand-overs of files and folders to the desktop. Every item that opens or shows a
// file goes through here, so a desktop that cannot do it is told the same way everywhere.

#include "model/AppModel.h"
#include "model/DesktopOpener.h"
#include "model/Prompter.h"

namespace vantrel {

void AppModel::openOnDesktop(const std::filesystem::path& path) {
  tellDesktopRefusal("open " + path.string(), services_.desktop.open(path));
}

void AppModel::revealOnDesktop(const std::filesystem::path& file) {
  tellDesktopRefusal("show " + file.string() + " in the file manager", services_.desktop.reveal(file));
}

void AppModel::openOnDesktopWith(const std::string& applicationID, const std::string& name,
                                 const std::filesystem::path& file) {
  tellDesktopRefusal("open " + file.string() + " with " + name, services_.desktop.openWith(applicationID, file));
}

void AppModel::tellDesktopRefusal(const std::string& what, const std::optional<std::string>& refusal) {
  if (!refusal) return;
  // Without this the desktop's reason would reach only the terminal, which nobody watches.
  const std::string line = "Could not " + what + ": " + *refusal;
  appendTrace(line);
  services_.prompter.alert(line, "");
}

}  // namespace vantrel
