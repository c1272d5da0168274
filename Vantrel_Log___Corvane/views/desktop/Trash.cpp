#include "views/desktop/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/IgnoreGcc12Restrict.h"

namespace vantrel {

std::optional<std::string> moveToTrash(const std::filesystem::path& file) {
  // The home Trash lies in the user's data folder; where that folder does not exist yet, Qt can
  // find no Trash and has been seen to file the item under the working folder instead.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  QFile trashed(QString::fromStdString(file.string()));
  if (trashed.moveToTrash()) return std::nullopt;
  return trashed.errorString().toStdString();
}

std::string moveEachToTrash(const std::vector<std::filesystem::path>& files) {
  std::string stayed;
  for (const std::filesystem::path& file : files) {
    if (const std::optional<std::string> failure = moveToTrash(file)) {
      VANTREL_IGNORE_GCC12_RESTRICT_BEGIN
      stayed += (stayed.empty() ? "" : "\n") + ("Could not delete " + file.filename().string() + ": " + *failure);
      VANTREL_IGNORE_GCC12_RESTRICT_END
    }
  }
  return stayed;
}

}  // namespace vantrel
