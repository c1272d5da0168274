#include "platform/SerialQueue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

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
  std::atomic<bool> immediateRan = false;
  queue.async([&] { immediateRan = true; });  // later work with no delay does not wait behind it
  const double elapsed = ranAt.get_future().get() - start;
  EXPECT_TRUE(immediateRan);
  EXPECT_GE(elapsed, 0.15);
  EXPECT_LT(elapsed, 2.0);
}

TEST(SerialQueue, RepeatingTimerStopsWhenCancelled) {
  SerialQueue queue("timers");
  std::atomic<int> ticks = 0;
  SerialQueue::Timer timer = queue.scheduleRepeating(0.0, 0.01, [&] { ++ticks; });
  while (ticks < 5) std::this_thread::sleep_for(1ms);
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
  std::atomic<int> ticks = 0;
  { SerialQueue::Timer timer = queue.scheduleRepeating(0.0, 0.005, [&] { ++ticks; }); }
  queue.sync([] {});
  const int afterDrop = ticks;
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(ticks, afterDrop);
  EXPECT_LE(afterDrop, 1);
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

TEST(GlobalPool, RunsWorkInTheBackground) {
  std::promise<std::thread::id> ranOn;
  runInBackground([&] { ranOn.set_value(std::this_thread::get_id()); });
  auto result = ranOn.get_future();
  ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
  EXPECT_NE(result.get(), std::this_thread::get_id());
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
