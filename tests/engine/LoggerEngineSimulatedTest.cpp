// A whole session on the simulated cable, ECU, LM-1 and GPS: connect, poll, stop, and the cable
// handed from one engine to the next.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/EngineWatch.h"
#include "engine/LoggerEngine.h"
#include "engine/SimulatedSession.h"
#include "sim/SimEngine.h"
#include "sim/SimGPS.h"
#include "support/ProcessThreads.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Phase = LoggerEngine::Phase;
using test::EngineWatch;
using test::SimulatedSession;

// The whole status message published once the cable answers. Status::firmware holds only its
// middle, without the leading "Openport " and without the sentence after "(simulator)", which is
// why the test below compares the two separately.
const std::string simulatedFirmware = "Openport main code version : 1.17.4877 (simulator). Checking the car\u2026";

TEST_F(SimulatedSession, ConnectsPollsAndStops) {
  auto gps = std::make_shared<SimGPS>(std::make_shared<SimEngine>());
  const auto engine = started(watch, gps);
  ASSERT_TRUE(watch.reached(Phase::live()));

  // A live session need not have the wideband and GPS values in its first sample, so the test
  // looks for one sample that holds both and checks the other keys on that same one.
  const auto full = watch.sampleWhere([](const Sample& sample) {
    return sample.values.contains("afr") && sample.values.contains("gps_lat");
  });
  ASSERT_TRUE(full);
  for (const char* key : {"rpm", "gear", "calc_load", "run_s", "afr", "lambda", "gps_sats", "gps_fix", "gps_itow",
                          "gps_lat", "gps_lon", "gps_speed"}) {
    EXPECT_TRUE(full->values.contains(key)) << key;
  }
  // A millionth of a degree of latitude is about 11 cm, so this allows for rounding but not for a
  // wrong position.
  EXPECT_NEAR(full->values.at("gps_lat"), 28.5, 1e-6);
  EXPECT_TRUE(full->replyOK);

  const LoggerEngine::Status live = engine->status();
  EXPECT_EQ(live.ecuID, "A62A904097");
  EXPECT_EQ(live.firmware, "main code version : 1.17.4877 (simulator)");
  EXPECT_TRUE(live.volts.has_value());
  EXPECT_TRUE(live.extended);
  EXPECT_EQ(live.romKind, "cobb");
  EXPECT_EQ(live.twinVerdict, std::nullopt);  // a simulated session has no twin check
  EXPECT_FALSE(engine->params().empty());
  EXPECT_FALSE(engine->channels().empty());
  EXPECT_NE(engine->sim(), nullptr);
  EXPECT_NE(engine->wideband(), nullptr);
  EXPECT_TRUE(watch.published([](const auto& status) { return status.hz > 0 && status.afrName; }));

  // The stop only asks for the end; wait tells whether the teardown finished within its seconds.
  // The wideband, present while live, must be gone by then.
  engine->stop();
  ASSERT_TRUE(engine->wait(10));
  EXPECT_TRUE(engine->wait(0));  // and again, at once
  EXPECT_FALSE(engine->isRunning());
  EXPECT_EQ(engine->wideband(), nullptr);

  // The list is compared whole, so an extra, missing or misplaced message fails here.
  EXPECT_EQ(watch.messages(),
            (std::vector<std::string>{"Looking for the Openport\u2026", simulatedFirmware,
                                      "SIMULATED ECU - no vehicle attached", "Stopped"}));
  const LoggerEngine::Status last = watch.statuses().back();
  EXPECT_EQ(last.phase, Phase::idle());
  EXPECT_EQ(last.hz, 0);
  EXPECT_EQ(last.message, engine->status().message);

  // The data folder is made for the session, but a simulated one writes no diary.
  EXPECT_TRUE(fs::is_directory(home.path() / "Documents" / "Vantrel Log"));
  EXPECT_FALSE(fs::exists(home.path() / "Documents" / "Vantrel Log" / "session.log"));
  // Waited for rather than checked once, since a thread can report its end a little before the
  // system has dropped it.
  EXPECT_TRUE(test::waitUntilNoThreadNamed("logger"));
}

