#include "settings/Gears.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace vantrel {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Gears, DefaultTextIsTheStarterFileAndReadsAsStandard) {
  EXPECT_EQ(Gears::defaultText().size(), 659u);
  EXPECT_TRUE(Gears::defaultText().starts_with("# Gearbox and tyre, for the calculated gear"));
  EXPECT_TRUE(Gears::defaultText().ends_with("\n\n# Effective rolling circumference: a 245/40R18 measures 2.052 m, but the\n"
                                             "# rpm-per-mph clusters centre on this. Re-check after a tyre change.\n"
                                             "circumference_m = 1.964\n"));
  EXPECT_NE(Gears::defaultText().find("\n\nfinal           = 3.900\ngear1           = 3.636\n"), std::string::npos);
  EXPECT_NE(Gears::defaultText().find("gear6           = 0.756\n\n#"), std::string::npos);
  EXPECT_EQ(Gears::parse(Gears::defaultText()), Gears::standard());
  const Gears standard;
  EXPECT_EQ(standard.final, 3.9);
  EXPECT_EQ(standard.circumference, 1.964);
  EXPECT_EQ(standard.ratios, (std::vector<double>{3.636, 2.235, 1.521, 1.137, 0.971, 0.756}));
}

TEST(Gears, ParseReadsWhatAPersonTypes) {
  struct Case {
    std::string text;
    std::optional<Gears> gears;
  };
  const std::vector<Case> cases = {
      {"final=3.9\ncircumference_m 2\ngear1 = 3.636 # first\ngear2\t=\t2", Gears{3.9, 2, {3.636, 2}}},
      {"final = 3,900\ncircumference_m = 2\ngear1 = 3\ngear2 = 2", std::nullopt},  // final stays 0
      {"final = 3.9\ncircumference_m = 2\ngear1 = 3", std::nullopt},                // one ratio
      {"final = 3.9\ngear1 = 3\ngear2 = 2", std::nullopt},                           // no circumference
      {"final = 0\ncircumference_m = 2\ngear1 = 3\ngear2 = 2", std::nullopt},
      {"final = 3.9\ncircumference_m = -2\ngear1 = 3\ngear2 = 2", std::nullopt},
      {"final = nan\ncircumference_m = 2\ngear1 = 3\ngear2 = 2", std::nullopt},       // not a decimal
      // Lines in order: a "gear2" line above "gear1" is first gear; "gearbox" adds a ratio; later
      // "final" lines win; unknown keys, a lone key and a key with a word for a value are skipped.
      {"gear2 = 2\ngear1 = 3\ngearbox = 4\nfinal = 1\nfinal = 4.1 extra\nFinal = 9\ncircumference_m = 1e0\n"
       "tyre = 5\nfinal\nfinal = fast\n#final = 7\n = 6",
       Gears{4.1, 1, {2, 3, 4}}},
      {"", std::nullopt},
  };
  for (const auto& [text, gears] : cases) EXPECT_EQ(Gears::parse(text), gears) << text;
}

TEST(Gears, ExpectedEngineSpeeds) {
  const Gears gears;
  const std::vector<double> expected = {193.66, 119.04, 81.01, 60.56, 51.72, 40.27};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(rpmPerMph(gears.ratios[i], gears.final, gears.circumference), expected[i], 0.01) << i;
  }
}

