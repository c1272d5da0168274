#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "model/AppModel.h"
#include "support/TempFolder.h"
#include "support/app/FakeAppServices.h"

namespace vantrel::test {

/// A model started over a fresh HOME: write the data folder's files first, then `start`.
class AppModelFixture {
 protected:
  /// The data folder, relative to HOME.
  static std::filesystem::path data(const std::string& name) { return std::filesystem::path("Documents/Vantrel Log") / name; }

  std::filesystem::path dataFolder() const { return home_.path() / "Documents" / "Vantrel Log"; }
  void writeData(const std::string& name, const std::string& bytes) const { home_.folder().write(data(name), bytes); }
  std::string readData(const std::string& name) const { return home_.folder().read(data(name)); }
  bool hasData(const std::string& name) const { return std::filesystem::exists(home_.path() / data(name)); }

  AppModel& start() {
    model_ = std::make_unique<AppModel>(fakes_.services());
    return *model_;
  }

  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
};

}  // namespace vantrel::test
