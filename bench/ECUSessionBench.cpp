// The SSM2 session polls the ECU on the logger thread 25 times a second. Its own share of a cycle,
// decoding the 37 parameters of a full read and merging the carried slow tier, must stay under
// 50 microseconds; the requests themselves are built once at connect time.
//
// A poll through the simulated cable also crosses the simulator's two queues and the cable
// object's wait for each reply, which dwarfs the session's own work: that round trip is timed on
// its own, and the session's share is timed on the simulator's replies captured once.
#include <benchmark/benchmark.h>

#include <memory>

#include "link/ECUSession.h"
#include "link/PollTiers.h"
#include "sim/SimOpenPort.h"

namespace {

using vantrel::Bytes;
using vantrel::ChannelValues;
using vantrel::ECUSession;

/// A session connected to the simulated car (marked as COBB-flashed: 37 parameters in a fast tier
/// of 30 and the default slow tier of 7, read every fourth poll), the ECU answering at once.
struct SimulatedSession {
  SimulatedSession() {
    sim->setReplyDelay(0);
    session.connectBuiltIn(true, {}, {}, vantrel::PollTiers::defaultSlowKeys(), 4);
  }
  ~SimulatedSession() { sim->close(); }

  /// The data of the simulated ECU's replies to `tier`'s requests, joined as a read joins them.
  Bytes replyData(const ECUSession::Tier& tier) {
    Bytes data;
    for (const ECUSession::Request& request : tier.requests) {
      const Bytes reply = *sim->respond(request.bytes);
      data.insert(data.end(), reply.begin() + 1, reply.end());
    }
    return data;
  }

  std::shared_ptr<vantrel::SimOpenPort> sim =
      std::make_shared<vantrel::SimOpenPort>(std::make_shared<vantrel::SimEngine>());
  ECUSession session{std::make_shared<vantrel::OpenPort>(sim)};
};

/// Whole polls through the simulated cable with no reply delay: one in four reads both tiers.
void ecuSessionPollThroughSimulator(benchmark::State& state) {
  SimulatedSession simulated;
  for (auto _ : state) benchmark::DoNotOptimize(simulated.session.poll());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(ecuSessionPollThroughSimulator)->UseRealTime()->Unit(benchmark::kMicrosecond);

/// The session's own work of a full poll: both tiers decoded from their replies' data (37
/// parameters) and the slow values merged in, as `poll` does.
void ecuSessionOwnWorkOfAFullPoll(benchmark::State& state) {
  SimulatedSession simulated;
  const ECUSession& session = simulated.session;
  const Bytes fastData = simulated.replyData(session.fast());
  const Bytes slowData = simulated.replyData(session.slow());
  for (auto _ : state) {
    ChannelValues values = ECUSession::decode(session.fast(), fastData);
    const ChannelValues carried = ECUSession::decode(session.slow(), slowData);
    values.insert(carried.begin(), carried.end());
    benchmark::DoNotOptimize(values);
  }
  if (ECUSession::decode(session.fast(), fastData).size() + ECUSession::decode(session.slow(), slowData).size() != 37) {
    state.SkipWithError("the replies did not decode to 37 values");
  }
}
BENCHMARK(ecuSessionOwnWorkOfAFullPoll)->Unit(benchmark::kMicrosecond);

/// Building both tiers' requests from the 37 parameters, done once per connect.
void ecuSessionBuildTiers(benchmark::State& state) {
  SimulatedSession simulated;
  const ECUSession& session = simulated.session;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ECUSession::Tier(session.fast().params));
    benchmark::DoNotOptimize(ECUSession::Tier(session.slow().params));
  }
}
BENCHMARK(ecuSessionBuildTiers)->Unit(benchmark::kMicrosecond);

}  // namespace
