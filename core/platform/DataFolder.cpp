/*
 * Builds the data folder's path on the home folder, which comes from HOME, else the user database,
 * else /tmp.
 */
#include "platform/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/AppInfo.h"

namespace vantrel {
namespace {

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/tmp";
}

}  // namespace

std::filesystem::path dataFolder() { return homeFolder() / "Documents" / AppInfo::dataFolderName; }

bool createDataFolder() {
  std::error_code error;
  // A folder that already exists sets no error, so the result is true then too.
  std::filesystem::create_directories(dataFolder(), error);
  return !error;
}

}  // namespace vantrel
