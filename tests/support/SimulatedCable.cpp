/*
 * Runs the simulated car on the object's own manual clock and puts its ECU behind the fake cable.
 */
#include "support/SimulatedCable.h"

#include "sim/SimEngine.h"
#include "sim/SimOpenPort.h"
#include "support/SimulatedECU.h"

namespace vantrel::test {

SimulatedCable::SimulatedCable()
    : sim_(std::make_shared<SimOpenPort>(std::make_shared<SimEngine>(clock_.clock()))) {
  fake_.setECU(simulatedECU(sim_));
}

SimulatedCable::~SimulatedCable() = default;

}  // namespace vantrel::test
