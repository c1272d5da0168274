#pragma once

#include <filesystem>
#include <memory>

#include "model/AppModel.h"
#include "support/FakeCentral.h"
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
  /// A phone dashboard of the test's own for the next model, which takes it; none: one that
  /// records into `dashboard`.
  std::unique_ptr<WebDashboard> ownDashboard;
  /// How many Bluetooth centrals the model asked for, and the latest: a scripted one that stays
  /// valid while the GPS source it serves lives.
  int gpsRequests = 0;
  FakeCentral* central = nullptr;
  /// The weather client the model asks; none: the weather service's own.
  std::shared_ptr<AmbientWeather> weather;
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
            .dashboard = ownDashboard ? std::move(ownDashboard) : std::make_unique<RecordingDashboard>(dashboard),
            .weather = weather,
            .makeCentral = [this](BluetoothCentral::Delegate& delegate) -> std::unique_ptr<BluetoothCentral> {
              ++gpsRequests;
              auto made = std::make_unique<FakeCentral>(delegate);
              central = made.get();
              return made;
            }};
  }
};

}  // namespace vantrel::test
