// The CAN wideband source over a real slcan adapter on a fake one: the rate search, the layout
// pick by setting or by identifier, the reading and its freshness, the statuses and stopping.
#include "meters/CANWideband.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>

#include "meters/SlcanAdapter.h"
#include "support/Eventually.h"
#include "support/FakeSlcan.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"

namespace vantrel {
namespace {

using Commands = std::vector<std::string>;
using test::eventually;

const CANFrame haltech{0, 0x2B1, false, {0x00, 0x04, 0x00}};    // lambda 1.0, ok
const CANFrame spartan{0, 0x400, false, {0x03, 0xE8, 80, 0x03}};  // lambda 1.0, ok, 800 C

/// Trace lines gathered from the reader thread.
class LogLines {
 public:
  // The returned function keeps a pointer to this object, so the object must outlive the source
  // that logs through it.
  CANWideband::Log sink() {
    return [this](const std::string& line) {
      std::lock_guard guard(lock_);
      lines_.push_back(line);
    };
  }
  // Hands out a copy, so callers can search it without holding the lock the reader thread needs to
  // add a line.
  std::vector<std::string> lines() const {
    std::lock_guard guard(lock_);
    return lines_;
  }
  /// Waits a little for `line`, since the reader logs after it has published the reading.
  bool has(const std::string& line) const {
    return eventually([&] {
      const auto all = lines();
      return std::find(all.begin(), all.end(), line) != all.end();
    });
  }
  // Looks once and does not wait, which also suits checks that a line is absent.
  std::optional<std::string> startingWith(const std::string& prefix) const {
    for (const std::string& line : lines()) {
      if (line.starts_with(prefix)) return line;
    }
    return std::nullopt;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

class CANWidebandTest : public testing::Test {
 protected:
  // The window is shared by all sources, and a scan spends it on each rate. 300 ms instead of 1200
  // keeps a pass over three silent rates near one second.
  void SetUp() override { CANWideband::listenWindowMs = 300; }
  void TearDown() override {
    // The source goes first, so its reader is no longer using the window when the normal length is
    // put back.
    source.reset();
    CANWideband::listenWindowMs = 1200;
  }

  // A rate of 0 asks for the search and an identifier of 0 means no override. With `run` false no
  // reader starts, so the initial state can be checked without a race. Passing a manual clock puts
  // freshness under the test's control.
  void start(std::optional<std::string> format, int kbps, std::uint32_t id, bool run = true,
             UptimeClock clock = uptime) {
    source.reset();  // the port is free again only once the last source has let go of it
    source = std::make_unique<CANWideband>(SlcanAdapter::openPath(fake.path()), std::move(format), kbps, id,
                                           log.sink(), run, std::move(clock));
  }

  bool statusBecomes(const std::string& status, double seconds = 5) {
    return eventually([&] { return source->reading().status == status; }, seconds);
  }

  test::FakeSlcan fake{500};
  LogLines log;
  // Declared last and so destroyed first, while the adapter's far end and the log it writes to
  // still exist.
  std::unique_ptr<CANWideband> source;
};

TEST_F(CANWidebandTest, BeforeAnyFrame) {
  start("aem", 0, 0, false);
  EXPECT_EQ(source->reading(), (AFRReading{std::nullopt, std::nullopt, false, "CAN: starting", "CAN"}));
  EXPECT_EQ(source->description(), "CAN wideband (AEMnet) via slcan adapter on " + fake.path());
  EXPECT_EQ(source->mtsWords(), std::nullopt);
  EXPECT_EQ(source->rate(), 0);
  EXPECT_EQ(source->adapterPath(), fake.path());

  start(std::nullopt, 0, 0, false);
  EXPECT_EQ(source->description(), "CAN wideband (format by id) via slcan adapter on " + fake.path());
}

// A blank setting counts as none, and both come out as "auto".
TEST_F(CANWidebandTest, FormatSettingIsTrimmedAndLowerCased) {
  start(" Haltech\n", 0, 0, false);
  EXPECT_EQ(source->formatKey(), "haltech");
  start("  ", 0, 0, false);
  EXPECT_EQ(source->formatKey(), "auto");
  start(std::nullopt, 0, 0, false);
  EXPECT_EQ(source->formatKey(), "auto");
}

TEST_F(CANWidebandTest, FindsTheRateByListening) {
  fake.setBusRate(1000);
  fake.stream({haltech}, 200);
  start("auto", 0, 0);
  ASSERT_TRUE(eventually([&] { return source->reading().valid; }));
  // The comparison below takes the first eight commands, so they must have arrived before the list
  // is cut.
  ASSERT_TRUE(fake.waitForCommands(8));

  const AFRReading reading = source->reading();
  EXPECT_EQ(reading.name, "Haltech");
  EXPECT_EQ(reading.status, "ok");
  EXPECT_NEAR(*reading.lambda, 1.0, 1e-12);
  EXPECT_NEAR(*reading.afr, 14.7, 1e-12);
  EXPECT_EQ(source->rate(), 1000);
  EXPECT_TRUE(log.has("wideband: CAN Haltech (Haltech WB1 (0x2B1) / WB2 (0x2B0); 14Point7 Spartan 3 in Haltech "
                      "mode) at 1000 kbit/s, id 0x2B1"));
  EXPECT_EQ(source->description(), "CAN wideband (Haltech) via slcan adapter on " + fake.path() + " @ 1000 kbit/s");
  // Listen-only while searching; sending only once the meter was heard at 1000 kbit/s.
  const Commands commands = fake.commands();
  // S6 selects 500 kbit/s and S8 1000, L opens listen-only, O opens normally and C closes. The
  // search tries 500, hears nothing, moves to 1000, hears the meter there and opens that rate
  // again to take part.
  EXPECT_EQ(Commands(commands.begin(), commands.begin() + 8), (Commands{"S6", "L", "C", "S8", "L", "C", "S8", "O"}));
}

// The bus carries Haltech frames while the setting asks for Zeitronix, so what is heard does not
// count as a meter. The status appears after a pass over all three rates.
TEST_F(CANWidebandTest, ScanLogsWhatItHeardWhenNothingIsAMeter) {
  fake.stream({haltech}, 100);
  start("zeitronix", 0, 0);
  ASSERT_TRUE(statusBecomes("CAN: nothing recognised at 500k, 1M or 250k - trying again"));
  const auto line = log.startingWith("wideband: CAN frames heard but none from a meter this app knows: ");
  ASSERT_TRUE(line);
  // Ends before the number of frames heard, which depends on timing.
  EXPECT_TRUE(line->starts_with("wideband: CAN frames heard but none from a meter this app knows: 2B1@500 x")) << *line;
  EXPECT_EQ(line->find(','), std::string::npos) << *line;  // nothing at 1000 or 250
  EXPECT_EQ(source->reading().name, "CAN");
  EXPECT_FALSE(source->reading().valid);
  const Commands commands = fake.commands();
  // Without a recognised meter the adapter never leaves listen-only mode.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "O"), 0);
}

TEST_F(CANWidebandTest, ScanGoesOnPastARateTheAdapterRefuses) {
  // The bell character is the slcan answer for a refused command. The refusal is logged and the
  // search continues with the next rate instead of giving up.
  fake.on("S6", std::string(test::FakeSlcan::bell));
  fake.setBusRate(1000);
  fake.stream({haltech}, 100);
  start("auto", 0, 0);
  ASSERT_TRUE(eventually([&] { return source->reading().valid; }));
  EXPECT_TRUE(log.has("wideband: CAN 500 kbit/s: the adapter refused 500 kbit/s"));
}

// Both meters are on the bus at the same rate. The override must settle the choice by identifier
// and not by which frame happens to come first.
TEST_F(CANWidebandTest, IdOverridePicksTheLayoutOfThatId) {
  fake.stream({haltech, spartan}, 200);
  start("auto", 0, 0x400);
  ASSERT_TRUE(eventually([&] { return source->reading().valid; }));
  EXPECT_EQ(source->reading().name, "Spartan 3");
  EXPECT_EQ(source->reading().status, "ok, sensor 800 C");
  EXPECT_TRUE(log.has("wideband: CAN Spartan 3 (14Point7 Spartan 3 / 3 Lite / 3 ADV (default format)) at 500 kbit/s, "
                      "id 0x400"));
  EXPECT_FALSE(log.startingWith("wideband: CAN Haltech"));
}

// With "auto" the layout comes from the identifier, and 0x123 belongs to none of them, so guessing
// from the payload is not attempted.
TEST_F(CANWidebandTest, AnOverrideIdWithoutAKnownLayoutSaysSo) {
  fake.stream({CANFrame{0, 0x123, false, {0x03, 0xE8, 80, 0x03}}}, 100);
  start("auto", 0, 0x123);
  EXPECT_TRUE(statusBecomes("CAN: frames with id 0x123 heard, but their format is not known - choose the format in "
                            "the settings"));
  EXPECT_EQ(source->reading().name, "CAN");
}

// The payload is a good AEMnet reading of lambda 1.0, but AEMnet uses 29-bit identifiers and this
// frame has an 11-bit one. It shares the override's number and still must not be decoded.
TEST_F(CANWidebandTest, AnOverrideIdOfAnotherWidthSaysSo) {
  fake.stream({CANFrame{0, 0x123, false, {0x27, 0x10, 0, 0, 0, 0, 0x80, 0}}}, 100);
  start("aem", 0, 0x123);
  EXPECT_TRUE(statusBecomes("CAN: frames with id 0x123 heard, but they are not AEMnet frames"));
  EXPECT_FALSE(source->reading().valid);
}

// A configured rate skips the search but not the proof: the channel opens listen-only, and after a
// frame is heard it is closed and opened normally at the same rate.
TEST_F(CANWidebandTest, AConfiguredRateListensUntilItHearsTheBus) {
  fake.stream({haltech}, 200);
  start("auto", 500, 0);
  ASSERT_TRUE(eventually([&] { return source->reading().valid; }));
  ASSERT_TRUE(fake.waitForCommands(5));
  const Commands commands = fake.commands();
  EXPECT_EQ(Commands(commands.begin(), commands.begin() + 5), (Commands{"S6", "L", "C", "S6", "O"}));
  EXPECT_EQ(source->rate(), 500);
}

// A node that takes part at the wrong rate disturbs a CAN bus with error frames, so the source
// stays in listen-only mode while it hears nothing.
TEST_F(CANWidebandTest, AWrongConfiguredRateNeverSends) {
  fake.setBusRate(1000);
  fake.stream({haltech}, 200);
  start("auto", 500, 0);
  ASSERT_TRUE(statusBecomes("CAN: no frames at 500 kbit/s"));
  EXPECT_EQ(fake.commands(), (Commands{"S6", "L"}));
  EXPECT_TRUE(fake.listenOnly());
}

TEST_F(CANWidebandTest, AnUnknownConfiguredRateShowsTheAdaptersError) {
  start("auto", 300, 0);
  EXPECT_TRUE(statusBecomes("CAN: 300 kbit/s is not a rate this adapter has (125, 250, 500, 1000)"));
  // The rate is turned down before anything is written to the port.
  EXPECT_EQ(fake.commands(), Commands{});
}

TEST_F(CANWidebandTest, ReadingGoesStaleHalfASecondAfterTheLastFrame) {
  test::ManualClock clock;
  start("spartan", 500, 0, true, clock.clock());
  ASSERT_TRUE(fake.waitForCommands(2));  // listening
  // The first frame heard proves the rate, and the bus is opened again to take part ("C", "S6",
  // "O"); what was queued before that open is dropped with the listening channel.
  ASSERT_TRUE(eventually([&] {
    fake.sendFrames({spartan});
    // Five commands are "S6", "L", "C", "S6" and "O", so the normal channel is open from here on.
    return fake.commands().size() >= 5;
  }));
  // Frames sent while waiting may still be on their way, and one read after the clock moves would
  // freshen the reading. A frame of another ratio, once read, came after all of them.
  const CANFrame spartanRich{0, 0x400, false, {0x03, 0x84, 80, 0x03}};  // lambda 0.9
  ASSERT_TRUE(fake.sendFrames({spartanRich}));
  ASSERT_TRUE(eventually([&] {
    const std::optional<double> afr = source->reading().afr;
    return afr && std::abs(*afr - 13.23) < 1e-9;
  }));
  // The limit is exclusive: at 0.499 s the reading is fresh, and at exactly 0.5 s it is stale.
  clock.advance(0.499);
  EXPECT_TRUE(source->reading().valid);
  clock.advance(0.001);
  const AFRReading stale = source->reading();
  EXPECT_FALSE(stale.valid);
  EXPECT_EQ(stale.status, "ok, sensor 800 C");  // the last result stays, only not fresh
  EXPECT_NEAR(*stale.afr, 13.23, 1e-9);
}

// No frames are sent, so the reader sits waiting in a receive. Stopping has to wake it rather than
// let the wait run out, and the adapter must still get its closing "C".
TEST_F(CANWidebandTest, StopEndsAWaitingReaderAtOnce) {
  start("auto", 500, 0);
  ASSERT_TRUE(fake.waitForCommands(2));
  ASSERT_TRUE(eventually([] {
    const auto names = test::threadNames();
    return std::find(names.begin(), names.end(), "wideband can") != names.end();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // well into a receive
  const auto started = std::chrono::steady_clock::now();
  source->stop();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.1);
  source.reset();
  EXPECT_TRUE(test::waitUntilNoThreadNamed("wideband can"));
  ASSERT_TRUE(fake.waitForCommands(3));
  EXPECT_EQ(fake.commands(), (Commands{"S6", "L", "C"}));
}

// Two commands mean the first listening window has begun, so the stop lands inside the search. The
// reader thread has to end there too.
TEST_F(CANWidebandTest, StopDuringTheScanEndsIt) {
  start("auto", 0, 0);
  ASSERT_TRUE(fake.waitForCommands(2));
  source->stop();
  source.reset();
  EXPECT_TRUE(test::waitUntilNoThreadNamed("wideband can"));
}

}  // namespace
}  // namespace vantrel
