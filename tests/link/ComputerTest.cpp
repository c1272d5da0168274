/*
 * Checks how Computer adds computed channels to a map of measured values, in place. The first test
 * uses the built-in definitions, the second passes its own list to show the order of evaluation,
 * and the last replaces the gearing. A computation that cannot be done leaves the map as it was.
 */
#include "link/Computer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// The whole map is compared, so an unexpected extra channel fails as well as a wrong value.
struct DeriveCase {
  const char* what;
  ChannelValues before;
  ChannelValues after;
};

TEST(Computer, Derive) {
  const double inf = std::numeric_limits<double>::infinity();
  // Gear 0 is a result and is written, while a missing input writes nothing. Worked values: 150 *
  // 60 / 3000 is a calc_load of 3, and 3000 * 4 / 1200 an inj_duty of 10. boost_corr is written as
  // a subtraction because doubles are compared exactly here.
  const std::vector<DeriveCase> cases = {
      {"gear from rpm and speed", {{"rpm", 3240}, {"speed", 40}}, {{"rpm", 3240}, {"speed", 40}, {"gear", 3}}},
      {"too slow for a gear", {{"rpm", 3240}, {"speed", 2.9}}, {{"rpm", 3240}, {"speed", 2.9}, {"gear", 0}}},
      {"idle", {{"rpm", 499}, {"speed", 40}}, {{"rpm", 499}, {"speed", 40}, {"gear", 0}}},
      {"no speed, no gear", {{"rpm", 3240}}, {{"rpm", 3240}}},
      {"an ECU gear kept without speed", {{"rpm", 3240}, {"gear", 4}}, {{"rpm", 3240}, {"gear", 4}}},
      {"an ECU gear replaced", {{"rpm", 3240}, {"speed", 40}, {"gear", 4}},
       {{"rpm", 3240}, {"speed", 40}, {"gear", 3}}},
      {"no maf, no calc_load", {{"rpm", 3000}, {"inj_pw", 4}}, {{"rpm", 3000}, {"inj_pw", 4}, {"inj_duty", 10}}},
      {"rpm 0: no calc_load, inj_duty 0", {{"rpm", 0}, {"maf", 10}, {"inj_pw", 4}},
       {{"rpm", 0}, {"maf", 10}, {"inj_pw", 4}, {"inj_duty", 0}}},
      {"calc_load", {{"rpm", 3000}, {"maf", 150}}, {{"rpm", 3000}, {"maf", 150}, {"calc_load", 3}}},
      {"boost_corr and trims", {{"map", 26.7}, {"baro", 14.7}, {"af_corr1", 2}, {"af_learn1", -5}},
       {{"map", 26.7}, {"baro", 14.7}, {"af_corr1", 2}, {"af_learn1", -5}, {"boost_corr", 26.7 - 14.7},
        {"af_trims_total", -3}}},
      {"an ECU value kept when the computation fails", {{"rpm", 0}, {"maf", 10}, {"calc_load", 0.5}},
       {{"rpm", 0}, {"maf", 10}, {"calc_load", 0.5}}},
      {"an ECU value replaced when it succeeds", {{"rpm", 3000}, {"maf", 150}, {"calc_load", 0.5}},
       {{"rpm", 3000}, {"maf", 150}, {"calc_load", 3}}},
      {"not finite: skipped", {{"map", inf}, {"baro", inf}, {"af_corr1", inf}, {"af_learn1", 1}},
       {{"map", inf}, {"baro", inf}, {"af_corr1", inf}, {"af_learn1", 1}}},
      {"nothing in, nothing out", {}, {}},
  };
  const Computer computer;
  for (const auto& [what, before, after] : cases) {
    ChannelValues values = before;
    computer.derive(values);
    EXPECT_EQ(values, after) << what;
  }
}

TEST(Computer, EachChannelSeesThoseBeforeIt) {
  // With x = 1, a becomes 2, b 4 and d 3, then the second a overwrites the first with 30. There is
  // one pass: c is not retried once d exists, and b keeps the value from the old a.
  const std::vector<ComputedDef> list = {
      {"a", "A", "", "x+1", "0"},
      {"b", "B", "", "a*2", "0"},      // sees the a just written
      {"c", "C", "", "d+0", "0"},      // d comes later: skipped now
      {"d", "D", "", "b-1", "0"},
      {"a", "A again", "", "d*10", "0"},
      {"bad", "Bad", "", "x+", "0"},   // has a remainder: never evaluated
      {"e", "E", "", "", "0"},         // malformed
  };
  ChannelValues values = {{"x", 1}};
  Computer{}.derive(values, list);
  EXPECT_EQ(values, (ChannelValues{{"x", 1}, {"a", 30}, {"b", 4}, {"d", 3}}));
}

TEST(Computer, UsesItsOwnGearing) {
  ChannelValues values = {{"rpm", 3240}, {"speed", 40}};
  // 3240 rpm at speed 40 works out to a ratio of about 1.521. The two given lie 1.5 times above
  // and below it, so neither matches and the gear is 0, not the nearest one.
  Computer{Gears{3.9, 1.964, {1.521 * 1.5, 1.521 / 1.5}}}.derive(values);
  EXPECT_EQ(values.at("gear"), 0);
}

}  // namespace
}  // namespace vantrel
