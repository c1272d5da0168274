/*
 * Checks how TwinCheck compares COBB channels with their standard twins and words the result.
 * `make` keeps the pairs whose needed keys are all polled, then `feed` passes samples to them in
 * table order, each pair collecting absolute differences until it has 100 and a median. The first
 * completed pair outside its tolerance settles the check as a disagreement, while agreement needs
 * every pair to complete. After that the check is frozen, so the tests feed exact counts and look
 * at the state on both sides of the deciding sample.
 */
#include "link/TwinCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using Keys = TwinCheck::Keys;

// NaN is unequal even to itself, so results are tested with isnan; infinity equals itself and can
// be compared directly.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

const std::string warning =
    "the COBB channels disagree with their standard twins: a new map may have moved them - do not trust DAM, knock or "
    "fuel pressure until they are checked against the Accessport";
// The tail of a disagreeing verdict, after the sentence with the figures; unlike the bare warning
// it starts with a capital letter.
const std::string disagreeEnd =
    "The COBB channels disagree with their standard twins: a new map may have moved them - do not trust DAM, knock or "
    "fuel pressure until they are checked against the Accessport. They are still polled, shown and recorded, so the "
    "log can be checked.";
// Starts with a full stop because it directly follows the list of pairs in an agreeing verdict.
const std::string agreeEnd =
    ". That does not prove DAM, Feedback Knock or fuel pressure are where they were: after a new map, check them "
    "against the Accessport's own log.";

std::vector<std::string> pairNames(const TwinCheck& check) {
  std::vector<std::string> names;
  for (const TwinCheck::Pair& pair : check.pairs()) names.push_back(pair.name);
  return names;
}

TEST(TwinCheckMake, NoCheckWithoutEngineSpeedOrWithoutAPairWhoseKeysAreAllPolled) {
  EXPECT_FALSE(TwinCheck::make({"boost_ext", "boost", "map_ext", "map"}, {"boost_ext", "boost", "map_ext", "map"}));
  // Every pair lacks something: boost_ext has no boost, map no map_ext, fkl_ext no fine_knock, and
  // maf with calc_load has no load_ext.
  EXPECT_FALSE(TwinCheck::make({"rpm", "boost_ext", "map", "fkl_ext", "maf", "calc_load"}, {"rpm"}));
  EXPECT_FALSE(TwinCheck::make({"rpm"}, {"rpm"}));
  EXPECT_FALSE(TwinCheck::make({}, {}));
}

TEST(TwinCheckMake, TakesThePairsWhoseKeysArePolledInTableOrder) {
  // calc_load is not in the list and yet the load pair is made: that twin is computed from maf and
  // rpm, so those are the keys that must be polled.
  const Keys all = {"rpm", "maf", "boost_ext", "boost", "map_ext", "map", "load_ext", "fkl_ext", "fine_knock"};
  // The second argument holds the keys read on every poll. Passing the same set twice leaves no
  // pair waiting for full reads.
  const auto check = TwinCheck::make(all, all);
  ASSERT_TRUE(check);
  EXPECT_EQ(pairNames(*check), (std::vector<std::string>{"boost", "MAP", "load", "fine knock"}));
  const TwinCheck::Pair& load = check->pairs()[2];
  EXPECT_EQ(load.extKey, "load_ext");
  EXPECT_EQ(load.stdKey, "calc_load");
  EXPECT_EQ(load.units, "g/rev");
  EXPECT_EQ(load.tolerance, 0.5);
  EXPECT_FALSE(load.ceiling);
  EXPECT_EQ(check->pairs()[0].ceiling, 17);
  EXPECT_EQ(check->pairs()[1].ceiling, 36);
  EXPECT_EQ(check->pairs()[1].tolerance, 2);
  for (const TwinCheck::Pair& pair : check->pairs()) {
    SCOPED_TRACE(pair.name);
    EXPECT_FALSE(pair.fullReadsOnly);
    EXPECT_TRUE(pair.diffs.empty());
    // The median stays NaN until the pair is complete, so an unfinished pair cannot pass for one
    // that agrees.
    EXPECT_TRUE(std::isnan(pair.median));
    EXPECT_FALSE(pair.complete());
    EXPECT_FALSE(pair.agrees());
  }
  EXPECT_FALSE(check->rpmFullOnly());
  EXPECT_FALSE(check->done());
  EXPECT_FALSE(check->disagrees());
  EXPECT_FALSE(check->verdict());

  // The COBB fine knock without its twin, and the load without the airflow it is computed from.
  const auto some =
      TwinCheck::make({"rpm", "boost_ext", "boost", "load_ext", "fkl_ext"}, {"rpm", "boost_ext", "boost"});
  ASSERT_TRUE(some);
  EXPECT_EQ(pairNames(*some), std::vector<std::string>{"boost"});
}