TEST_F(SimulatedSession, SamplesTimeTheRunAndKeepTheirOrder) {
  config.pollHz = 0;  // back to back
  // The returned engine is not kept: the samples reach the watch without it.
  started(watch);
  // Waiting for a run time above 0.1 s gives the loop below several samples to compare. A sample
  // without run_s would make at() throw.
  ASSERT_TRUE(watch.sampleWhere([](const Sample& sample) { return sample.values.at("run_s") > 0.1; }));
  const std::vector<Sample> samples = watch.samples();
  for (std::size_t i = 1; i < samples.size(); ++i) {
    EXPECT_GT(samples[i].time, samples[i - 1].time);
    // The simulated car idles above 400 rpm from the start, so the run began with the first sample.
    EXPECT_NEAR(samples[i].values.at("run_s"), samples[i].time - samples.front().time, 1e-9);
  }
}

TEST_F(SimulatedSession, ReportsTheConfiguredECUID) {
  // Spaces and the line break are trimmed and the letters raised to capitals. The last digit
  // differs from the default A62A904097, so an ignored setting would show.
  config.simECUID = "  a62a904098\n";
  const auto engine = started(watch);
  ASSERT_TRUE(watch.reached(Phase::live()));
  EXPECT_EQ(engine->status().ecuID, "A62A904098");
}

TEST_F(SimulatedSession, AStopDuringTheConnectEndsBeforeTheFirstCycle) {
  const auto engine = started(watch);
  // No phase is awaited first, so the stop arrives while the connect is still under way. The
  // sample count of zero below then proves that no polling cycle ran.
  engine->stop();
  ASSERT_TRUE(engine->wait(10));
  EXPECT_EQ(engine->status().phase, Phase::idle());
  EXPECT_EQ(engine->status().message, "Stopped");
  EXPECT_EQ(watch.sampleCount(), 0u);
}

TEST_F(SimulatedSession, TheSecondEngineWaitsForTheFirstToLetGoOfTheCable) {
  EngineWatch& firstWatch = watch;
  const auto first = started(firstWatch);
  ASSERT_TRUE(firstWatch.reached(Phase::live()));

  EngineWatch& secondWatch = other;
  const auto second = started(secondWatch);
  ASSERT_TRUE(secondWatch.published([](const auto& status) {
    return status.message == "Waiting for the last session to let go of the cable\u2026";
  }));
  // Waiting for the cable already counts as connecting, so the second session does not show as
  // idle while the first still holds it.
  EXPECT_EQ(secondWatch.statuses().front().phase, Phase::connecting());
  EXPECT_EQ(secondWatch.sampleCount(), 0u);

  first->stop();
  // The second can go live only after the first has released the cable, so wait(0) on the first
  // must succeed without waiting.
  ASSERT_TRUE(secondWatch.reached(Phase::live()));
  EXPECT_TRUE(first->wait(0));  // the first one's teardown had ended
  EXPECT_EQ(secondWatch.messages().at(1), "Looking for the Openport\u2026");
}

TEST_F(SimulatedSession, AnEngineLetGoOfWhileItStopsStillHandsOnTheCable) {
  // Made by hand rather than with started(), so that the test holds a reference it can drop. The
  // watch is attached before the start to hear the session from its beginning.
  auto engine = LoggerEngine::make(config);
  watch.attach(*engine);
  engine->start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  engine->stop();
  engine.reset();  // the logger thread keeps it until its teardown ends

  const auto next = started(other);
  EXPECT_TRUE(other.reached(Phase::live()));
  EXPECT_TRUE(watch.published([](const auto& status) { return status.message == "Stopped"; }));
}

TEST_F(SimulatedSession, AnEngineNeverStartedGoesQuietly) {
  auto engine = LoggerEngine::make(config);
  EXPECT_FALSE(engine->isRunning());
  // False here means that no session has ended, not that one is running; after a finished session
  // the same call gives true.
  EXPECT_FALSE(engine->wait(0));
  engine.reset();
}

TEST(ParseECUID, AcceptsTenHexadecimalDigitsOnly) {
  using Bytes5 = std::array<std::uint8_t, 5>;
  EXPECT_EQ(LoggerEngine::parseECUID(" a62a904097 \r\n"), (Bytes5{0xA6, 0x2A, 0x90, 0x40, 0x97}));
  EXPECT_EQ(LoggerEngine::parseECUID("A62A904097"), (Bytes5{0xA6, 0x2A, 0x90, 0x40, 0x97}));
  // Nine digits, eleven, a letter past F, a space inside, and nothing at all. The last two are ten
  // characters long and look like numbers to common parsers, so a length check followed by a
  // lenient conversion would let them through.
  for (const char* bad : {"A62A90409", "A62A9040971", "A62A90409G", "A62A 904097", "", "+62A904097", "0x2A904097"}) {
    EXPECT_EQ(LoggerEngine::parseECUID(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace vantrel
