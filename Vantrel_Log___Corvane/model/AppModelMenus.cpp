// The model's side of the window's menu commands that no other feature already offers.

#include "model/AppModel.h"
#include "model/DesktopOpener.h"

namespace vantrel {

void AppModel::openManual() { openResource("help.html"); }

void AppModel::openDataFolder() { services_.desktop.open(dataFolder_); }

void AppModel::setSimulate(bool on) {
  assign(&State::simulate, on, Aspect::connection);
  saveConnectionSettings();
}

}  // namespace vantrel