TEST(TwinCheckMake, PairsAndEngineSpeedReadOnlyOnFullReads) {
  const Keys polled = {"rpm", "maf", "boost_ext", "boost", "map_ext", "map", "load_ext"};
  // Polled keys left out of the second list, here maf and boost, are read only on full reads. One
  // such key is enough to hold back its whole pair, because both sides must come from the same
  // read.
  const auto check = TwinCheck::make(polled, {"boost_ext", "map_ext", "map", "load_ext", "rpm"});
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->pairs()[0].fullReadsOnly);   // "boost" is slow
  EXPECT_FALSE(check->pairs()[1].fullReadsOnly);  // MAP is read every poll
  EXPECT_TRUE(check->pairs()[2].fullReadsOnly);   // "maf" is slow
  EXPECT_FALSE(check->rpmFullOnly());

  // Nothing in the fast tier: every pair, and engine speed, only on full reads.
  const auto slow = TwinCheck::make(polled, {});
  ASSERT_TRUE(slow);
  for (const TwinCheck::Pair& pair : slow->pairs()) EXPECT_TRUE(pair.fullReadsOnly) << pair.name;
  EXPECT_TRUE(slow->rpmFullOnly());
}

TEST(TwinCheckText, Labels) {
  const std::vector<std::pair<std::string, std::string>> labels = {
      {"boost_ext", "Boost (COBB mmHg)"},
      {"boost", "Manifold Rel Pressure"},
      {"map_ext", "MAP (COBB mmHg)"},
      {"map", "Manifold Absolute Pressure"},
      {"load_ext", "Calculated Load (COBB)"},
      {"calc_load", "Calculated Load (MAF*60/RPM)"},
      {"fkl_ext", "Fine Knock Learn (COBB)"},
      {"fine_knock", "Fine Knock Learn"},
      {"rpm", "rpm"},
      {"Boost", "Boost"},
      {"", ""},
  };
  // The lookup is exact and case-sensitive, and an unknown key comes back unchanged: "boost" gets
  // its long name, "Boost" stays "Boost".
  for (const auto& [key, label] : labels) EXPECT_EQ(TwinCheck::label(key), label) << key;
}

TEST(TwinCheckText, NumbersToThreeDecimalsWithoutTrailingZeros) {
  // Rounding comes before trimming: 1.2996 becomes 1.300 and then 1.3, and 0.0004 becomes 0. Only
  // zeros after the decimal point go, so 100 stays 100.
  const std::vector<std::pair<double, std::string>> numbers = {
      {0.5, "0.5"},   {17, "17"},      {0.1234, "0.123"}, {0.0004, "0"},    {0, "0"},
      {0.55, "0.55"}, {100, "100"},    {1.2996, "1.3"},   {2.0006, "2.001"}, {120.25, "120.25"},
  };
  for (const auto& [number, text] : numbers) EXPECT_EQ(TwinCheck::numberText(number), text) << number;
}

TEST(TwinCheckText, DisagreeWarning) { EXPECT_EQ(TwinCheck::disagreeWarning(), warning); }

/// A session polling engine speed, boost and MAP with their COBB twins, all on every poll.
class TwinCheckSession : public testing::Test {
 protected:
  // The defaults describe a running engine with equal MAP twins, so a test that sets only the
  // boost values moves only the boost pair.
  static ChannelValues sample(double boostExt, double boost, double mapExt = 20, double map = 20, double rpm = 3000) {
    return {{"rpm", rpm}, {"boost_ext", boostExt}, {"boost", boost}, {"map_ext", mapExt}, {"map", map}};
  }

