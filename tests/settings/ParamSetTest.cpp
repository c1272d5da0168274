/*
 * Tests how parameter lists are built. ParamSet::custom turns two settings, sidrive_address and
 * custom_params, into ParamDef objects, and ParamSet::all merges such objects into the built-in
 * rows when extended parameters are on. The merge tests compare key lists, so they check order and
 * duplicates as well as membership, then look at a few rows by index. The parsing tests go through
 * a small fixture that writes both settings and reads them back through ParamSet::custom.
 */
#include "settings/ParamSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"
#include "settings/Settings.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

constexpr auto none = std::nullopt;

// Keeps order and duplicates, so comparing two results also checks where each parameter stands.
std::vector<std::string> keysOf(const std::vector<ParamDef>& params) {
  std::vector<std::string> keys;
  for (const auto& param : params) keys.push_back(param.key);
  return keys;
}

// The name tells apart definitions that share a key. The fixed address 0xFF2000 lets a test see
// that a whole row was replaced, not only its name.
ParamDef mine(std::string key, std::string name = "mine") {
  return ParamDef(std::move(key), std::move(name), "test", 0xFF2000, 1, none, none, "", "x", "0",
                  ParamDef::Kind::unsigned_, none, none);
}

const std::vector<std::string> standardKeys = {
    "accel_pos", "af_corr1", "af_learn1", "af_ratio1", "avcs_in_l", "avcs_in_r", "avcs_ex_l",
    "avcs_ex_r", "baro",     "boost",     "coolant",   "fb_knock",  "fine_knock", "fuel_press",
    "ign_timing", "intake_temp", "map",   "maf_v",     "maf",       "rpm",       "speed",
    "tps",       "inj_pw",   "wgdc",      "tgv_l",     "tgv_r"};

// The standard keys without fb_knock and fuel_press, 24 in all, followed by 13 more. The merge
// test relies on two positions here: boost at index 9 and ethanol, the last, at index 36.
const std::vector<std::string> extendedPollKeys = {
    "accel_pos", "af_corr1",  "af_learn1", "af_ratio1", "avcs_in_l",  "avcs_in_r", "avcs_ex_l",  "avcs_ex_r",
    "baro",      "boost",     "coolant",   "fine_knock", "ign_timing", "intake_temp", "map",      "maf_v",
    "maf",       "rpm",       "speed",     "tps",       "inj_pw",     "wgdc",      "tgv_l",      "tgv_r",
    "boost_ext", "map_ext",   "load_ext",  "dam_ext",   "req_torque", "tgv_ratio", "idle_air",   "fbk",
    "fkl_ext",   "gear_ecu",  "fuel_psi",  "fuel_psi_f", "ethanol"};

TEST(ParamSet, PollsTheStandardTableWithExtendedOff) {
  EXPECT_EQ(keysOf(ParamSet::all(false, {})), standardKeys);
  // With extended off, custom parameters are left out whether their key matches a row (boost) or
  // not (sidrive).
  EXPECT_EQ(keysOf(ParamSet::all(false, {mine("boost"), mine("sidrive")})), standardKeys);
}

TEST(ParamSet, MergesExtendedAndCustomParameters) {
  EXPECT_EQ(keysOf(ParamSet::all(true, {})), extendedPollKeys);

  // A custom parameter takes its row's place; later ones of the same key are dropped; the rest
  // follow in their order, duplicates included.
  const auto params = ParamSet::all(true, {mine("new", "first new"), mine("boost", "first boost"), mine("sidrive"),
                                           mine("boost", "second boost"), mine("new", "second new"),
                                           mine("ethanol", "my ethanol")});
  auto keys = extendedPollKeys;
  // Replaced rows keep their place, so boost and ethanol add no key. Only the keys without a row
  // are appended, and "new" is appended twice because duplicates are dropped only where a row was
  // replaced.
  keys.insert(keys.end(), {"new", "sidrive", "new"});
  EXPECT_EQ(keysOf(params), keys);
  // Index 9 is the boost row. The first custom boost took it, and the second was dropped instead
  // of overwriting it or being appended.
  EXPECT_EQ(params[9].name, "first boost");
  EXPECT_EQ(params[9].address, 0xFF2000u);
  // Ethanol fills the last row, 36, so the appended parameters start at 37: first "new", then
  // sidrive at 38, then second "new" at 39.
  EXPECT_EQ(params[36].name, "my ethanol");
  EXPECT_EQ(params[37].name, "first new");
  EXPECT_EQ(params[39].name, "second new");
  // A custom parameter under a replaced standard key matches no row of the polled list.
  EXPECT_EQ(keysOf(ParamSet::all(true, {mine("fb_knock")})).back(), "fb_knock");
}

