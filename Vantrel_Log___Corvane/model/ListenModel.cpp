#include "model/ListenModel.h"

namespace vantrel {

ListenModel::ListenModel(QObject* parent) : QObject(parent) {}

void ListenModel::setShowLogs(bool show) { assign(showLogs_, show); }

void ListenModel::setPhase(Phase phase) { assign(phase_, phase); }

void ListenModel::setTapping(bool tapping) { assign(tapping_, tapping); }

void ListenModel::setRecording(bool recording) { assign(recording_, recording); }

void ListenModel::stop(const std::optional<std::string>& reason) {
  if (phase_ != Phase::listening && phase_ != Phase::starting) return;
  assign(recording_, false);
  assign(tapping_, false);
  assign(phase_, Phase::off);
  assign(status_, "Stopped: " + (reason && *reason != "stopped" ? *reason : std::string()));
}

}  // namespace vantrel
