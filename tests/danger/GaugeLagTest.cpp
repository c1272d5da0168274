#include "danger/GaugeLag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "danger/DangerRule.h"

namespace vantrel {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> timesOf(const GaugeLag& lag) {
  std::vector<double> times;
  for (const auto& moment : lag.recent()) times.push_back(moment.time);
  return times;
}

DangerRule rule(std::string_view line) { return *DangerRule::ruleFromLine(line); }

TEST(GaugeLag, KeepsTheLastWindowOfSamples) {
  GaugeLag lag({"oil_psi"});
  EXPECT_TRUE(lag.lags("oil_psi"));
  EXPECT_FALSE(lag.lags("oil_temp"));
  for (const double time : {0.0, 0.1, 0.2, 0.3, 0.35}) lag.add({{"rpm", time * 1000}}, time);
  EXPECT_EQ(timesOf(lag), (std::vector<double>{0.1, 0.2, 0.3, 0.35}));

  // Time ran backwards: a new session, or a replay moved back.
  lag.add({{"rpm", 1}}, 0.2);
  EXPECT_EQ(timesOf(lag), std::vector<double>{0.2});

  // An equal time replaces the newest sample with the later values.
  lag.add({{"rpm", 2}}, 0.2);
  ASSERT_EQ(lag.recent().size(), 1u);
  EXPECT_EQ(lag.recent()[0].values, (ChannelValues{{"rpm", 2}}));

  // A long gap leaves only the new sample.
  lag.add({{"rpm", 3}}, 10);
  lag.add({{"rpm", 4}}, 10.25);
  lag.add({{"rpm", 5}}, 10.5);
  EXPECT_EQ(timesOf(lag), (std::vector<double>{10.25, 10.5}));
  EXPECT_EQ(lag.recent().front().values, (ChannelValues{{"rpm", 4}}));
  EXPECT_EQ(lag.recent().back().values, (ChannelValues{{"rpm", 5}}));
  lag.add({{"rpm", 6}, {"boost", 1}}, 11);
  EXPECT_EQ(timesOf(lag), std::vector<double>{11});
  EXPECT_EQ(lag.recent().back().values, (ChannelValues{{"boost", 1}, {"rpm", 6}}));

  // A time that is not a number drops every older sample, and is dropped by the next.
  lag.add({{"rpm", 7}}, nan);
  ASSERT_EQ(lag.recent().size(), 1u);
  lag.add({{"rpm", 8}}, 12);
  EXPECT_EQ(timesOf(lag), std::vector<double>{12});
}

TEST(GaugeLag, Range) {
  GaugeLag lag;
  EXPECT_EQ(lag.range("rpm"), std::nullopt);
  lag.add({{"rpm", 1600}, {"run_s", 9}}, 0);
  lag.add({{"rpm", 1400}}, 0.1);
  lag.add({{"rpm", 1700}, {"boost", 3}}, 0.2);
  EXPECT_EQ(lag.range("rpm"), std::pair(1400.0, 1700.0));
  EXPECT_EQ(lag.range("run_s"), std::pair(9.0, 9.0));
  EXPECT_EQ(lag.range("boost"), std::pair(3.0, 3.0));
  EXPECT_EQ(lag.range("oil_psi"), std::nullopt);

  // A sample that is not a number in the window: no condition can hold over it.
  lag.add({{"rpm", nan}}, 0.25);
  lag.add({{"rpm", 1800}}, 0.3);
  const auto range = lag.range("rpm");
  ASSERT_TRUE(range);
  EXPECT_TRUE(std::isnan(range->first));
  EXPECT_TRUE(std::isnan(range->second));
}

TEST(GaugeLag, ALaggingRuleFiresOnlyWhenItsConditionsHeldOverTheWindow) {
  const DangerRule oil = DangerRule::defaultRules()[16];
  ASSERT_EQ(oil.source, "oil_psi      <  12     if rpm > 1500 and run_s > 8");
  GaugeLag lag({"oil_psi", "oil_temp"});
  const auto feed = [&](double time, double rpm) {
    const ChannelValues values{{"oil_psi", 10}, {"rpm", rpm}, {"run_s", 9 + time}};
    lag.add(values, time);
    return oil.fires(values, &lag);
  };
  EXPECT_FALSE(feed(0.00, 1400));
  EXPECT_FALSE(feed(0.10, 1600));  // rpm 1600 now, 1400 within the window
  EXPECT_FALSE(feed(0.20, 1700));
  EXPECT_FALSE(feed(0.30, 1700));  // the 1400 is exactly 0.3 s old: still in the window
  EXPECT_TRUE(feed(0.31, 1700));   // every sample of the window now above 1500
  EXPECT_TRUE(feed(0.40, 1600));
  EXPECT_FALSE(feed(0.50, 1450));

  // Without the window, or for a rule whose key does not lag, only the current values count.
  const ChannelValues now{{"oil_psi", 10}, {"rpm", 1600}, {"run_s", 10}};
  EXPECT_TRUE(oil.fires(now));
  EXPECT_FALSE(oil.fires(now, &lag));  // the 1450 still in the window
  const GaugeLag notLagging({"oil_temp"});
  EXPECT_TRUE(oil.fires(now, &notLagging));
}

TEST(GaugeLag, ConditionKeysOutsideTheWindowOrMissingNow) {
  const DangerRule oil = rule("oil_psi < 12 if rpm > 1500 and run_s > 8");
  GaugeLag lag({"oil_psi"});
  lag.add({{"rpm", 1600}}, 0);  // run_s in no sample of the window
  EXPECT_TRUE(oil.fires({{"oil_psi", 10}, {"rpm", 1600}, {"run_s", 9}}, &lag));
  EXPECT_FALSE(oil.fires({{"oil_psi", 10}, {"rpm", 1600}, {"run_s", 7}}, &lag));
  // rpm held over the window but missing from the current values: no firing.
  EXPECT_FALSE(oil.fires({{"oil_psi", 10}, {"run_s", 9}}, &lag));
  // The rule's own value is never judged over the window.
  EXPECT_FALSE(oil.fires({{"oil_psi", 13}, {"rpm", 1600}, {"run_s", 9}}, &lag));
  // A "<" condition needs the window's largest value below its threshold.
  const DangerRule cold = rule("oil_psi > 80 if oil_temp < 150");
  lag.add({{"oil_temp", 140}}, 0.1);
  lag.add({{"oil_temp", 155}}, 0.2);
  EXPECT_FALSE(cold.fires({{"oil_psi", 90}, {"oil_temp", 140}}, &lag));
  lag.add({{"oil_temp", 140}}, 0.6);
  EXPECT_TRUE(cold.fires({{"oil_psi", 90}, {"oil_temp", 140}}, &lag));
}

}  // namespace
}  // namespace vantrel