// The folder must be declared before the settings: members are initialized in declaration order
// and the settings path is built from the folder. Destruction runs in reverse, so the settings go
// first.
struct Custom {
  test::TempFolder folder;
  Settings settings{folder / "settings.txt"};

  // Sets both values on every call. An absent one removes its line, so a test can call this
  // repeatedly without an earlier case leaking into the next.
  std::vector<ParamDef> read(std::optional<std::string> sidrive, std::optional<std::string> entries) {
    settings.set(std::move(sidrive), "sidrive_address");
    settings.set(std::move(entries), "custom_params");
    return ParamSet::custom(settings);
  }
};

TEST(ParamSet, ReadsTheSIDriveAddress) {
  Custom custom;
  const auto params = custom.read("FF5B5D", none);
  ASSERT_EQ(params.size(), 1u);
  const ParamDef& sidrive = params[0];
  EXPECT_EQ(sidrive.key, "sidrive");
  EXPECT_EQ(sidrive.name, "SI-DRIVE");
  // The source text carries the address in hex with a 0x prefix, although the setting itself must
  // be written without one.
  EXPECT_EQ(sidrive.source, "SI-DRIVE 0xFF5B5D (settings.txt)");
  EXPECT_EQ(sidrive.address, 0xFF5B5Du);
  EXPECT_EQ(sidrive.length, 1);
  EXPECT_EQ(sidrive.byteIndex, none);
  EXPECT_EQ(sidrive.bit, none);
  EXPECT_EQ(sidrive.units, "");
  EXPECT_EQ(sidrive.expr.source(), "x");
  EXPECT_EQ(sidrive.decimals, 0);
  EXPECT_EQ(sidrive.kind, ParamDef::Kind::unsigned_);
  EXPECT_EQ(sidrive.gaugeMin, 0);
  EXPECT_EQ(sidrive.gaugeMax, 3);
  // The expression is plain x, so the raw byte 2 decodes to 2 unchanged.
  EXPECT_EQ(sidrive.decode(std::vector<std::uint8_t>{2}), 2);

  // The address is hexadecimal without a prefix, in either case, with at most one sign. FFFFFFFF
  // is the largest that fits 32 bits, and 100000000 is one more. A minus is accepted only where
  // the result is still zero: "-0" gives 0 while "-1" gives no parameter.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::uint32_t>>> addresses = {
      {"ff5b5d", 0xFF5B5D}, {"+FF5B5D", 0xFF5B5D}, {"5B5D", 0x5B5D},   {"FFFFFFFF", 0xFFFFFFFF},
      {"-0", 0},            {"0", 0},              {"0xFF5B5D", none}, {"FF 5B", none},
      {"", none},           {"100000000", none},   {"-1", none},       {"FF5B5G", none},
      {"+", none},          {"+-0", none},         {none, none},
  };
  for (const auto& [text, address] : addresses) {
    const auto read = custom.read(text, none);
    // An empty list becomes an empty optional, so a rejected address is compared like a value and
    // read[0] is never touched when nothing was parsed.
    EXPECT_EQ(read.empty() ? none : std::optional(read[0].address), address) << text.value_or("(absent)");
  }
}