  /// Feeds `count` samples; true when the last one reached the verdict and none before it did.
  bool feed(int count, const ChannelValues& values, bool partial = false) {
    for (int i = 1; i < count; ++i) {
      // A verdict that comes too early also returns false, so a false result alone does not prove
      // the check is still open; tests that depend on that ask done() as well.
      if (check.feed(values, partial)) return false;
    }
    return check.feed(values, partial);
  }

  // These positions follow the table order, boost before MAP, and hold only for the keys below.
  const TwinCheck::Pair& boost() const { return check.pairs()[0]; }
  const TwinCheck::Pair& map() const { return check.pairs()[1]; }

  const Keys keys = {"rpm", "boost_ext", "boost", "map_ext", "map"};
  // Members are initialised in the order they are declared, so `keys` must come first. These keys
  // always give pairs, so the optional can be dereferenced directly.
  TwinCheck check = *TwinCheck::make(keys, keys);
};

TEST_F(TwinCheckSession, TheFirstPairOutsideItsToleranceIsNamedAtItsHundredthDifference) {
  // Differences 0.1 and 0.4 below the middle, 0.7 and 1.5 above: the median is (0.4 + 0.7) / 2.
  EXPECT_FALSE(feed(49, sample(5.1, 5)));
  EXPECT_FALSE(feed(1, sample(5.4, 5)));
  // In the finished set, 49 differences of 0.1 lie below 0.4 and 49 of 1.5 lie above 0.7, which
  // makes these two the fiftieth and fifty-first.
  EXPECT_FALSE(feed(1, sample(5.7, 5)));
  EXPECT_FALSE(feed(48, sample(6.5, 5, 21)));
  EXPECT_FALSE(check.done());
  EXPECT_EQ(boost().diffs.size(), 99u);

  // The COBB value is below its twin here, yet it counts as 1.5. Kept as -1.5 it would sort first
  // and pull the median down to (0.1 + 0.4) / 2 = 0.25, inside the tolerance.
  EXPECT_TRUE(check.feed(sample(3.5, 5), false));
  EXPECT_TRUE(check.done());
  EXPECT_TRUE(check.disagrees());
  EXPECT_NEAR(boost().median, 0.55, 1e-12);
  EXPECT_TRUE(boost().complete());
  EXPECT_FALSE(boost().agrees());
  EXPECT_EQ(check.verdict(),
            "DISAGREE: Boost (COBB mmHg) and Manifold Rel Pressure are 0.55 psi apart over 100 samples with the engine "
            "running (tolerance 0.5 psi). " +
                disagreeEnd);
  // The MAP pair, later in the table, was not fed by the call that reached the verdict.
  EXPECT_EQ(map().diffs.size(), 99u);

  // A check with a verdict ignores every further feed.
  const std::vector<double> mapDiffs = map().diffs;
  // Only the call that reaches the verdict returns true, so a caller can announce it once.
  EXPECT_FALSE(check.feed(sample(5, 5), false));
  EXPECT_EQ(map().diffs, mapDiffs);
  EXPECT_EQ(boost().diffs.size(), 100u);
}

TEST_F(TwinCheckSession, EveryPairWithinToleranceAgreesOnceTheLastIsComplete) {
  // The boost pair completes first; the MAP twin reads 36 psi for a while and is not compared.
  EXPECT_FALSE(feed(10, sample(5.5, 5, 36.4, 36)));
  EXPECT_TRUE(boost().diffs.size() == 10 && map().diffs.empty());
  EXPECT_FALSE(feed(90, sample(5.5, 5, 20.3, 20)));
  EXPECT_TRUE(boost().agrees());
  // 5.5, 5 and 0.5 are exact in binary, so this really tests the limit itself rather than a
  // rounding error beside it.
  EXPECT_EQ(boost().median, 0.5);  // the tolerance itself still agrees
  EXPECT_FALSE(check.done());

  // MAP missed the ten samples at its ceiling, so it has 90 and needs ten more: nine here and the
  // last one below.
  EXPECT_FALSE(feed(9, sample(99, 5, 20.3, 20)));  // the boost pair is full and takes no more
  EXPECT_TRUE(check.feed(sample(99, 5, 20.3, 20), false));
  EXPECT_FALSE(check.disagrees());
  EXPECT_EQ(check.verdict(),
            "agree over the first 100 samples with the engine running: boost 0.5 psi apart (tolerance 0.5), MAP 0.3 "
            "psi apart (tolerance 2)" +
                agreeEnd);
  EXPECT_FALSE(check.feed(sample(5, 5), false));
}

