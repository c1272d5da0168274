#pragma once

#include <filesystem>

namespace vantrel {

/// The folder that holds every file of the user's: "$HOME/Documents/Vantrel Log" (the folder name
/// is the compiled-in `AppInfo::dataFolderName`). Read from the environment at each call, so a test
/// that points HOME at a temporary folder gets its own. Not created here.
std::filesystem::path dataFolder();

/// Creates the data folder and its missing parents; false when that fails.
bool createDataFolder();

}  // namespace vantrel