TEST(ParamSet, ReadsCustomEntries) {
  Custom custom;
  // Seven fields are the minimum: key, name, units, address, length, kind and expression. Left out
  // here are the number format, gauge minimum and gauge maximum, which gives one decimal and no
  // gauge limits.
  const auto one = custom.read(none, "a|A|%|FF1000|1|unsigned|x");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].key, "a");
  EXPECT_EQ(one[0].name, "A");
  EXPECT_EQ(one[0].units, "%");
  EXPECT_EQ(one[0].address, 0xFF1000u);
  EXPECT_EQ(one[0].length, 1);
  EXPECT_EQ(one[0].kind, ParamDef::Kind::unsigned_);
  EXPECT_EQ(one[0].decimals, 1);
  EXPECT_EQ(one[0].gaugeMin, none);
  EXPECT_EQ(one[0].gaugeMax, none);
  EXPECT_EQ(one[0].byteIndex, none);
  EXPECT_EQ(one[0].source, "found by DIAG's value hunt at 0xFF1000 (settings.txt custom_params)");

  const auto padded = custom.read(none, " a | A | % | FF1000 | 1 | unsigned | x ");
  ASSERT_EQ(padded.size(), 1u);
  EXPECT_EQ(padded[0].key, "a");
  EXPECT_EQ(padded[0].units, "%");
  EXPECT_EQ(padded[0].expr.source(), "x");

  // All ten fields. The format 0.000 gives 3 decimals from its digits after the point, and the
  // empty units field is kept as empty text, not treated as a missing field.
  const auto full = custom.read(none, "a|A||FF1000|4|float32|x|0.000|-1|1");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0].kind, ParamDef::Kind::float32);
  EXPECT_EQ(full[0].units, "");
  EXPECT_EQ(full[0].decimals, 3);
  EXPECT_EQ(full[0].gaugeMin, -1);
  EXPECT_EQ(full[0].gaugeMax, 1);

  // The eleventh field, "extra", is ignored and does not spoil the entry.
  const auto example = custom.read(none, "ethanol2|Ethanol|%|FF1EE4|2|unsigned|x*100/65536|0.0|0|100|extra");
  ASSERT_EQ(example.size(), 1u);
  // The bytes are read high byte first: 0x1B60 is 7008. The exact comparison holds because
  // dividing by 65536, a power of two, loses nothing in a double.
  EXPECT_EQ(example[0].decode(std::vector<std::uint8_t>{0x1B, 0x60}), 10.693359375);  // 7008 x 100 / 65536
  EXPECT_EQ(example[0].gaugeMax, 100);
}