TEST_F(TwinCheckSession, AMedianJustAboveTheToleranceDisagrees) {
  // 0.5078125 is 65/128 and therefore exact, so the median can be compared without a margin; the
  // text rounds it to 0.508.
  EXPECT_TRUE(feed(100, sample(5.5078125, 5)));
  EXPECT_EQ(boost().median, 0.5078125);
  EXPECT_TRUE(check.disagrees());
  EXPECT_TRUE(
      check.verdict()->starts_with("DISAGREE: Boost (COBB mmHg) and Manifold Rel Pressure are 0.508 psi apart"));
}

TEST_F(TwinCheckSession, OnlySamplesAtFiveHundredRpmOrMoreCount) {
  check.feed(sample(5, 5, 20, 20, 499), false);
  check.feed(sample(5, 5, 20, 20, nan), false);
  // Without an engine speed the sample is dropped whole, just as with one of 499 or NaN; nothing
  // is assumed about the engine.
  check.feed({{"boost_ext", 5}, {"boost", 5}}, false);
  check.feed({}, false);
  EXPECT_TRUE(boost().diffs.empty());
  check.feed(sample(5, 5, 20, 20, 500), false);
  EXPECT_EQ(boost().diffs.size(), 1u);
  EXPECT_EQ(map().diffs.size(), 1u);
}

TEST_F(TwinCheckSession, SamplesAtOrAboveTheCeilingAreNotCompared) {
  // One side at its limit is enough to drop the comparison, whichever side it is. The limit is per
  // pair, so a sample that boost ignores still counts for MAP.
  const std::vector<ChannelValues> ignored = {
      sample(5, 17), sample(17, 5), sample(17, 17.5),
      sample(5, 5, 20, 36), sample(5, 5, 36, 20),
  };
  for (const ChannelValues& values : ignored) check.feed(values, false);
  EXPECT_EQ(boost().diffs, (std::vector<double>{0, 0}));  // the MAP samples' boost
  EXPECT_EQ(map().diffs, (std::vector<double>{0, 0, 0}));  // the boost samples' MAP
  // All values are just below their ceilings, and quarters are exact in binary, so the differences
  // are exactly 0.25.
  check.feed(sample(16.5, 16.75, 35.5, 35.75), false);
  EXPECT_EQ(boost().diffs.back(), 0.25);
  EXPECT_EQ(map().diffs.back(), 0.25);
}

TEST_F(TwinCheckSession, MissingOrNonFiniteTwinsAreSkippedAndANonFiniteCOBBValueIsInfinitelyFar) {
  // The standard channel is the reference: when it is missing or not finite there is nothing to
  // measure against, so no difference is stored.
  check.feed(sample(5, nan, 20, inf), false);
  check.feed({{"rpm", 3000}, {"boost", 5}, {"map_ext", 20}}, false);
  EXPECT_TRUE(boost().diffs.empty());
  EXPECT_TRUE(map().diffs.empty());
  // A broken COBB value is evidence against that channel, so it is stored as infinity. A plain
  // subtraction would give NaN for boost, which has no place in a sorted list.
  check.feed(sample(nan, 5, inf, 20), false);
  EXPECT_EQ(boost().diffs, std::vector<double>{inf});
  EXPECT_EQ(map().diffs, std::vector<double>{inf});
}

