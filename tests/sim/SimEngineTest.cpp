/*
 * Pins a simulated engine's 16-second drive cycle to worked figures, then checks how its numbers
 * become raw bytes. The cycle tests ask values(t) for a chosen second, so the result rests on that
 * time and the knock switch; the form without a time goes through elapsed() and the injected
 * clock. The encode tests build or take a ParamDef, invert its expression and compare bytes, or
 * feed channel values through encode and decode and measure the error. The log and thread tests
 * cover the state that callers share.
 */
#include "sim/SimEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"
#include "support/ManualClock.h"

namespace vantrel {
namespace {

// Miles per hour in one km/h: 84 km/h is 52.195180128, the speed pinned at 8 s.
constexpr double mph = 0.621371192;

// Just the expression, length and kind vary; the address 0x1C and the texts are fillers that the
// encode cases do not depend on.
ParamDef param(std::string_view expression, int length = 1, ParamDef::Kind kind = ParamDef::Kind::unsigned_) {
  return ParamDef("test", "Test", "test", 0x1C, length, std::nullopt, std::nullopt, "", expression, "0.00", kind,
                  std::nullopt, std::nullopt);
}

// Keys are gathered at idle (0 and 14), in the pull (6), at lift-off (12) and before zero, so a
// channel missing from one segment shows up.
TEST(SimEngine, GivesExactlyTheFortyOneChannels) {
  const std::set<std::string> expected = {
      "rpm",       "boost",     "map",       "baro",      "tps",        "accel_pos",  "ign_timing", "fb_knock",
      "fbk",       "fine_knock", "fkl_ext",  "dam_ext",   "af_ratio1",  "af_corr1",   "af_learn1",  "maf",
      "maf_v",     "inj_pw",    "wgdc",      "avcs_in_r", "avcs_in_l",  "avcs_ex_r",  "avcs_ex_l",  "tgv_l",
      "tgv_r",     "coolant",   "intake_temp", "speed",   "battery",    "boost_ext",  "map_ext",    "load_ext",
      "req_torque", "tgv_ratio", "idle_air", "gear_ecu",  "fuel_psi",   "fuel_psi_f", "ethanol",    "sidrive",
      "afr"};
  // A set drops duplicates, so a name typed twice above would leave fewer than 41 entries and stop
  // the test here.
  ASSERT_EQ(expected.size(), 41u);
  SimEngine engine;
  for (const double t : {0.0, 6.0, 12.0, 14.0, -3.0}) {
    std::set<std::string> keys;
    for (const auto& [key, value] : engine.values(t)) {
      keys.insert(key);
      EXPECT_TRUE(std::isfinite(value)) << key << " at " << t;
    }
    EXPECT_EQ(keys, expected) << t;
  }
}

// The segment comes from the phase within 16 s, but the rpm wobble runs on t itself: 8 and 24
// share a boost of 17, yet give 4496.87 and 4494.02 rpm. During the pull p = (phase - 5) / 6, so
// phase 10 has a base of 2500 + 4000 x 5/6 = 5833.33 rpm.
TEST(SimEngine, FollowsTheDriveCycleAtPinnedTimes) {
  struct Case {
    double t;
    double rpm, boost, map, tps, timing, speed, afr;
  };
  // The wobble is 6 sin 7t; each figure below was worked out apart from the product.
  const Case cases[] = {
      // Mid-pull, p = 0.5: 4500 + 6 sin 56; 52.5 mph is 84 km/h; 11 + 0.3 sin 4.5.
      {8, 4496.870693987478, 17, 31.5, 100, 16, 52.195180128, 10.70674096470047},
      // The pull begins at phase 5 exactly: 2500 + 6 sin 35.
      {5, 2497.430903983023, -2, 12.5, 100, 12, 0, 11},
      // Phase 10, p = 5/6: boost tapers to 18 - 5/3; 87.5 mph is 141 km/h.
      {10, 5837.976677422681, 16.333333333333333, 30.833333333333333, 100, 18.666666666666667, 87.613338072,
       11.281399993032421},
      // The lift-off begins at phase 11 exactly, at 105 mph (169 km/h) before rounding.
      {11, 6505.997120951484, -11, 3.5, 0, 30, 105.011731448, 20},
      {12, 4004.39914192044, -11, 3.5, 0, 30, 52.195180128, 20},
      // Idle before and after the pull, in the next cycle, and before time zero.
      {2, 855.9436441341692, -9, 5.5, 3, 18, 0, 14.7},
      {13, 850.6359250705069, -9, 5.5, 3, 18, 0, 14.7},
      {24, 4494.016960267356, 17, 31.5, 100, 16, 52.195180128, 10.70674096470047},
      {-8, 853.1293060125215, -9, 5.5, 3, 18, 0, 14.7},
  };
  // One engine takes the cases out of time order, since an explicit time must not depend on
  // earlier calls. A negative time is not wrapped: -8 gives idle, not phase 8.
  SimEngine engine;
  for (const Case& c : cases) {
    const ChannelValues v = engine.values(c.t);
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(v.at("rpm"), c.rpm, 1e-9);
    EXPECT_NEAR(v.at("boost"), c.boost, 1e-9);
    EXPECT_NEAR(v.at("boost_ext"), c.boost, 1e-9);
    // Absolute pressure is boost plus the 14.5 psi of baro: 17 gives 31.5, and the lift-off's -11
    // gives 3.5.
    EXPECT_NEAR(v.at("map"), c.map, 1e-9);
    EXPECT_NEAR(v.at("map_ext"), c.map, 1e-9);
    EXPECT_EQ(v.at("tps"), c.tps);
    EXPECT_NEAR(v.at("accel_pos"), 0.6 * c.tps, 1e-9);
    // None of these times falls in the knock window, so the expected timing has no knock taken
    // off.
    EXPECT_NEAR(v.at("ign_timing"), c.timing, 1e-9);
    // The speed is rounded to whole km/h before conversion: 52.5 mph is 84.49 km/h, kept as 84.
    EXPECT_NEAR(v.at("speed"), c.speed, 1e-9);
    EXPECT_NEAR(v.at("afr"), c.afr, 1e-9);
    EXPECT_NEAR(v.at("af_ratio1"), c.afr + 0.1, 1e-9);
  }
}

TEST(SimEngine, DerivesTheRestFromTheSegment) {
  SimEngine engine;
  // Mid-pull: boost 17, wide open, rpm 4496.87: an air factor of 1.32.
  ChannelValues v = engine.values(8);
  EXPECT_NEAR(v.at("maf"), 98.93115526772452, 1e-9);
  EXPECT_NEAR(v.at("maf_v"), 2.6366394408465563, 1e-9);
  EXPECT_NEAR(v.at("load_ext"), 1.32, 1e-12);
  EXPECT_NEAR(v.at("inj_pw"), 21.1, 1e-9);
  // The idle figure of 95 plus 17 for the boost; at idle the vacuum of -9 takes nothing off.
  EXPECT_NEAR(v.at("intake_temp"), 112, 1e-9);
  EXPECT_NEAR(v.at("fuel_psi"), 65.2, 1e-9);
  EXPECT_EQ(v.at("fuel_psi_f"), v.at("fuel_psi"));
  EXPECT_NEAR(v.at("req_torque"), 320, 1e-9);
  for (const auto& [key, value] : std::map<std::string, double>{{"wgdc", 60}, {"avcs_in_r", 25}, {"avcs_in_l", 25},
                                                                {"avcs_ex_r", 8}, {"avcs_ex_l", 8}, {"tgv_l", 4.2},
                                                                {"tgv_r", 4.2}, {"tgv_ratio", 1}, {"af_corr1", 0}}) {
    EXPECT_EQ(v.at(key), value) << key;
  }

  // Idle: closed throttle, no boost, the short-term trim swings with sin(t) before the pull.
  v = engine.values(2);
  EXPECT_NEAR(v.at("maf"), 4.279718220670846, 1e-9);  // 0.3 x 855.94 rpm / 60
  EXPECT_NEAR(v.at("inj_pw"), 1.92, 1e-9);
  EXPECT_NEAR(v.at("intake_temp"), 95, 1e-9);
  EXPECT_NEAR(v.at("fuel_psi"), 38, 1e-9);
  EXPECT_NEAR(v.at("af_corr1"), 2.727892280477045, 1e-12);  // 3 sin 2
  for (const auto& [key, value] : std::map<std::string, double>{{"wgdc", 0}, {"avcs_in_r", 0}, {"avcs_ex_l", 0},
                                                                {"tgv_l", 0.6}, {"tgv_r", 0.6}, {"tgv_ratio", 0}}) {
    EXPECT_EQ(v.at(key), value) << key;
  }
  EXPECT_EQ(engine.values(14).at("af_corr1"), 0);  // after the pull the trim rests

  for (const auto& [key, value] : std::map<std::string, double>{
           {"baro", 14.5}, {"fine_knock", 0}, {"fkl_ext", 0}, {"dam_ext", 1}, {"af_learn1", -0.78}, {"coolant", 190},
           {"battery", 13.9}, {"idle_air", 5.3}, {"gear_ecu", 3}, {"ethanol", 10.7}, {"sidrive", 1}}) {
    EXPECT_EQ(v.at(key), value) << key;
  }
}

// Knock is on without a setter call. The window is set by p, so it opens at 5 + 6 x 0.55 = 8.3 and
// closes at 5 + 6 x 0.62 = 8.72; inside it 1.4 comes off the timing as well.
TEST(SimEngine, KnocksBrieflyMidPullOnlyWhileAsked) {
  SimEngine engine;
  // p = 0.55 and 0.62 fall at phases 8.3 and 8.72; just outside the window there is no knock.
  struct Case {
    double phase, timingBase, knock;
  };
  // Samples sit 0.01 s either side of each edge, since at the edge itself the rounding of p could
  // decide the result.
  for (const Case& c : {Case{8.29, 16.386666666666667, 0}, Case{8.31, 16.413333333333333, -1.4},
                        Case{8.5, 16.666666666666667, -1.4}, Case{8.71, 16.946666666666667, -1.4},
                        Case{8.73, 16.973333333333333, 0}, Case{2, 18, 0}, Case{12, 30, 0}}) {
    const ChannelValues v = engine.values(16 + c.phase);
    EXPECT_EQ(v.at("fb_knock"), c.knock) << c.phase;
    EXPECT_EQ(v.at("fbk"), c.knock) << c.phase;
    EXPECT_NEAR(v.at("ign_timing"), c.timingBase + c.knock, 1e-9) << c.phase;
  }

  // About 0.42 s of each cycle, all of it between phases 8 and 9.
  int knockingMilliseconds = 0;
  // Adds 1 for each millisecond sample with knock; the slack of 2 below allows for samples gained
  // or lost at the edges.
  for (int ms = 8000; ms < 9000; ++ms) knockingMilliseconds += engine.values(ms / 1000.0).at("fbk") < 0;
  EXPECT_NEAR(knockingMilliseconds, 420, 2);

  engine.setKnockDuringPull(false);
  EXPECT_FALSE(engine.knockDuringPull());
  EXPECT_EQ(engine.values(8.5).at("fbk"), 0);
  EXPECT_NEAR(engine.values(8.5).at("ign_timing"), 16.666666666666667, 1e-9);
}

TEST(SimEngine, SpeedIsAlwaysWholeKilometresPerHour) {
  SimEngine engine;
  EXPECT_NEAR(engine.values(8).at("speed"), 52.19518, 1e-5);  // 52.5 mph is 84 km/h
  for (int tenth = 0; tenth < 160; ++tenth) {
    // Undoes the unit conversion, which leaves floating-point rounding as the one reason to miss a
    // whole number.
    const double kmh = engine.values(tenth / 10.0).at("speed") / mph;
    EXPECT_NEAR(kmh, std::round(kmh), 1e-9) << tenth;
  }
}

TEST(SimEngine, ValuesWithoutATimeFollowTheClockFromConstruction) {
  // A start other than 0 shows that the engine subtracts its construction time and does not take
  // the clock's reading as cycle time.
  test::ManualClock clock(1000);
  SimEngine engine(clock.clock());
  EXPECT_EQ(engine.elapsed(), 0);
  EXPECT_EQ(engine.values(), engine.values(0));

  clock.set(1008);
  EXPECT_EQ(engine.elapsed(), 8);
  EXPECT_EQ(engine.values(), engine.values(8));
  EXPECT_EQ(engine.values().at("boost"), 17);

  // Another instance made later starts its own cycle.
  SimEngine later(clock.clock());
  // Built at 1008, this one is at its own second 0 and idles at -9, while the first engine is at
  // 17.
  EXPECT_EQ(later.values().at("boost"), -9);
}

TEST(SimEngine, KeepsTheNewestCommandLines) {
  SimEngine engine;
  EXPECT_TRUE(engine.cmds().empty());
  engine.recordCommand("ati");
  engine.recordCommand("ata 2");
  EXPECT_EQ(engine.cmds(), (std::vector<std::string>{"ati", "ata 2"}));

  // A full limit's worth of new lines pushes out the two earlier ones, so the oldest entry left is
  // the first of this loop.
  for (std::size_t i = 0; i < SimEngine::commandLogLimit; ++i) engine.recordCommand("att6 " + std::to_string(i));
  const std::vector<std::string> log = engine.cmds();
  ASSERT_EQ(log.size(), SimEngine::commandLogLimit);
  EXPECT_EQ(log.front(), "att6 0");
  EXPECT_EQ(log.back(), "att6 " + std::to_string(SimEngine::commandLogLimit - 1));
}

TEST(SimEngine, ServesSeveralThreadsAtOnce) {
  test::ManualClock clock;
  auto engine = std::make_shared<SimEngine>(clock.clock());
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    // i is copied because the loop changes it while the thread runs; the other names are
    // references and must live until the joins.
    threads.emplace_back([&, i] {
      for (int n = 0; n < 300; ++n) {
        EXPECT_EQ(engine->values().size(), 41u);
        engine->recordCommand("thread " + std::to_string(i));
        EXPECT_FALSE(engine->cmds().empty());
      }
    });
  }
  threads.emplace_back([&] {
    for (int n = 0; n < 300; ++n) {
      engine->setKnockDuringPull(n % 2 == 0);
      clock.advance(0.01);
    }
  });
  // Needed before the final count, and because destroying a std::thread that is still joinable
  // ends the program.
  for (std::thread& thread : threads) thread.join();
  // 3 threads x 300 lines; the count holds only while commandLogLimit is at least 900.
  EXPECT_EQ(engine->cmds().size(), 900u);
}

// The line is taken from the expression at 0 and 1: raw = (value - f(0)) / (f(1) - f(0)). For
// coolant f(0) is -40 and f(1) is -38.2, so 190 gives 230 / 1.8 = 127.8, rounded to 128, 0x80.
// Unsigned results are clamped to what the length can hold; float32 results are not rounded to a
// whole number. When f(0) equals f(1) there is no inverse, whatever the value.
TEST(SimEngine, EncodesByInvertingTheExpressionAsAStraightLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* expression;
    int length;
    ParamDef::Kind kind;
    double value;
    Bytes expected;
  };
  const auto u = ParamDef::Kind::unsigned_;
  const auto f = ParamDef::Kind::float32;
  const Case cases[] = {
      {"x*8/100", 1, u, 13.9, {0xAE}},                       // the battery: 173.75 rounds to 174
      {"x/4", 2, u, 4500, {0x46, 0x50}},                     // rpm, most significant byte first
      {"(x-128)*37/255", 1, u, -9, {0x42}},                  // boost in vacuum: 65.97
      {"32+9*(x-40)/5", 1, u, 190, {0x80}},                  // coolant, an offset expression: 127.8
      {"x*100/65536", 2, u, 10.7, {0x1B, 0x64}},             // 7012.35
      {"x/2", 1, u, 0.25, {0x01}},                           // 0.5 rounds away from zero
      {"x/2", 1, u, -0.25, {0x00}},                          // -0.5 rounds to -1, clamped to 0
      {"x", 1, u, 255.4, {0xFF}},                            // top of the range
      {"x", 1, u, 255.5, {0xFF}},                            // 256 clamped
      {"x", 2, u, 1e9, {0xFF, 0xFF}},                        // far above
      {"x", 1, u, -40, {0x00}},                              // below
      {"x", 1, u, nan, {0xFF}},                              // not a number: the largest raw number
      {"x", 3, u, 0x123456, {0x12, 0x34, 0x56}},
      {"x", 8, u, 0x0102030405060000, {1, 2, 3, 4, 5, 6, 0, 0}},
      {"x", 10, u, 1e30, Bytes(10, 0xFF)},
      {"x", 0, u, 7, {}},
      {"7", 1, u, 7, {0xFF}},                                // one value at 0 and 1
      {"7", 2, u, 0, {0xFF, 0xFF}},
      {"7", 1, u, 9, {0xFF}},
      {"x*0", 1, u, -3, {0xFF}},
      {"x+", 1, u, 12, {0x0C}},                              // malformed: taken as x itself
      {"1/x", 1, u, 5, {0x05}},                              // no value at 0: taken as 0
      {"x", 4, f, 10.7, {0x41, 0x2B, 0x33, 0x33}},           // the ethanol bytes of the RAM table
      {"x/51.7149", 4, f, -9, {0xC3, 0xE8, 0xB7, 0x91}},     // boost_ext: -465.4341 mmHg
      {"x", 2, f, 1, {0x3F, 0x80, 0x00, 0x00}},              // float32 always gives four bytes
      {"7", 4, f, 1, {0x7F, 0xC0, 0x00, 0x00}},              // no inverse: a quiet not-a-number
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SimEngine::encode(param(c.expression, c.length, c.kind), c.value), c.expected)
        << c.expression << " " << c.length << " " << c.value;
  }
}