TEST(Gears, CalculatedGear) {
  const Gears gears;
  const auto expected = [&](int gear) { return rpmPerMph(gears.ratios[gear - 1], gears.final, gears.circumference); };
  // Measured halfway (on the logarithmic scale) between two gears, or at a set error from one.
  const auto between = [&](int low, int high) { return std::sqrt(expected(low) * expected(high)); };
  const auto off = [&](int gear, double error) { return expected(gear) * std::exp(error); };
  const double tolerance = std::log(Gears::tolerance);
  EXPECT_DOUBLE_EQ(tolerance, 0.11332868530700327);

  struct Case {
    double rpm;
    double speed;
    double gear;
  };
  const std::vector<Case> cases = {
      {3240, 40, 3},
      {3000, 20, 0},                         // 150 rpm/mph: too far from first and from second
      {3240, 2.9, 0},                        // below 3 mph
      {499, 3, 0},                           // below 500 rpm
      {500, 3, 0},                           // 166.7: 14 % off first
      {expected(1) * 3, 3, 1},               // both floors exactly met
      {between(4, 5) * 50, 50, 0},           // the clutch slipping: no gear twice as close
      {off(5, 0.05) * 50, 50, 5},            // 4th is 0.108 off, more than twice 0.05
      {off(5, 0.06) * 50, 50, 0},            // 4th is 0.098 off, less than twice 0.06
      {off(6, -tolerance * 0.999) * 50, 50, 6},  // just within, on the side away from 5th
      {off(6, -tolerance * 1.01) * 50, 50, 0},
      {off(1, -0.1) * 10, 10, 1},
      {nan, 40, 0},
      {3240, nan, 0},
      {std::numeric_limits<double>::infinity(), 40, 0},
      {3240, std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& [rpm, speed, gear] : cases) EXPECT_EQ(gears.calculatedGear(rpm, speed), gear) << rpm << " / " << speed;
}

TEST(Gears, CalculatedGearWithOddRatios) {
  // With one usable ratio only the tolerance counts; unusable ratios are skipped but keep numbering.
  const Gears single{3.9, 1.964, {0, -1, 1.521}};
  EXPECT_EQ(single.calculatedGear(3240, 40), 3);
  EXPECT_EQ(single.calculatedGear(4000, 40), 0);
  EXPECT_EQ((Gears{3.9, 1.964, {}}).calculatedGear(3240, 40), 0);
  EXPECT_EQ((Gears{3.9, 1.964, {nan, 1.521}}).calculatedGear(3240, 40), 2);
  // Two equal ratios: no gear is named unless the match is exact (0 is at least twice 0); then
  // the lower gear stays best.
  const Gears twins{3.9, 1.964, {1.521, 1.521}};
  EXPECT_EQ(twins.calculatedGear(3240, 40), 0);
  EXPECT_EQ(twins.calculatedGear(rpmPerMph(1.521, 3.9, 1.964) * 32, 32), 1);
}

TEST(Gears, LoadWritesTheStarterFileAndNotesAFileItCannotUse) {
  test::TempFolder folder;
  const auto first = Gears::load(folder.path());
  EXPECT_EQ(first.gears, Gears::standard());
  EXPECT_TRUE(first.notes.empty());
  EXPECT_EQ(folder.read("gears.txt"), std::string(Gears::defaultText()));

  folder.write("gears.txt", "final = 4.1\ncircumference_m = 2\ngear1 = 3\ngear2 = 2\n");
  EXPECT_EQ(Gears::load(folder.path()).gears, (Gears{4.1, 2, {3, 2}}));

  folder.write("gears.txt", "final = 3,900\ncircumference_m = 1,964\ngear1 = 3,636\ngear2 = 2,235\n");
  const auto commas = Gears::load(folder.path());
  EXPECT_EQ(commas.gears, Gears::standard());
  EXPECT_EQ(commas.notes, (std::vector<std::string>{"gears.txt line not understood, ignored: final = 3,900",
                                                    "gears.txt line not understood, ignored: circumference_m = 1,964",
                                                    "gears.txt line not understood, ignored: gear1 = 3,636",
                                                    "gears.txt line not understood, ignored: gear2 = 2,235",
                                                    "gears.txt could not be read (check for commas in numbers) - "
                                                    "using the 2016 STI's ratios until it is fixed"}));
  EXPECT_EQ(folder.read("gears.txt"), "final = 3,900\ncircumference_m = 1,964\ngear1 = 3,636\ngear2 = 2,235\n");

  // Windows-1252 text (a degree sign in a comment) is read as such.
  folder.write("gears.txt", "# 20\xB0""C\nfinal = 4.1\ncircumference_m = 2\ngear1 = 3\ngear2 = 2\n");
  EXPECT_EQ(Gears::load(folder.path()).gears, (Gears{4.1, 2, {3, 2}}));
}

TEST(Gears, LoadNotesEachGearingLineWhoseValueIsNoNumber) {
  const std::string rest = "final = 3.9\ncircumference_m = 1.964\n";
  const std::string fallback =
      "gears.txt could not be read (check for commas in numbers) - using the 2016 STI's ratios until it is fixed";
  struct Case {
    std::string text;
    Gears gears;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      // A decimal comma: the line is noted, and the ratios after it move down a gear.
      {rest + "gear1           = 3.636\ngear2           = 2.235\ngear3           = 1,521\n"
              "gear4           = 1.137\ngear5           = 0.971\n",
       Gears{3.9, 1.964, {3.636, 2.235, 1.137, 0.971}},
       {"gears.txt line not understood, ignored: gear3           = 1,521"}},
      // Noted without the blanks at its ends, its comment kept.
      {rest + "gear1 = 3\n\t gear2 = 2,235 # second \ngear3 = 2\n", Gears{3.9, 1.964, {3, 2}},
       {"gears.txt line not understood, ignored: gear2 = 2,235 # second"}},
      // Every gearing key, without a value or with a word for one.
      {"final = 3,900\ncircumference_m\ngear1 =\ngearbox = four\ngear2 = 3\ngear3 = 2\n", Gears::standard(),
       {"gears.txt line not understood, ignored: final = 3,900", "gears.txt line not understood, ignored: circumference_m",
        "gears.txt line not understood, ignored: gear1 =", "gears.txt line not understood, ignored: gearbox = four",
        fallback}},
      // Silent as before: comments, empty lines, other keys (whatever their value), and extra words
      // after a number.
      {rest + "# gear3 = 1,521\n\n   \n#\nFinal = 3,9\ntyre = 245/40R18\n = 6\ngear1 = 3 extra\ngear2 = 2\n",
       Gears{3.9, 1.964, {3, 2}}, {}},
  };
  test::TempFolder folder;
  for (const auto& [text, gears, notes] : cases) {
    folder.write("gears.txt", text);
    const auto loaded = Gears::load(folder.path());
    EXPECT_EQ(loaded.gears, gears) << text;
    EXPECT_EQ(loaded.notes, notes) << text;
  }
}

}  // namespace
}  // namespace vantrel
