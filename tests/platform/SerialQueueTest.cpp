#include "platform/SerialQueue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/GlobalPool.h"
#include "platform/ThreadName.h"
#include "platform/Uptime.h"
#include "support/Eventually.h"
#include "support/ProcessThreads.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueue, RunsWorkInOrderOnItsNamedThread) {
  SerialQueue queue("wideband innovate");
  std::vector<int> order;
  for (int i = 0; i < 1000; ++i) queue.async([&order, i] { order.push_back(i); });
  std::string name;
  queue.sync([&] {
    name = test::currentThreadName();
    EXPECT_TRUE(queue.isCurrent());
  });
  ASSERT_EQ(order.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
  EXPECT_EQ(name, "wideband innova");
  EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, DelayedWorkRunsNoEarlierThanAsked) {
  SerialQueue queue("delays");
  std::promise<double> ranAt;
  const double start = uptime();
  queue.asyncAfter(0.15, [&] { ranAt.set_value(uptime()); });
  auto ran = ranAt.get_future();
  ASSERT_EQ(ran.wait_for(5s), std::future_status::ready);
  EXPECT_GE(ran.get() - start, 0.15);
}

TEST(SerialQueue, WorkWithoutADelayDoesNotWaitBehindDelayedWork) {
  SerialQueue queue("delays");
  std::atomic<bool> delayedRan = false;
  queue.asyncAfter(3600, [&] { delayedRan = true; });
  std::promise<void> immediate;
  queue.async([&] { immediate.set_value(); });
  EXPECT_EQ(immediate.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(delayedRan);
}

TEST(SerialQueue, RepeatingTimerStopsWhenCancelled) {
  SerialQueue queue("timers");
  std::atomic<int> ticks = 0;
  SerialQueue::Timer timer = queue.scheduleRepeating(0.0, 0.01, [&] { ++ticks; });
  ASSERT_TRUE(test::eventually([&] { return ticks >= 5; }));
  EXPECT_TRUE(timer.active());
  timer.cancel();
  EXPECT_FALSE(timer.active());
  queue.sync([] {});
  const int afterCancel = ticks;
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(ticks, afterCancel);
}

TEST(SerialQueue, DroppedTimerHandleCancels) {
  SerialQueue queue("timers");
  std::promise<void> gate;
  queue.async([opened = gate.get_future().share()] { opened.wait(); });  // holds the worker
  std::atomic<int> ticks = 0;
  { SerialQueue::Timer timer = queue.scheduleRepeating(0.0, 0.001, [&] { ++ticks; }); }
  gate.set_value();
  queue.sync([] {});
  std::this_thread::sleep_for(20ms);
  queue.sync([] {});
  EXPECT_EQ(ticks, 0);
}

TEST(SerialQueue, ATimerThatFellBehindSkipsTheMissedTicksAndKeepsItsSchedule) {
  // The first tick overruns three intervals. The ticks it covered are skipped and counted, not run
  // in a burst, and the timer goes on at the next time of its schedule. A loaded machine only makes
  // ticks later and skips more of them, so every check holds however late the queue comes back.
  constexpr double interval = 0.05;
  struct Ran {
    SerialQueue::Tick tick;
    double start;
    double end;
  };
  SerialQueue queue("timers");
  std::vector<Ran> ticks;
  std::promise<void> threeTicks;
  const double scheduled = uptime();
  SerialQueue::Timer timer = queue.scheduleRepeating(0.0, interval, [&] {
    const double start = uptime();
    if (ticks.empty()) std::this_thread::sleep_for(3 * std::chrono::duration<double>(interval));
    ticks.push_back({SerialQueue::currentTick().value_or(SerialQueue::Tick{-1, -1}), start, uptime()});
    if (ticks.size() == 3) threeTicks.set_value();
  });
  ASSERT_EQ(threeTicks.get_future().wait_for(5s), std::future_status::ready);
  timer.cancel();
  queue.sync([] {});

  EXPECT_GE(ticks[0].tick.due, scheduled);
  EXPECT_EQ(ticks[0].tick.skipped, 0);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const double steps = (ticks[i].tick.due - ticks[i - 1].tick.due) / interval;
    EXPECT_NEAR(steps, std::round(steps), 1e-6) << i;  // on the schedule
    EXPECT_EQ(ticks[i].tick.skipped - ticks[i - 1].tick.skipped, std::llround(steps) - 1) << i;
    EXPECT_GE(ticks[i].start, ticks[i].tick.due) << i;  // never early
  }
  EXPECT_GE(ticks[1].tick.skipped, 3);             // the overrun covered three ticks at least
  EXPECT_GT(ticks[1].tick.due, ticks[0].end);      // none of which came due again in a burst
}

TEST(SerialQueue, OnlyATimersTickSeesItsSchedule) {
  SerialQueue queue("timers");
  EXPECT_FALSE(SerialQueue::currentTick());
  bool inWork = true;
  queue.sync([&] { inWork = SerialQueue::currentTick().has_value(); });
  EXPECT_FALSE(inWork);
  std::promise<bool> inTick;
  std::once_flag once;
  SerialQueue::Timer timer = queue.scheduleRepeating(0.0, 0.001, [&] {
    std::call_once(once, [&] { inTick.set_value(SerialQueue::currentTick().has_value()); });
  });
  EXPECT_TRUE(inTick.get_future().get());
  queue.stop();  // waits for a tick that is running
}

