#pragma once

#include <filesystem>
#include <string_view>

namespace vantrel {

/// The folder of the application's resource files (the calibration atlas, signature packs, the
/// phone page, licence texts): "share/vantrel-log" beside the folder of the running executable
/// when that exists (an installed program), else "resources" in the source tree the program was
/// built from (a program run from its build tree).
std::filesystem::path resourceFolder();

/// The resource file `name` in `resourceFolder()`; it need not exist.
std::filesystem::path resourceFile(std::string_view name);

}  // namespace vantrel
