#pragma once

#include "model/AppModel.h"

namespace vantrel::test {

/// The model's tracked state, writable: how a test sets up what another operation would have made
/// (an open replay, a switched setting) without going through it. Nothing is signalled.
struct AppModelProbe {
  static AppModel::State& state(AppModel& model) { return model.state_; }
};

}  // namespace vantrel::test
