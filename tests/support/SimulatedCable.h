#pragma once

#include <memory>
#include <string>

#include "support/FakeOpenport.h"
#include "support/ManualClock.h"

namespace vantrel {
class SimOpenPort;
}

namespace vantrel::test {

/// A real cable session without a car: the fake Openport on a pseudo-terminal with the simulated
/// car's ECU behind it, idling on a clock of its own. Its pulls are real ones (named "pull-…", so
/// they get their copy for the tuner), unlike the simulator's own.
class SimulatedCable {
 public:
  SimulatedCable();
  ~SimulatedCable();

  SimulatedCable(const SimulatedCable&) = delete;
  SimulatedCable& operator=(const SimulatedCable&) = delete;

  /// The device path to give as the "openport" setting.
  const std::string& path() const { return fake_.path(); }

 private:
  ManualClock clock_;
  std::shared_ptr<SimOpenPort> sim_;
  FakeOpenport fake_;
};

}  // namespace vantrel::test
