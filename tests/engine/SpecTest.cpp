/*
 * Checks the JSON text in which the program describes itself, and the static helpers that build
 * its entries. The fixture holds a settings file in a temporary folder, three danger rules and the
 * slow channel keys. describe() opens that file anew, renders the text into a member and returns
 * it parsed, so a test must store its settings before it calls describe(). The document is parsed
 * into a type that keeps keys in written order, which lets a recursive check see the sorting. The
 * last tests call the helpers directly on hand-made input.
 */
#include "engine/Spec.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cmath>
#include <limits>
#include <regex>

#include "replay/LogSet.h"
#include "settings/ParamSet.h"
#include "settings/Settings.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using Ordered = nlohmann::ordered_json;

/// Every object's keys, at every level, in the order the text lists them.
void expectSortedKeys(const Ordered& value, const std::string& where = "top") {
  // This depends on ordered_json: plain nlohmann::json sorts keys while parsing, so the check
  // would pass for unsorted text too.
  if (value.is_object()) {
    std::vector<std::string> keys;
    for (const auto& [key, member] : value.items()) {
      keys.push_back(key);
      expectSortedKeys(member, where + "." + key);
    }
    // Strings compare byte by byte, so capitals come before small letters: "I", "S", "S#",
    // "address" counts as sorted.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << where;
  } else if (value.is_array()) {
    // The order of the elements is not checked, only the keys of objects among them. A failure
    // there is reported under a path such as top.parameters[].
    for (const auto& member : value) expectSortedKeys(member, where + "[]");
  }
}

class SelfDescription : public testing::Test {
 protected:
  // The unparsed text stays in `text`, because indentation is lost once it is parsed.
  Ordered describe(const LogSet* logSet = nullptr) {
    const Settings settings(folder.path() / "settings.txt");
    text = Spec::json("test machine", settings, rules, Gears::standard(), logSet, slowKeys);
    return Ordered::parse(text);
  }

  // Settings::set takes the value first and the key second, the reverse of this helper's
  // parameters. Swapping them compiles, as both are strings.
  void setting(const std::string& key, const std::string& value) {
    Settings(folder.path() / "settings.txt").set(value, key);
  }

  test::TempFolder folder;
  // These stand in the order coolant, boost, afr, while the document is expected to list afr,
  // boost, coolant; that difference shows that the rule texts are sorted.
  std::vector<DangerRule> rules = {
      DangerRule{.key = "coolant", .greater = true, .threshold = 230, .ifs = {}},
      DangerRule{.key = "boost", .greater = true, .threshold = 20, .ifs = {}},
      DangerRule{.key = "afr", .greater = false, .threshold = 10.5, .ifs = {{"rpm", true, 3000}}},
  };
  // Unlike the rule texts, these keep their given order in the document: coolant stays before
  // baro.
  std::vector<std::string> slowKeys = {"coolant", "baro"};
  std::string text;
};

