/*
 * Checks the running record kept over samples: the lowest and highest value of each channel, and
 * the channels whose danger rules fire. Each update folds one sample into min and max, replaces
 * dangerNow and adds to dangerHeld, which keeps its keys until reset. Rules are passed in with
 * every update, and a GaugeLag may come with them to judge slow gauges over a window of time.
 */
#include "engine/Extremes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "danger/GaugeLag.h"

namespace vantrel {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The parse result is dereferenced unchecked, so the line must be one that ruleFromLine accepts.
DangerRule rule(std::string_view line) { return *DangerRule::ruleFromLine(line); }

TEST(Extremes, MinAndMaxOfFiniteValues) {
  Extremes extremes;
  for (const double value : {5.0, 3.0, 7.0, nan, inf, -inf}) extremes.update({{"boost", value}}, {});
  EXPECT_EQ(extremes.min, (ChannelValues{{"boost", 3}}));
  EXPECT_EQ(extremes.max, (ChannelValues{{"boost", 7}}));

  // Keys come and go between samples; each keeps its own extremes.
  extremes.update({{"afr", 14.7}, {"boost", 2}, {"rpm", nan}, {"zz", 1}}, {});
  // Here afr has its minimum from this sample (11.2) and its maximum from the one before (14.7).
  // rpm was only ever not-a-number, so it gets no entry at all.
  extremes.update({{"aa", -1}, {"afr", 11.2}, {"coolant", 190}}, {});
  extremes.update({{"afr", 12}, {"zz", 0.5}}, {});
  EXPECT_EQ(extremes.min, (ChannelValues{{"aa", -1}, {"afr", 11.2}, {"boost", 2}, {"coolant", 190}, {"zz", 0.5}}));
  EXPECT_EQ(extremes.max, (ChannelValues{{"aa", -1}, {"afr", 14.7}, {"boost", 7}, {"coolant", 190}, {"zz", 1}}));
}

TEST(Extremes, DangerNowAndPeakHold) {
  const std::vector<DangerRule> rules = {rule("af_corr1 > 7 if boost > 3"), rule("af_corr1 < -7 if boost > 3"),
                                         rule("af_corr1 > 20"), rule("rpm > 7200")};
  Extremes extremes;
  extremes.update({{"af_corr1", 8}, {"boost", 4}, {"rpm", 7300}}, rules);
  EXPECT_EQ(extremes.dangerNow, (Extremes::Keys{"af_corr1", "rpm"}));
  EXPECT_EQ(extremes.dangerHeld, (Extremes::Keys{"af_corr1", "rpm"}));

  // Two rules of one key give one entry; the held set keeps what has come back.
  extremes.update({{"af_corr1", 25}, {"boost", 4}, {"rpm", 7000}}, rules);
  // 25 breaks both the limit of 7 (boost 4 is above 3) and the limit of 20. rpm is back under
  // 7200, so it remains in the held set only.
  EXPECT_EQ(extremes.dangerNow, Extremes::Keys{"af_corr1"});
  // -8 is below -7, but boost 2 does not meet the rule's condition, so nothing fires.
  extremes.update({{"af_corr1", -8}, {"boost", 2}, {"rpm", 7000}}, rules);
  EXPECT_TRUE(extremes.dangerNow.empty());
  extremes.update({{"af_corr1", -8}, {"boost", 4}}, rules);
  EXPECT_EQ(extremes.dangerNow, Extremes::Keys{"af_corr1"});
  extremes.update({{"af_corr1", 0}, {"boost", 4}}, rules);
  EXPECT_TRUE(extremes.dangerNow.empty());
  EXPECT_EQ(extremes.dangerHeld, (Extremes::Keys{"af_corr1", "rpm"}));

  extremes.update({{"rpm", 7300}}, {});  // no rules: nothing fires
  EXPECT_TRUE(extremes.dangerNow.empty());

  extremes.reset();
  EXPECT_EQ(extremes, Extremes{});
  // A harmless sample after the reset: a key in the held set now could only be left from before
  // it.
  extremes.update({{"af_corr1", 0}}, rules);
  EXPECT_TRUE(extremes.dangerHeld.empty());
}

TEST(Extremes, UpdateJudgesLaggingRulesOverTheWindow) {
  const auto& rules = DangerRule::defaultRules();
  GaugeLag lag({"oil_psi"});
  Extremes extremes;
  const auto feed = [&](double time, double rpm) {
    const ChannelValues values{{"oil_psi", 10}, {"rpm", rpm}, {"run_s", 9}};
    // The sample goes into the lag first, because update is given no time of its own and judges by
    // what the lag holds.
    lag.add(values, time);
    extremes.update(values, rules, &lag);
    return extremes.dangerNow.contains("oil_psi");
  };
  EXPECT_FALSE(feed(0.0, 1400));
  // Oil pressure is 10 throughout. The same 1600 rpm does not fire here but does at 0.4 s, so the
  // verdict rests on the recent samples and not on the current one alone.
  EXPECT_FALSE(feed(0.2, 1600));
  EXPECT_TRUE(feed(0.4, 1600));
  EXPECT_TRUE(extremes.dangerHeld.contains("oil_psi"));
}

}  // namespace
}  // namespace vantrel
