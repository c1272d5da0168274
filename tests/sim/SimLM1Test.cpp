/*
 * Checks the simulated wideband meter from the bytes of one packet up to its timed stream. SimLM1
 * takes the air-fuel ratio from a shared SimEngine and hands packets to the onBytes callback on
 * its own queue; PacketLog gathers them there and lets the test thread wait and read under a lock.
 * Tests that examine a whole stream close the meter first, so that the log stops growing. The
 * callback refers to the log, which is therefore declared before the meter.
 */
#include "sim/SimLM1.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "meters/InnovateWideband.h"
#include "platform/SerialQueue.h"
#include "platform/Uptime.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"

namespace vantrel {
namespace {

// Fills up to the 16 bytes of a packet; the cases spell out just the first six.
Bytes withZeros(Bytes head) {
  head.resize(16, 0);
  return head;
}

/// Every packet a meter sent, with the uptime it arrived at and the meter's timer tick that sent it.
class PacketLog {
 public:
  // Runs inside the meter's callback: currentTick() has to be read here, while the tick that sent
  // the packet is still running. The three vectors grow together under one lock, so an index means
  // the same packet in each.
  void add(Bytes packet) {
    {
      std::lock_guard guard(lock_);
      packets_.push_back(std::move(packet));
      times_.push_back(uptime());
      ticks_.push_back(SerialQueue::currentTick());
    }
    // Notified after the lock is released, so the woken waiter can take it at once.
    changed_.notify_all();
  }

  bool waitForCount(std::size_t count, double timeoutSeconds) {
    std::unique_lock guard(lock_);
    // The predicate handles false wakeups and packets that came before the wait; the result is
    // false on timeout.
    return changed_.wait_for(guard, std::chrono::duration<double>(timeoutSeconds),
                             [&] { return packets_.size() >= count; });
  }

  std::size_t count() const {
    std::lock_guard guard(lock_);
    return packets_.size();
  }

  std::vector<Bytes> packets() const {
    std::lock_guard guard(lock_);
    // A copy, so the caller can walk it while packets keep coming.
    return packets_;
  }

  std::vector<double> times() const {
    std::lock_guard guard(lock_);
    return times_;
  }