// Nothing is stored before describe(), so the values that settings can change are seen here at
// their defaults.
TEST_F(SelfDescription, OfAnEmptyStore) {
  const Ordered doc = describe();
  expectSortedKeys(doc);
  EXPECT_NE(text.find("\n  \"app\": \"Vantrel Log\""), std::string::npos);  // pretty-printed

  EXPECT_EQ(doc["spec_version"], 2);
  EXPECT_EQ(doc["machine"], "test machine");
  EXPECT_EQ(doc["app"], "Vantrel Log");
  struct utsname system {};
  ASSERT_EQ(::uname(&system), 0);
  const std::string platform = doc["platform"];
  EXPECT_TRUE(std::regex_match(platform, std::regex(R"(linux/\d+\.\d+\.\d+)"))) << platform;
  // Only the major version is compared. In "linux/6.1.0" the first dot is at index 7, so substr(6,
  // 1) gives "6", and rfind from position 0 asks whether the kernel release starts with it.
  EXPECT_EQ(std::string(system.release).rfind(platform.substr(6, platform.find('.') - 6), 0), 0u) << platform;
  EXPECT_TRUE(std::regex_match(std::string(doc["generated"]), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

  // Two ordered objects are equal only if their members also stand in the same order, so the
  // expected text must list its keys sorted.
  EXPECT_EQ(doc["polling"], Ordered::parse(R"({"slow_channels": ["coolant", "baro"], "slow_every": 4, "target_hz": 25})"));
  EXPECT_EQ(doc["behaviour"]["perf_min_throttle"], 75);
  EXPECT_EQ(doc["behaviour"]["perf_rollout_ft"], 0);
  EXPECT_EQ(doc["behaviour"]["gps_rate_hz"], 25);
  EXPECT_EQ(doc["behaviour"]["perf_launch_window_s"], 1.5);
  EXPECT_EQ(doc["behaviour"]["web_dashboard_loopback_unless_lan"], false);
  EXPECT_EQ(doc["behaviour"]["density_altitude"], "nws-station-only");
  EXPECT_EQ(doc["behaviour"]["wideband_kinds"],
            Ordered::parse(R"(["innovate", "aem", "plx", "zeitronix", "techedge", "ecotrons", "14point7", "apsx", "can"])"));
  EXPECT_EQ(doc["behaviour"]["wideband_can_formats"],
            Ordered::parse(
                R"(["aem", "haltech", "ecumaster", "spartan", "link", "motec", "ecotrons", "zeitronix", "bosch", "rusefi"])"));
  // The count catches an added or dropped entry that the single lookups above would miss; the skin
  // and pink channel counts below do the same.
  EXPECT_EQ(doc["behaviour"].size(), 21u);

  // Numbers compare by value, so 2 and 2.0 are equal here and a change between whole and
  // fractional notation goes unnoticed.
  EXPECT_EQ(doc["brain"], Ordered::parse(R"({
      "agreement": 0.75, "avcs_step": 2.0, "boost_margin": 2.0, "boost_step": 0.5, "break_in_miles": 3000,
      "engine_miles": 0, "fill_step": 5.0, "fuel_pct": 5.0, "knock_events": 2, "knock_free_drives": 4,
      "knock_min_pedal": 30.0, "knock_threshold": -0.35, "lean_pct": 2.0, "min_drives": 2, "min_rows": 20,
      "never_touches": ["rev limit", "speed limiters", "sensor scalings", "trouble-code switches", "raising any limit"],
      "safe_direction_default": true, "timing_add": 0.5, "timing_add_epoch": 2.0, "timing_pull": 1.0,
      "timing_pull_cap": 3.0, "wot_pedal": 80.0})"));
  EXPECT_FALSE(doc.contains("sidrive"));

  EXPECT_EQ(doc["ssm2"], Ordered::parse(R"({"can_bitmap_offset": 1, "init_opcode": "0xAA", "init_reply": "0xEA",
      "max_addresses_per_request": 64, "read_opcode": "0xA8", "read_reply": "0xE8",
      "request_payload_bytes": "2 + 3*addresses"})"));
  EXPECT_EQ(doc["gears"], Ordered::parse(R"({"circumference_m": 1.964, "final": 3.9, "must_beat_runner_up": 2.0,
      "ratios": [3.636, 2.235, 1.521, 1.137, 0.971, 0.756], "tolerance": 1.12})"));
  EXPECT_EQ(doc["danger_rules"], Ordered::parse(R"(["afr < 10.5 if rpm > 3000", "boost > 20", "coolant > 230"])"));
  EXPECT_EQ(doc["skin"]["bg"], "#090D1B");
  EXPECT_EQ(doc["skin"]["pink"], "#FF65BC");
  EXPECT_EQ(doc["skin"].size(), 8u);
  ASSERT_EQ(doc["pink_channels"].size(), 10u);
  EXPECT_TRUE(std::is_sorted(doc["pink_channels"].begin(), doc["pink_channels"].end()));
  // Indexing an empty const array is undefined in nlohmann::json, so the test has to stop here if
  // there is no entry.
  ASSERT_FALSE(doc["aux"].empty());
  EXPECT_EQ(doc["aux"][0].size(), 6u);
}

TEST_F(SelfDescription, ParametersAndComputedChannels) {
  const Ordered doc = describe();
  const Ordered& params = doc["parameters"];
  // The entry is found by its key, so the test does not depend on its place in the list.
  const auto rpm = std::find_if(params.begin(), params.end(), [](const Ordered& p) { return p["key"] == "rpm"; });
  ASSERT_NE(rpm, params.end());
  EXPECT_EQ(*rpm, Ordered::parse(R"({"address": "0x00000E", "bit": 0, "byte_index": 8, "expr": "x/4",
      "float": false, "key": "rpm", "label": "RPM", "length": 2, "units": "rpm"})"));
  // The extended parameters are polled too.
  EXPECT_TRUE(std::any_of(params.begin(), params.end(), [](const Ordered& p) { return p["address"] == "0xFF1EFA"; }));

  const auto load = std::find_if(doc["derived"].begin(), doc["derived"].end(),
                                 [](const Ordered& d) { return d["key"] == "calc_load"; });
  ASSERT_NE(load, doc["derived"].end());
  // The expression names its inputs by identifiers rather than keys: P8 is what
  // standardIdentifiers() gives for rpm.
  EXPECT_EQ(*load, Ordered::parse(
                       R"({"expr": "(P12*60)/P8", "key": "calc_load", "label": "Calculated Load", "units": "g/rev"})"));
}

TEST_F(SelfDescription, ValuesReadFromTheSettings) {
  setting("dragy_hz", "10");
  setting("poll_hz", "50");
  setting("perf_min_throttle", "90");
  setting("engine_miles", "4000");
  setting("sidrive_address", "FF5B5D");
  setting("sidrive_s", "7");
  Ordered doc = describe();
  EXPECT_EQ(doc["behaviour"]["gps_rate_hz"], 10);
  EXPECT_EQ(doc["behaviour"]["perf_min_throttle"], 90);
  EXPECT_EQ(doc["polling"]["target_hz"], 50);
  EXPECT_EQ(doc["brain"]["engine_miles"], 4000);
  EXPECT_EQ(doc["sidrive"], Ordered::parse(R"({"I": 3, "S": 7, "S#": 2, "address": "0xFF5B5D"})"));
  expectSortedKeys(doc);

  // A stored 5 is not taken over as the 10 above was: the rate comes out as 25, as with an empty
  // store.
  setting("dragy_hz", "5");
  doc = describe();
  EXPECT_EQ(doc["behaviour"]["gps_rate_hz"], 25);
}

TEST_F(SelfDescription, TheLogHeaderFollowsTheLoggedColumns) {
  const Ordered all = describe();
  ASSERT_GT(all["log_header"].size(), 10u);
  EXPECT_EQ(all["log_header"].front(), "Time (sec)");
  EXPECT_EQ(all["log_header"].back(), "SSM2 reply OK");

  LogSet logSet(folder.path() / "logcolumns.txt");
  std::vector<std::string> keys;
  for (const LogSet::Row& row : LogSet::catalog(ParamSet::all(true, {}))) keys.push_back(row.key);
  // Every catalogue key is switched off first, so rpm is the single column chosen, whatever the
  // defaults are.
  logSet.setAll(keys, false);
  logSet.set("rpm", true);
  const Ordered few = describe(&logSet);
  // The time and reply columns frame the header although the log set did not choose them. The raw
  // string needs its own delimiter j, because the sequence )" occurs inside the column names and
  // would end it early.
  EXPECT_EQ(few["log_header"], Ordered::parse(R"j(["Time (sec)", "RPM (rpm)", "SSM2 reply OK"])j"));
}

TEST(SpecEntries, AParameterWithoutCapabilityBit) {
  // With no capability position the entry gets byte_index -1 and bit 0. Only the -1 tells it
  // apart, since rpm, which has a position, also has bit 0.
  const ParamDef param("oil", "Oil", "", 0x1234, 4, std::nullopt, std::nullopt, "psi", "x*2", "0",
                       ParamDef::Kind::float32, std::nullopt, std::nullopt);
  EXPECT_EQ(Ordered(Spec::parameterEntry(param)),
            Ordered::parse(R"({"address": "0x001234", "bit": 0, "byte_index": -1, "expr": "x*2", "float": true,
                "key": "oil", "label": "Oil", "length": 4, "units": "psi"})"));
}

TEST(SpecEntries, RuleTexts) {
  const DangerRule twoConditions{
      .key = "boost", .greater = true, .threshold = 20, .ifs = {{"rpm", true, 3000}, {"tps", true, 80}}};
  // Each condition brings its own "if", in the order of the list, with no "and" between them.
  EXPECT_EQ(Spec::ruleText(twoConditions), "boost > 20 if rpm > 3000 if tps > 80");
  const DangerRule below{.key = "fbk", .greater = false, .threshold = -0.35, .ifs = {{"load", false, 0.5}}};
  EXPECT_EQ(Spec::ruleText(below), "fbk < -0.35 if load < 0.5");
}

TEST(SpecEntries, NumberTexts) {
  // Whole values lose their decimal point and negative zero its sign. Fractions keep as many
  // digits as are needed to read the same double back, hence the long text for 0.1 + 0.2. 2^53 is
  // still written out in full, while 1e20 takes an exponent.
  const std::pair<double, std::string> cases[] = {
      {20, "20"},
      {-5, "-5"},
      {0, "0"},
      {-0.0, "0"},
      {0.35, "0.35"},
      {-0.5, "-0.5"},
      {2.5, "2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {9007199254740992.0, "9007199254740992"},
      {1e20, "1e+20"},
      {std::nan(""), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(Spec::numberText(value), text) << text;
}

TEST(SpecEntries, RenameIdentifiers) {
  const std::map<std::string, std::string, std::less<>> names = {{"rpm", "P8"}, {"maf", "P12"}};
  EXPECT_EQ(Spec::renameIdentifiers("[rpm]*2", names), "[P8]*2");
  EXPECT_EQ(Spec::renameIdentifiers("rpm", names), "P8");
  // Whole identifiers are replaced, not parts of them: rpm_2 stays although it begins with rpm. A
  // name missing from the map, like x below, also stays.
  EXPECT_EQ(Spec::renameIdentifiers("rpm_2+maf*rpm", names), "rpm_2+P12*P8");
  EXPECT_EQ(Spec::renameIdentifiers("", names), "");
  EXPECT_EQ(Spec::renameIdentifiers("((x))", names), "((x))");
  EXPECT_EQ(Spec::standardIdentifiers().at("rpm"), "P8");
}

}  // namespace
}  // namespace vantrel
