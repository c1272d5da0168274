#pragma once

#include <filesystem>
#include <memory>

#include "model/AppModel.h"
#include "support/app/FakeDesktop.h"
#include "support/app/ManualExecutor.h"
#include "support/app/RecordingDashboard.h"
#include "support/app/ScriptedPrompter.h"
#include "support/app/SettableClock.h"

namespace vantrel::test {

/// Every service an `AppModel` needs, scripted: hand `services()` to the model and read the fakes
/// afterwards. Outlives the model it serves.
struct FakeAppServices {
  ScriptedPrompter prompter;
  FakeDesktop desktop;
  SettableClock clock;
  ManualExecutor executor;
  std::shared_ptr<RecordingDashboard::Record> dashboard = std::make_shared<RecordingDashboard::Record>();
  /// How many GPS sources the model asked for.
  int gpsRequests = 0;
  /// What the model gets when it asks for a GPS source; none by default.
  std::shared_ptr<GpsSource> gpsToMake;
  /// The application's resource folder as the model sees it.
  std::filesystem::path resources;

  AppModel::Services services() {
    return {.prompter = prompter,
            .filePicker = desktop,
            .clipboard = desktop,
            .desktop = desktop,
            .clock = clock,
            .executor = executor,
            .resources = resources,
            .dashboard = std::make_unique<RecordingDashboard>(dashboard),
            .makeGps = [this]() -> std::shared_ptr<GpsSource> {
              ++gpsRequests;
              return gpsToMake;
            }};
  }
};

}  // namespace vantrel::test
