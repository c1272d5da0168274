// The model's side of the window's menu commands that no other feature already offers.

#include "model/AppModel.h"

namespace vantrel {

void AppModel::openManual() { openResource("help.html"); }

void AppModel::openDataFolder() { openOnDesktop(dataFolder_); }

void AppModel::setSimulate(bool on) {
  assign(&State::simulate, on, Aspect::connection);
  saveConnectionSettings();
}

}  // namespace vantrel