TEST(ParamSet, CustomEntryRules) {
  // The keys are those expected from the entry under test alone: empty when it is dropped, "k"
  // when it is kept.
  struct Case {
    std::string entries;
    std::vector<std::string> keys;
  };
  // Each case keeps a good entry before and after the one under test, which must not disturb them.
  const std::vector<Case> cases = {
      {"k|K|%|FF1000|1|unsigned", {}},            // six fields
      {"|K|%|FF1000|1|unsigned|x", {}},           // empty key
      {"k|K|%|0xFF1000|1|unsigned|x", {}},        // "0x" prefix
      {"k|K|%|FF 1000|1|unsigned|x", {}},
      {"k|K|%|100000000|1|unsigned|x", {}},       // beyond 32 bits
      {"k|K|%|FF1000|0|unsigned|x", {}},
      {"k|K|%|FF1000|5|unsigned|x", {}},
      {"k|K|%|FF1000|two|unsigned|x", {}},
      {"k|K|%|FF1000|1.0|unsigned|x", {}},
      {"k|K|%|FF1000|+4|unsigned|x", {"k"}},
      {"k|K|%|-0|1|unsigned|x", {"k"}},
      {"k|K|%|FF1000|1|unsigned|x)(", {"k"}},     // a malformed expression stays
      {"k|K|%|FF1000|1|unsigned|", {"k"}},        // so does an empty one
  };
  Custom custom;
  for (const auto& c : cases) {
    auto expected = c.keys;
    expected.insert(expected.begin(), "before");
    expected.push_back("after");
    // The neighbours leave units and kind empty, which is allowed. A dropped entry must therefore
    // yield exactly "before" and "after", which shows that one bad entry does not end the parsing.
    EXPECT_EQ(keysOf(custom.read(none, "before|B||FF0001|1||x;" + c.entries + ";after|A||FF0002|1||x")), expected)
        << c.entries;
  }

  // Empty entries from doubled, leading or trailing semicolons are skipped. An empty or unknown
  // kind falls back to unsigned instead of dropping the entry.
  const auto kinds = custom.read(none, ";;a|A|%|FF1000|1||x;;b|B|%|FF1001|4|Float32|x;c|C|%|FF1002|4| float32 |x;");
  ASSERT_EQ(keysOf(kinds), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(kinds[0].kind, ParamDef::Kind::unsigned_);
  EXPECT_EQ(kinds[1].kind, ParamDef::Kind::unsigned_);  // case matters
  EXPECT_EQ(kinds[2].kind, ParamDef::Kind::float32);    // blanks around fields are trimmed first

  // The entry survives with an expression that cannot be evaluated, so the failure shows up only
  // at decoding, as no value.
  const auto broken = custom.read(none, "k|K|%|FF1000|1|unsigned|x)(");
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].decode(std::vector<std::uint8_t>{1}), none);

  // The fields text is the optional tail of an entry, with its leading bar: format, minimum,
  // maximum.
  struct Gauge {
    std::string fields;
    int decimals;
    std::optional<double> min;
    std::optional<double> max;
  };
  // An empty format gives the default of 1 decimal, while "0" gives 0. The two limits are parsed
  // independently: in "|0|abc|5" the minimum is unset but the maximum is still 5. Exponents are
  // accepted, so 1e2 is 100, whereas hex, inf, nan and text with an inner blank leave the limit
  // unset.
  const std::vector<Gauge> gauges = {
      {"", 1, none, none},          {"|0.00", 2, none, none},     {"||", 1, none, none},
      {"|0|abc|5", 0, none, 5},     {"|0|-2.5|1e2", 0, -2.5, 100}, {"|0|0x10|inf", 0, none, none},
      {"|0|nan| 7 ", 0, none, 7},   {"|0.0%|1|", 2, 1, none},      {"|0|1 5|2", 0, none, 2},
  };
  for (const auto& g : gauges) {
    const auto params = custom.read(none, "k|K|%|FF1000|1|unsigned|x" + g.fields);
    ASSERT_EQ(params.size(), 1u) << g.fields;
    EXPECT_EQ(params[0].decimals, g.decimals) << g.fields;
    EXPECT_EQ(params[0].gaugeMin, g.min) << g.fields;
    EXPECT_EQ(params[0].gaugeMax, g.max) << g.fields;
  }
}

TEST(ParamSet, SIDriveComesFirstThenEntriesInOrder) {
  Custom custom;
  // The entries are not sorted, and the second sidrive is kept: custom leaves duplicates in, and
  // dropping any is up to the merge in ParamSet::all.
  EXPECT_EQ(keysOf(custom.read("FF5B5D", "z|Z||FF0001|1||x;a|A||FF0002|1||x;sidrive|S||FF0003|1||x")),
            (std::vector<std::string>{"sidrive", "z", "a", "sidrive"}));
  EXPECT_TRUE(custom.read(none, none).empty());

  // Read afresh on every call, from the settings as they are now.
  custom.settings.set("FF0010", "sidrive_address");
  // Uses at, so an empty result throws and fails the test instead of reading past the end.
  EXPECT_EQ(ParamSet::custom(custom.settings).at(0).address, 0xFF0010u);
}

}  // namespace
}  // namespace vantrel