  std::vector<std::optional<SerialQueue::Tick>> ticks() const {
    std::lock_guard guard(lock_);
    return ticks_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Bytes> packets_;
  std::vector<double> times_;
  std::vector<std::optional<SerialQueue::Tick>> ticks_;
};

// Lambda is 10 x afr / multiplier, and L = (lambda - 0.5) x 1000, rounded and kept within 0 to
// 8191. Both numbers are split into seven-bit halves: 147 is 1 x 128 + 19, sent as 0x81 0x13 with
// the top bit set on the first byte, and 861 is 6 x 128 + 93, sent as 0x06 0x5D.
TEST(SimLM1, PacketCarriesTheLambdaWord) {
  struct Case {
    int multiplier;
    double afr;
    Bytes head;
  };
  const Case cases[] = {
      {147, 14.7, {0x81, 0x13, 0x03, 0x74, 0x1E, 0x66}},  // lambda 1.000: L = 500
      {147, 11, {0x81, 0x13, 0x01, 0x78, 0x1E, 0x66}},    // L = 248.3 -> 248
      {147, 20, {0x81, 0x13, 0x06, 0x5D, 0x1E, 0x66}},    // L = 860.5 -> 861
      {147, 7.35, {0x81, 0x13, 0x00, 0x00, 0x1E, 0x66}},  // lambda 0.500 is the bottom: L = 0
      {147, 3, {0x81, 0x13, 0x00, 0x00, 0x1E, 0x66}},     // below the scale: kept at 0
      {147, 1000, {0x81, 0x13, 0x3F, 0x7F, 0x1E, 0x66}},  // above it: kept at 8191
      {147, std::numeric_limits<double>::quiet_NaN(), {0x81, 0x13, 0x00, 0x00, 0x1E, 0x66}},
      {100, 10, {0x80, 0x64, 0x03, 0x74, 0x1E, 0x66}},
      {255, 25.5, {0x81, 0x7F, 0x03, 0x74, 0x1E, 0x66}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SimLM1::packet(c.multiplier, c.afr), withZeros(c.head)) << c.multiplier << " " << c.afr;
  }
}

TEST(SimLM1, SendsTheEnginesAirFuelRatioOnItsOwnQueue) {
  test::ManualClock clock;
  auto engine = std::make_shared<SimEngine>(clock.clock());
  PacketLog log;
  std::promise<std::string> sentOn;
  std::once_flag once;
  SimLM1 meter(engine);
  meter.setOnBytes([&](Bytes packet) {
    // A promise can be set just once; a second set_value would throw, and packets keep coming.
    std::call_once(once, [&] {
      sentOn.set_value(test::currentThreadName());
    });
    log.add(std::move(packet));
  });
  ASSERT_TRUE(log.waitForCount(1, 5));
  EXPECT_EQ(log.packets().front(), withZeros({0x81, 0x13, 0x03, 0x74, 0x1E, 0x66}));  // idle: 14.7
  EXPECT_EQ(sentOn.get_future().get(), "sim lm1");

  clock.advance(12);  // lift-off: 20
  const std::size_t before = log.count();
  // Two more, because one packet may have been built before the clock moved.
  ASSERT_TRUE(log.waitForCount(before + 2, 5));
  EXPECT_EQ(log.packets().back(), withZeros({0x81, 0x13, 0x06, 0x5D, 0x1E, 0x66}));  // L = 861
}

TEST(SimLM1, TheInnovateDecoderReadsItsStream) {
  test::ManualClock clock;
  auto engine = std::make_shared<SimEngine>(clock.clock());
  clock.advance(8.5);  // mid-pull, rich: 11 + 0.3 sin 5.25
  const double afr = 10.742319651972023;
  PacketLog log;
  SimLM1 meter(engine);
  meter.setOnBytes([&](Bytes packet) { log.add(std::move(packet)); });
  ASSERT_TRUE(log.waitForCount(3, 5));
  // Closed before the log is read, so the packets fed and the later count() agree.
  meter.close();

  InnovateWideband decoder("sim");
  for (const Bytes& packet : log.packets()) decoder.feed(packet);
  EXPECT_EQ(decoder.goodFrames(), static_cast<std::int64_t>(log.count()));
  EXPECT_EQ(decoder.meterName(), "LM-1");
  EXPECT_EQ(decoder.status(), "ok");
  ASSERT_TRUE(decoder.afr());
  EXPECT_NEAR(*decoder.afr(), afr, 14.7 / 1000 / 2);  // within half a step of the lambda word
}

TEST(SimLM1, StreamsTwelvePointTwoPacketsASecond) {
  // The meter's own schedule is checked, not the clock at the packets' arrival: a busy machine
  // delivers packets late, or makes the meter skip some, but never moves the schedule.
  constexpr double interval = 0.08192;  // 12.2 packets a second
  auto engine = std::make_shared<SimEngine>();
  PacketLog log;
  const double before = uptime();
  SimLM1 meter(engine);
  const double after = uptime();
  meter.setOnBytes([&](Bytes packet) { log.add(std::move(packet)); });
  // 5 s of packets after the first: 61 intervals.
  const std::size_t count = 62;
  ASSERT_TRUE(log.waitForCount(count, 60));
  meter.close();

  const std::vector<std::optional<SerialQueue::Tick>> ticks = log.ticks();
  const std::vector<double> times = log.times();
  for (const auto& tick : ticks) ASSERT_TRUE(tick) << "a packet sent outside the meter's timer";
  // The first tick is due 0.05 s after construction, which took place between the two uptime
  // readings.
  EXPECT_GE(ticks.front()->due, before + 0.05);
  EXPECT_LE(ticks.front()->due, after + 0.05);
  EXPECT_EQ(ticks.front()->skipped, 0);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const double steps = (ticks[i]->due - ticks[i - 1]->due) / interval;
    ASSERT_NEAR(steps, std::round(steps), 1e-6) << "packet " << i << " is off the schedule";
    // skipped is a running total: a gap of three intervals means two ticks were passed over, so it
    // grows by 2.
    EXPECT_EQ(ticks[i]->skipped - ticks[i - 1]->skipped, std::llround(steps) - 1) << "packet " << i;
    EXPECT_GE(times[i], ticks[i]->due) << "packet " << i << " came early";
  }
  const double span = ticks.back()->due - ticks.front()->due;
  const auto scheduled = static_cast<double>(ticks.size()) + static_cast<double>(ticks.back()->skipped);
  // Sent and skipped ticks, less one, are the intervals in the span: 61 intervals of 0.08192 s
  // give 12.207 a second.
  EXPECT_NEAR((scheduled - 1) / span, 12.2, 12.2 * 0.03);
  for (const Bytes& packet : log.packets()) EXPECT_EQ(packet.size(), 16u);
}

TEST(SimLM1, IgnoresWhatItIsSentAndNeverEndsByItself) {
  SimLM1 meter(std::make_shared<SimEngine>());
  EXPECT_NO_THROW(meter.write(Bytes{0x01, 0x02}));
  EXPECT_FALSE(meter.onEnded());
  meter.close();
}

}  // namespace
}  // namespace vantrel
