/*
 * Points the process's environment at a temporary home and fixed display settings. Qt reads the
 * display variables as its application starts, so setting them later would have no effect.
 */
#include "support/app/AppTestEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include <QStandardPaths>

#include "support/TempFolder.h"

namespace vantrel::test {

AppTestEnvironment::AppTestEnvironment() : home_(std::make_unique<TempFolder>()) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QT_SCALE_FACTOR", "1", 1);
  ::setenv("QT_FONT_DPI", "96", 1);
  ::unsetenv("QT_SCREEN_SCALE_FACTORS");
  ::unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  ::unsetenv("QT_ENABLE_HIGHDPI_SCALING");
  ::setenv("HOME", home_->path().c_str(), 1);
  const std::filesystem::path config = home_->path() / ".config";
  std::filesystem::create_directories(config);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  QStandardPaths::setTestModeEnabled(true);
}

// Defined here because destroying the `unique_ptr` needs the complete `TempFolder`, which the
// header only declares.
AppTestEnvironment::~AppTestEnvironment() = default;

}  // namespace vantrel::test
