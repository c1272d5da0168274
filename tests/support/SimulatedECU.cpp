/*
 * Wraps the simulator in a callback that shares its ownership, ignores the CAN id and returns an
 * empty list for silence.
 */
#include "support/SimulatedECU.h"

#include <utility>

namespace vantrel::test {

FakeOpenport::ECU simulatedECU(std::shared_ptr<SimOpenPort> sim, ReplyEdit edit) {
  return [sim = std::move(sim), edit = std::move(edit)](std::uint32_t, const Bytes& request) {
    std::optional<Bytes> reply = sim->respond(request);
    if (edit) reply = edit(request, std::move(reply));
    std::vector<FakeOpenport::ECUReply> replies;
    if (reply) replies.push_back({std::move(*reply)});
    return replies;
  };
}

}  // namespace vantrel::test
