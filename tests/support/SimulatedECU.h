#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "link/ByteLink.h"
#include "sim/SimOpenPort.h"
#include "support/FakeOpenport.h"

namespace vantrel::test {

/// Changes one reply of the simulated ECU before the fake cable sends it: given the request (the
/// data after the CAN id) and the simulated reply (none: silence), it returns the reply to send
/// (none: silence).
using ReplyEdit = std::function<std::optional<Bytes>(const Bytes& request, std::optional<Bytes> reply)>;

/// The simulated car's ECU behind the fake cable: every request gets the reply `sim` gives it
/// (`SimOpenPort::respond`), after `edit` when one is given. A test so keeps a whole, consistent
/// ECU and damages only the reply it is about: an init reply cut short, a read shifted by a byte,
/// a request left unanswered.
FakeOpenport::ECU simulatedECU(std::shared_ptr<SimOpenPort> sim, ReplyEdit edit = {});

}  // namespace vantrel::test
