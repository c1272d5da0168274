/*
 * Checks how run time is counted from timed engine speed samples. A run starts at the first speed
 * above 400 and ends when the speed is 400 or less, missing or not a number. Tables drive `update`
 * on one object per sequence, so the order of the steps matters.
 */
#include "meters/EngineRunTime.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace vantrel {
namespace {

struct Step {
  std::optional<double> rpm;
  double now;
  double runTime;
};

void expectSteps(const char* what, const std::vector<Step>& steps) {
  EngineRunTime runTime;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(runTime.update(steps[i].rpm, steps[i].now), steps[i].runTime) << what << ", step " << i;
  }
}

// 401 at 10 s starts a run, so 12.5 s gives 2.5. After a start at 10, going back from 20 to 15
// gives 5, but going back to 5 passes the start and begins a new run.
TEST(EngineRunTime, Update) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  expectSteps("starting", {{0, 0, 0}, {400, 5, 0}, {401, 10, 0}, {401, 12.5, 2.5}, {6000, 20, 10}});
  expectSteps("a stall restarts the count", {{800, 1, 0}, {800, 3, 2}, {300, 4, 0}, {800, 5, 0}, {800, 6, 1}});
  expectSteps("no engine speed resets the run", {{800, 1, 0}, {800, 3, 2}, {std::nullopt, 4, 0}, {800, 5, 0}});
  expectSteps("not a number resets the run", {{800, 1, 0}, {nan, 3, 0}, {800, 5, 0}, {800, 6, 1}});
  expectSteps("a backwards jump restarts", {{800, 20, 0}, {800, 15, 0}, {800, 16, 1}});
  expectSteps("back, but not before the start", {{800, 10, 0}, {800, 20, 10}, {800, 15, 5}, {800, 5, 0}});
  expectSteps("the same moment twice", {{800, 10, 0}, {800, 10, 0}, {800, 11, 1}});
}

TEST(EngineRunTime, StartsStopped) {
  EngineRunTime runTime;
  EXPECT_EQ(runTime.since, std::nullopt);
  runTime.update(800, 2);
  EXPECT_EQ(runTime.since, 2);
  runTime.update(400, 3);
  EXPECT_EQ(runTime.since, std::nullopt);
}

// An incoming `run_s` of 99 is overwritten with 4 - 1 = 3, and a sample without `rpm` ends the
// run.
TEST(EngineRunTime, EverySampleGetsRunSeconds) {
  EngineRunTime runTime;
  ChannelValues first = {{"rpm", 800}};
  EXPECT_EQ(runTime.addTo(first, 1), 0);
  EXPECT_EQ(first, (ChannelValues{{"rpm", 800}, {"run_s", 0}}));
  ChannelValues second = {{"rpm", 900}, {"run_s", 99}};
  EXPECT_EQ(runTime.addTo(second, 4), 3);
  EXPECT_EQ(second.at("run_s"), 3);
  ChannelValues noRpm;
  EXPECT_EQ(runTime.addTo(noRpm, 5), 0);
  EXPECT_EQ(noRpm, (ChannelValues{{"run_s", 0}}));
}

}  // namespace
}  // namespace vantrel