TEST(SimEngine, EncodingIsTheInverseOfEveryTableParameterWithinOneStep) {
  SimEngine engine;
  std::vector<ParamDef> params = ParamsStandard::all();
  params.insert(params.end(), ParamsExtended::all().begin(), ParamsExtended::all().end());
  for (const ParamDef& p : params) {
    // One raw count moves a straight line by this much: 0.08 for x*8/100.
    const double step = std::abs(*p.expr.evaluate(1.0) - *p.expr.evaluate(0.0));
    // Both ends are tried because an expression may fall as the raw number grows. For a length of
    // 1 the top raw number is 2^8 - 1 = 255.
    const double lowest = std::min(*p.expr.evaluate(0.0), *p.expr.evaluate(std::ldexp(1.0, 8 * p.length) - 1));
    const double highest = std::max(*p.expr.evaluate(0.0), *p.expr.evaluate(std::ldexp(1.0, 8 * p.length) - 1));
    for (int tenth = -10; tenth < 170; tenth += 3) {
      const ChannelValues values = engine.values(tenth / 10.0);
      const auto found = values.find(p.key);
      if (found == values.end()) continue;
      const double value = found->second;
      const std::optional<double> decoded = p.decode(SimEngine::encode(p, value));
      ASSERT_TRUE(decoded) << p.key;
      SCOPED_TRACE(p.key + " at " + std::to_string(tenth / 10.0) + ": " + std::to_string(value));
      if (p.kind == ParamDef::Kind::float32) {
        // Single precision keeps about seven digits, hence a relative tolerance; the 1e-9 covers a
        // value of 0.
        EXPECT_NEAR(*decoded, value, std::abs(value) * 1e-6 + 1e-9);
      } else if (value < lowest) {
        EXPECT_EQ(*decoded, lowest);
      } else if (value > highest) {
        EXPECT_EQ(*decoded, highest);
      } else {
        // Rounding to the nearest count misses by half a step at most: 13.9 encodes as 174, which
        // reads back as 13.92, 0.02 off with a step of 0.08.
        EXPECT_LE(std::abs(*decoded - value), step / 2 + 1e-9);
      }
    }
  }
}

TEST(SimEngine, RamHoldsTheEthanolFloat) {
  const auto& ram = SimEngine::ramBytes();
  // The whole map is compared, so no other address may be filled. The most significant byte sits
  // at the lowest address.
  EXPECT_EQ(ram, (std::map<std::uint32_t, std::uint8_t>{
                     {0xFF1F10, 0x41}, {0xFF1F11, 0x2B}, {0xFF1F12, 0x33}, {0xFF1F13, 0x33}}));
  const ParamDef ethanol = param("x", 4, ParamDef::Kind::float32);
  EXPECT_NEAR(*ethanol.decode(Bytes{0x41, 0x2B, 0x33, 0x33}), 10.7, 1e-6);
  EXPECT_EQ(SimEngine().values(0).at("ethanol"), 10.7);
}

}  // namespace
}  // namespace vantrel