TEST(SerialQueue, StopWaitsForTheRunningItemAndRunsNothingAfter) {
  SerialQueue queue("stopping");
  std::promise<void> started;
  std::atomic<bool> finished = false;
  std::atomic<bool> laterRan = false;
  queue.async([&] {
    started.set_value();
    std::this_thread::sleep_for(100ms);
    finished = true;
  });
  queue.async([&] { laterRan = true; });
  SerialQueue::Timer timer = queue.scheduleRepeating(0.0, 0.001, [&] { laterRan = true; });
  started.get_future().wait();
  queue.stop();
  EXPECT_TRUE(finished);
  queue.async([&] { laterRan = true; });
  queue.sync([&] { laterRan = true; });  // returns at once on a stopped queue
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(laterRan);
  EXPECT_FALSE(timer.active());
  queue.stop();  // idempotent
}

TEST(SerialQueue, CanBeStoppedAndDestroyedFromItsOwnWork) {
  auto queue = std::make_unique<SerialQueue>("self stop");
  std::promise<void> posted;
  std::promise<void> done;
  queue->async([&, go = posted.get_future().share()] {
    go.wait();
    queue.reset();  // the queue's destructor runs on its own worker
    done.set_value();
  });
  posted.set_value();
  EXPECT_EQ(done.get_future().wait_for(2s), std::future_status::ready);
}

TEST(SerialQueue, WorkIsReleasedOutsideTheQueuesLock) {
  // The last owner of an object may be a closure whose destructor calls into the queue.
  SerialQueue queue("releases");
  struct CallsBack {
    SerialQueue& queue;
    std::atomic<int>& calls;
    ~CallsBack() {
      queue.async([] {});
      calls += queue.isCurrent() ? 1 : 0;
    }
  };
  std::atomic<int> calls = 0;
  queue.async([owner = std::make_shared<CallsBack>(CallsBack{queue, calls})] {});
  SerialQueue::Timer timer =
      queue.scheduleRepeating(0, 0.001, [owner = std::make_shared<CallsBack>(CallsBack{queue, calls})] {});
  queue.sync([] {});
  timer.cancel();  // the worker lets the cancelled timer go when it next reaches it
  EXPECT_TRUE(test::eventually([&] { return calls == 2; }));
}

TEST(SerialQueue, SyncPassesTheWorksExceptionOn) {
  SerialQueue queue("throws");
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("failed"); }), std::runtime_error);
  queue.sync([&] { EXPECT_THROW(queue.sync([] { throw std::runtime_error("inline"); }), std::runtime_error); });
  bool ran = false;
  queue.sync([&] { ran = true; });  // the queue goes on after a failing item
  EXPECT_TRUE(ran);
}

TEST(SerialQueue, WorkAndTicksThatThrowLeaveTheQueueRunning) {
  SerialQueue queue("throws");
  std::vector<int> order;
  queue.async([&] {
    order.push_back(1);
    throw std::runtime_error("failed");
  });
  queue.asyncAfter(0.001, [&] {
    order.push_back(2);
    throw 42;  // not even an exception class
  });
  std::atomic<int> ticks = 0;
  SerialQueue::Timer timer = queue.scheduleRepeating(0.0, 0.001, [&] {
    ++ticks;
    throw std::logic_error("tick");
  });
  ASSERT_TRUE(test::eventually([&] { return ticks >= 3; }));  // a throwing tick keeps its timer
  timer.cancel();
  ASSERT_TRUE(test::eventually([&] {
    bool both = false;
    queue.sync([&] { both = order.size() == 2; });
    return both;
  }));
  queue.async([&] { order.push_back(3); });
  queue.sync([] {});
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(GlobalPool, RunsWorkInTheBackground) {
  std::promise<std::thread::id> ranOn;
  runInBackground([&] { ranOn.set_value(std::this_thread::get_id()); });
  auto result = ranOn.get_future();
  ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
  EXPECT_NE(result.get(), std::this_thread::get_id());
}

TEST(GlobalPool, WorkThatThrowsLeavesEveryThreadServing) {
  // More failing jobs than the pool has threads: a thread lost to each would leave none.
  for (int i = 0; i < 16; ++i) runInBackground([] { throw std::runtime_error("failed"); });
  std::promise<void> ran;
  runInBackground([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
}

TEST(ThreadName, ShortenedForTheKernel) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"logger", "logger"},
      {"serial /dev/ttyACM0", "serial ttyACM0"},
      {"serial /dev/ttyUSB10", "serial ttyUSB10"},
      {"sensor search", "sensor search"},
      {"wideband 14point7", "wideband 14poin"},
      {"abcdefghijklmn\xC3\xA9", "abcdefghijklmn"},  // never cut inside a character
  };
  for (const auto& [name, kernel] : cases) EXPECT_EQ(kernelThreadName(name), kernel) << name;
}

}  // namespace
}  // namespace vantrel
