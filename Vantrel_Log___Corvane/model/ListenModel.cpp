#include "model/ListenModel.h"

#include "model/AssignIfChanged.h"

namespace vantrel {

ListenModel::ListenModel(QObject* parent) : QObject(parent) {}

void ListenModel::setShowLogs(bool show) {
  if (assignIfChanged(showLogs_, show)) emit changed();
}

void ListenModel::setPhase(Phase phase) {
  if (assignIfChanged(phase_, phase)) emit changed();
}

void ListenModel::setTapping(bool tapping) {
  if (assignIfChanged(tapping_, tapping)) emit changed();
}

void ListenModel::setRecording(bool recording) {
  if (assignIfChanged(recording_, recording)) emit changed();
}

void ListenModel::stop(const std::optional<std::string>& reason) {
  if (!isOn()) return;
  // One change, one signal: the views see LISTEN stopped, never half of it.
  recording_ = false;
  tapping_ = false;
  phase_ = Phase::off;
  status_ = "Stopped: " + (reason && *reason != "stopped" ? *reason : std::string());
  emit changed();
}

}  // namespace vantrel