TEST_F(TwinCheckSession, ACOBBChannelThatIsNotANumberNeverAgrees) {
  EXPECT_TRUE(feed(100, sample(nan, 5)));
  EXPECT_TRUE(check.disagrees());
  // With every difference infinite the median is infinite too, which is above any tolerance, so
  // the pair fails instead of never completing.
  EXPECT_EQ(boost().median, inf);
  EXPECT_EQ(boost().summary(), "boost not a number (tolerance 0.5)");
  EXPECT_EQ(check.verdict(),
            "DISAGREE: Boost (COBB mmHg) and Manifold Rel Pressure are not comparable - the COBB one is not a number - "
            "over 100 samples with the engine running (tolerance 0.5 psi). " +
                disagreeEnd);
}

TEST(TwinCheckPartialReads, APairReadOnlyOnFullReadsTakesNoPartialSample) {
  // boost is missing from the second list, so the first pair waits for full reads while MAP also
  // takes partial ones.
  auto check =
      *TwinCheck::make({"rpm", "boost_ext", "boost", "map_ext", "map"}, {"rpm", "boost_ext", "map_ext", "map"});
  const ChannelValues values = {{"rpm", 3000}, {"boost_ext", 5}, {"boost", 5}, {"map_ext", 20}, {"map", 20}};
  // The partial sample does carry a boost value; the pair still has to ignore it, because the flag
  // decides and not the presence of the key.
  check.feed(values, true);
  EXPECT_TRUE(check.pairs()[0].diffs.empty());
  EXPECT_EQ(check.pairs()[1].diffs.size(), 1u);
  check.feed(values, false);
  EXPECT_EQ(check.pairs()[0].diffs.size(), 1u);
  EXPECT_EQ(check.pairs()[1].diffs.size(), 2u);
}

TEST(TwinCheckPartialReads, WithEngineSpeedOnlyOnFullReadsPartialReadsAreIgnored) {
  auto check = *TwinCheck::make({"rpm", "map_ext", "map"}, {"map_ext", "map"});
  const ChannelValues values = {{"rpm", 3000}, {"map_ext", 20}, {"map", 20}};
  // 150 partial samples would be more than enough for a verdict if any of them counted.
  for (int i = 0; i < 150; ++i) EXPECT_FALSE(check.feed(values, true));
  EXPECT_TRUE(check.pairs()[0].diffs.empty());
  for (int i = 1; i < 100; ++i) EXPECT_FALSE(check.feed(values, false));
  EXPECT_TRUE(check.feed(values, false));
  EXPECT_EQ(check.verdict(),
            "agree over the first 100 samples with the engine running: MAP 0 psi apart (tolerance 2)" + agreeEnd);
}

TEST(TwinCheckPair, TheMedianIsTheMeanOfTheFiftiethAndFiftyFirstSmallest) {
  // Built directly, without a check around it. Its samples below carry no engine speed, because
  // that test belongs to the check and not to the pair.
  TwinCheck::Pair pair{.name = "load", .extKey = "load_ext", .stdKey = "calc_load", .units = "g/rev",
                       .tolerance = 0.5, .ceiling = std::nullopt, .needs = {}};
  // Differences 0, 0.01, ..., 0.99 arriving in reverse: the middle two are 0.49 and 0.5.
  for (int i = 99; i >= 1; --i) EXPECT_FALSE(pair.add({{"load_ext", i / 100.0}, {"calc_load", 0}}, false));
  EXPECT_TRUE(std::isnan(pair.median));
  // An unfinished pair has no median either, so it gets the same wording as a channel that is not
  // a number.
  EXPECT_EQ(pair.summary(), "load not a number (tolerance 0.5)");
  // The hundredth difference completes the pair, and only that call returns true; the one after it
  // is refused and the count stays at 100.
  EXPECT_TRUE(pair.add({{"load_ext", 0}, {"calc_load", 0}}, false));
  EXPECT_NEAR(pair.median, 0.495, 1e-12);
  EXPECT_TRUE(pair.agrees());
  EXPECT_EQ(pair.summary(), "load 0.495 g/rev apart (tolerance 0.5)");
  EXPECT_FALSE(pair.add({{"load_ext", 0}, {"calc_load", 0}}, false));
  EXPECT_EQ(pair.diffs.size(), 100u);
}

}  // namespace
}  // namespace vantrel
