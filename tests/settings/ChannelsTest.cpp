/*
 * Checks how readings become text, how a channel is described and how a session's channel list is
 * put together. The number texts must not depend on the process locale, so they are checked with a
 * comma as the decimal sign in force. Gauge ranges come first from the current oil mapping and
 * then from the built-in ranges. That mapping is shared by the whole process, so the cases that
 * replace it have their own fixture, and the last one reads it while another thread replaces it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "settings/AuxGauge.h"
#include "settings/Channel.h"
#include "settings/ChannelValues.h"
#include "settings/Channels.h"
#include "settings/ParamSet.h"
#include "settings/ParamsStandard.h"
#include "support/CommaDecimalLocale.h"
#include "support/OilMappingRestored.h"

namespace vantrel {
namespace {

// The poll cycle hands one values map to the computed channels, the GPS channels and the writers.

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

using ChannelsWithAuxMapping = test::OilMappingRestored;

// The checks sit in a plain function so that they can be handed over and run while the other
// locale is set.
void expectNumberTexts() {
  struct TextCase {
    std::optional<double> value;
    std::string key;
    std::string text;
  };
  // An absent or non-finite value reads "-". Gears are rounded to whole numbers, with N for
  // anything below 0.5, and rpm is whole with thousands separators. The rest lose decimals as they
  // grow, whatever their sign: 0.85 keeps two, 12.345 one, 199.4 none. The decimals are chosen
  // before rounding, so 9.999 becomes 10.00 and not 10.0.
  const std::vector<TextCase> texts = {
      {std::nullopt, "boost", "-"}, {nan, "boost", "-"},     {inf, "rpm", "-"},       {-inf, "gear", "-"},
      {0.4, "gear", "N"},           {-3, "gear", "N"},       {0.5, "gear", "1"},      {2.5, "gear", "3"},
      {5.49, "gear_ecu", "5"},      {999.6, "rpm", "1,000"}, {6512.4, "rpm", "6,512"}, {-0.4, "rpm", "0"},
      {12.345, "boost", "12.3"},    {-0.5, "boost", "-0.50"}, {199.4, "coolant", "199"}, {101, "x", "101"},
      {-12.34, "boost", "-12.3"},   {0.85, "dam", "0.85"},   {-100, "x", "-100"},     {9.999, "x", "10.00"},
  };
  for (const auto& [value, key, text] : texts) {
    // The -999 appears only in the failure message, in place of an absent value.
    EXPECT_EQ(Channels::text(value, key), text) << key << " " << value.value_or(-999);
  }

  // CSV figures have at most three decimals, no trailing zeros and no thousands separators, which
  // would break a comma-separated row. Halves round away from zero, so 0.0005 gives 0.001. What
  // rounds to zero loses its minus sign, and a non-finite value leaves the cell empty.
  const std::vector<std::pair<double, std::string>> csv = {
      {0.1, "0.1"},       {2, "2"},           {-0.0001, "0"},    {-0.0, "0"},           {1.23456, "1.235"},
      {14.7, "14.7"},     {1.0045, "1.005"},  {-1.0045, "-1.005"}, {1234.5678, "1234.568"}, {0.85, "0.85"},
      {1e-7, "0"},        {1e20, "100000000000000000000"}, {123456789.123, "123456789.123"},
      {0.0005, "0.001"},  {inf, ""},          {-inf, ""},        {nan, ""},
  };
  for (const auto& [value, text] : csv) EXPECT_EQ(Channels::csvText(value), text) << value;

  // Halves go away from zero here too: 2.5 gives 3 and -2.5 gives -3, where rounding to even would
  // give 2 and -2.
  const std::vector<std::pair<double, std::string>> whole = {
      {1234.5, "1,235"}, {-2.5, "-3"}, {2.5, "3"}, {0, "0"}, {-0.4, "0"}, {1234567, "1,234,567"},
      {-1200, "-1,200"}, {999.5, "1,000"}, {nan, "-"}, {inf, "-"}, {-inf, "-"},
  };
  for (const auto& [value, text] : whole) EXPECT_EQ(Channels::wholeNumberText(value), text) << value;
}

TEST(Channels, NumberTextsIgnoreTheProcessLocale) {
  test::checkUnderCommaDecimalLocale(expectNumberTexts);
}

TEST(Channels, FixedChannels) {
  EXPECT_EQ(Channels::afr(), Channel("afr", "Wideband AFR", "AFR", 2, 8, 22));
  EXPECT_EQ(Channels::lambda(), Channel("lambda", "Wideband Lambda", "lambda", 3, 0.5, 1.5));
  EXPECT_EQ(Channels::densityAltitude(), Channel("da", "Density Altitude", "ft", 0, -2000, 8000));
  EXPECT_EQ(Channels::densityAltitude().label(), "Density Altitude (ft)");
  EXPECT_EQ(Channel("x", "Gear", "", 0, 0, 6).label(), "Gear ()");
  EXPECT_EQ(Channels::criticalKeys().size(), 10u);
  EXPECT_TRUE(Channels::afr().isCritical());
  EXPECT_FALSE(Channels::lambda().isCritical());
  EXPECT_EQ(Channels::afr().text(14.71), "14.7");  // by magnitude: the decimals field plays no part
}

TEST(Channels, EqualChannelsHashAlike) {
  // 0.0 and -0.0 compare equal but differ in their bits. A hash taken over the raw bytes would
  // break the rule that equal keys hash alike, and the set could then hold both.
  const Channel plus("k", "n", "u", 1, 0.0, 1);
  const Channel minus("k", "n", "u", 1, -0.0, 1);
  EXPECT_EQ(plus, minus);
  EXPECT_EQ(std::hash<Channel>{}(plus), std::hash<Channel>{}(minus));
  const std::unordered_set<Channel> set = {plus, minus, Channel("k", "n", "u", 2, 0, 1), Channel("k", "n", "v", 1, 0, 1)};
  // The two zeros count as one entry; the channels with other decimals and with another unit are
  // the second and third.
  EXPECT_EQ(set.size(), 3u);
}

TEST(Channels, WarningTests) {
  // Only the key is filled in, because the warning goes by key and value and not by the channel's
  // range.
  const auto warns = [](const std::string& key, std::optional<double> value) {
    return Channel(key, "", "", 0, 0, 0).isWarning(value);
  };
  // The limit itself is still fine: -0.5 does not warn, while -0.51 does.
  EXPECT_FALSE(warns("fbk", -0.5));
  EXPECT_TRUE(warns("fbk", -0.6));
  EXPECT_TRUE(warns("fine_knock", -1));
  EXPECT_TRUE(warns("fkl_ext", -0.51));
  EXPECT_FALSE(warns("fb_knock", -5));  // only the three fine and feedback corrections named
  EXPECT_FALSE(warns("dam_ext", 0.95));
  EXPECT_TRUE(warns("dam_ext", 0.9));
  EXPECT_FALSE(warns("dam", 0.1));
  EXPECT_FALSE(warns("rpm", -1e9));
  EXPECT_FALSE(warns("fbk", std::nullopt));
}

TEST_F(ChannelsWithAuxMapping, GaugeRanges) {
  using Range = std::pair<double, double>;
  // A key that neither the mapping nor the built-in ranges know gives 0 to 0, not an error.
  EXPECT_EQ(Channels::gaugeRange("rpm"), Range(0, 8000));
  EXPECT_EQ(Channels::gaugeRange("boost_corr"), Range(-15, 30));
  EXPECT_EQ(Channels::gaugeRange("af_trims_total"), Range(-25, 25));
  EXPECT_EQ(Channels::gaugeRange("gear_ecu"), Range(0, 6));
  EXPECT_EQ(Channels::gaugeRange("da"), Range(-2000, 8000));
  EXPECT_EQ(Channels::gaugeRange("fb_knock"), Range(0, 0));
  EXPECT_EQ(Channels::gaugeRange("RPM"), Range(0, 0));  // keys compare exactly
  EXPECT_EQ(Channels::gaugeRange(""), Range(0, 0));
  EXPECT_EQ(Channels::gaugeRange("oil_temp"), Range(120, 280));  // the built-in oil mapping

  // The oil-gauge mapping overrides any built-in range, its first channel of a key winning.
  AuxGauge::setCurrent(AuxGauge::parse("rpm | 0 | 0 | 9000 | Revs | rpm\nrpm | 1 | 0 | 7000 | R | rpm\n"
                                       "da | 2 | 0 | 1 | D | ft\nfb_knock | 3 | -10 | 0 | K | deg")
                           .channels);
  // Two mapping lines share this key and the first one counts, unlike in decoding, where the later
  // channel's value stays.
  EXPECT_EQ(Channels::gaugeRange("rpm"), Range(0, 9000));
  EXPECT_EQ(Channels::gaugeRange("da"), Range(0, 1));
  EXPECT_EQ(Channels::gaugeRange("fb_knock"), Range(-10, 0));
  // The range of oil_temp came only from the mapping, so it goes when the mapping is replaced.
  EXPECT_EQ(Channels::gaugeRange("oil_temp"), Range(0, 0));
}

TEST(Channels, SessionList) {
  const auto params = ParamSet::all(true, {});
  const auto channels = Channels::all(params, AuxGauge::builtIn());
  const auto& computed = ParamsStandard::computed();
  // The list runs in a fixed order: parameters, computed channels, the wideband AFR, the two oil
  // channels and density altitude last. The index below walks through it in that order.
  ASSERT_EQ(channels.size(), params.size() + computed.size() + 1 + 2 + 1);

  for (std::size_t i = 0; i < params.size(); ++i) {
    // Parameter channels take their range from the lookup by key, so the expectation asks the same
    // lookup.
    const auto range = Channels::gaugeRange(params[i].key);
    EXPECT_EQ(channels[i], Channel(params[i].key, params[i].name, params[i].units, params[i].decimals, range.first,
                                   range.second));
  }
  std::size_t at = params.size();
  for (const ComputedDef& def : computed) EXPECT_EQ(channels[at++].key, def.key);
  EXPECT_EQ(channels[params.size() + 1], Channel("calc_load", "Calculated Load", "g/rev", 2, 0, 3));
  EXPECT_EQ(channels[at++], Channels::afr());
  EXPECT_EQ(channels[at++], Channel("oil_psi", "Oil pressure", "psi", 1, 0, 150));
  EXPECT_EQ(channels[at++], Channel("oil_temp", "Oil temp", "F", 1, 120, 280));
  EXPECT_EQ(channels[at++], Channels::densityAltitude());

  // A parameter's own gauge limits play no part.
  const ParamDef boost("boost", "Boost", "test", 0x24, 1, std::nullopt, std::nullopt, "psi", "x", "0.0",
                       ParamDef::Kind::unsigned_, -100.0, 100.0);
  // The parameter is given limits of -100 to 100, yet the channel gets -15 to 30, the range listed
  // for the key boost.
  EXPECT_EQ(Channel(boost), Channel("boost", "Boost", "psi", 1, -15, 30));
  // Without parameters or oil channels, the computed ones, the AFR and density altitude remain.
  EXPECT_EQ(Channels::all({}, {}).size(), computed.size() + 2);
}

TEST_F(ChannelsWithAuxMapping, RangesReadWhileTheMappingIsReplaced) {
  // Both mappings start at 0 and differ in the upper end, 150 or 100, so each read can be matched
  // to one of them.
  const auto custom = AuxGauge::parse("oil_psi | 0 | 0 | 100 | Oil | psi").channels;
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) AuxGauge::setCurrent(i % 2 ? custom : AuxGauge::builtIn());
  });
  for (int i = 0; i < 2000; ++i) {
    const auto range = Channels::gaugeRange("oil_psi");
    // A read must give one whole range or the other, never the 0 to 0 of a missing key in between.
    // EXPECT matters here: an ASSERT would leave the test before the join, and destroying a thread
    // that is still joinable ends the process.
    EXPECT_TRUE(range == std::pair(0.0, 150.0) || range == std::pair(0.0, 100.0));
  }
  // The writer uses `custom` by reference, so it has to finish before the test's locals go. Its
  // last round, i = 1999, leaves `custom` as the current mapping.
  writer.join();
}

}  // namespace
}  // namespace vantrel
