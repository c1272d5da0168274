/*
 * Locates resources from the running executable's own path, looked up afresh on each call, with a
 * path fixed at build time as the fallback.
 */
#include "platform/ResourceFolder.h"

#include <system_error>

namespace vantrel {

std::filesystem::path resourceFolder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // "/usr/bin/app" gives "/usr/share/vantrel-log".
    auto installed = executable.parent_path().parent_path() / "share" / "vantrel-log";
    if (std::filesystem::is_directory(installed, error)) return installed;
  }
  return VANTREL_SOURCE_RESOURCES;
}

std::filesystem::path resourceFile(std::string_view name) { return resourceFolder() / name; }

}  // namespace vantrel
