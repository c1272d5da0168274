/*
 * Pins the built-in parameter tables and the way a ParamDef turns reply bytes into a value. The
 * tables are flattened to text rows and compared whole and in order, so a change to a table needs
 * the same change here. Decoding is tried both on real table entries, fetched by key, and on small
 * definitions made for one case. In both, the bytes become a raw number that the parameter's
 * expression receives as x, and whatever cannot be decoded or evaluated gives no value. The last
 * case checks that the tables keep one address across threads.
 */
#include "settings/ParamDef.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/NumberText.h"
#include "platform/LogText.h"
#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"
#include "support/TextLines.h"

namespace vantrel {
namespace {

constexpr auto none = std::nullopt;

// An absent value prints as "-" so that it stays distinct from a real 0, such as a gauge minimum
// of 0.
std::string optionalText(const std::optional<int>& value) { return value ? std::to_string(*value) : "-"; }
// Seventeen significant digits tell any two doubles apart, so a gauge limit that is slightly off
// still shows in the row.
std::string optionalText(const std::optional<double>& value) {
  return value ? NumberText::general(*value, 17) : "-";
}

// One parameter as a line of its table: key | name | source | address | length | byte | bit | units |
// expression | decimals | kind | gauge min | gauge max.
std::string row(const ParamDef& param) {
  // The field order must match the columns of the expected tables below. Empty units leave two
  // blanks between the bars, as in the req_torque row.
  return param.key + " | " + param.name + " | " + param.source + " | " + addressText(param.address) + " | " +
         std::to_string(param.length) + " | " + optionalText(param.byteIndex) + " | " + optionalText(param.bit) +
         " | " + param.units + " | " + param.expr.source() + " | " + std::to_string(param.decimals) + " | " +
         (param.kind == ParamDef::Kind::float32 ? "float32" : "unsigned") + " | " + optionalText(param.gaugeMin) +
         " | " + optionalText(param.gaugeMax);
}

std::vector<std::string> rows(const std::vector<ParamDef>& params) {
  std::vector<std::string> lines;
  for (const auto& param : params) lines.push_back(row(param));
  return lines;
}

TEST(ParamsStandard, TableHoldsTheStandardParametersInOrder) {
  // A row's length counts bytes from its address: rpm at 0x00000E takes two and ends just before
  // speed at 0x000010. For a signed quantity the expression subtracts an offset: boost runs from
  // (0-128)*37/255 = -18.57 to (255-128)*37/255 = 18.43 psi, inside its gauge of -30 to 30.
  EXPECT_EQ(rows(ParamsStandard::all()), test::lines(R"(
accel_pos | Accel Pedal | P30 Accelerator Pedal Angle | 0x000029 | 1 | 11 | 2 | % | x*100/255 | 2 | unsigned | - | -
af_corr1 | AF Correction #1 | P3 A/F Correction #1 | 0x000009 | 1 | 8 | 5 | % | (x-128)*100/128 | 2 | unsigned | -20 | 20
af_learn1 | AF Learning #1 | P4 A/F Learning #1 | 0x00000A | 1 | 8 | 4 | % | (x-128)*100/128 | 2 | unsigned | -20 | 20
af_ratio1 | AF Sensor #1 Ratio | P58 A/F Sensor #1 | 0x000046 | 1 | 15 | 5 | AFR | x/128*14.7 | 2 | unsigned | - | -
avcs_in_l | AVCS Intake Left | P49 Intake VVT Advance Angle Left | 0x00003D | 1 | 14 | 6 | degrees | x-50 | 2 | unsigned | 0 | 50
avcs_in_r | AVCS Intake Right | P48 Intake VVT Advance Angle Right | 0x00003C | 1 | 14 | 7 | degrees | x-50 | 2 | unsigned | 0 | 50
avcs_ex_l | AVCS Exhaust Left | P84 Exhaust VVT Advance Angle Left | 0x000119 | 1 | 43 | 6 | degrees | x-50 | 2 | unsigned | 0 | 50
avcs_ex_r | AVCS Exhaust Right | P83 Exhaust VVT Advance Angle Right | 0x000118 | 1 | 43 | 7 | degrees | x-50 | 2 | unsigned | 0 | 50
baro | Barometric Pressure | P24 Atmospheric Pressure | 0x000023 | 1 | 10 | 0 | psi | x*37/255 | 2 | unsigned | 0 | 20
boost | Manifold Rel Pressure | P25 Manifold Relative Pressure | 0x000024 | 1 | 11 | 7 | psi | (x-128)*37/255 | 2 | unsigned | -30 | 30
coolant | Coolant Temp | P2 Coolant Temperature | 0x000008 | 1 | 8 | 6 | F | 32+9*(x-40)/5 | 0 | unsigned | 0 | 240
fb_knock | Feedback Knock | P23 Knock Correction Advance | 0x000022 | 1 | 10 | 1 | degrees | (x-128)/2 | 2 | unsigned | -15 | 20
fine_knock | Fine Knock Learn | P91 Fine Learning Knock Correction | 0x000199 | 1 | 55 | 0 | degrees | (x*0.25)-32 | 2 | unsigned | -12 | 8
fuel_press | Fuel Pressure | P78 Fuel Pressure (High) | 0x000105 | 1 | 40 | 2 | psi | x/25*145.0377 | 2 | unsigned | - | -
ign_timing | Ignition Timing Total | P10 Ignition Total Timing | 0x000011 | 1 | 9 | 6 | degrees | (x-128)/2 | 2 | unsigned | 20 | 60
intake_temp | Intake Temp | P11 Intake Air Temperature | 0x000012 | 1 | 9 | 5 | F | 32+9*(x-40)/5 | 0 | unsigned | 0 | 140
map | Manifold Absolute Pressure | P7 Manifold Absolute Pressure | 0x00000D | 1 | 8 | 1 | psi | x*37/255 | 2 | unsigned | -20 | 40
maf_v | Mass Airflow Voltage | P18 Mass Airflow Sensor Voltage | 0x00001D | 1 | 10 | 6 | V | x/50 | 2 | unsigned | - | -
maf | Mass Airflow | P12 Mass Airflow | 0x000013 | 2 | 9 | 4 | g/s | x/100 | 2 | unsigned | 0 | 400
rpm | RPM | P8 Engine Speed | 0x00000E | 2 | 8 | 0 | rpm | x/4 | 0 | unsigned | - | -
speed | Vehicle Speed | P9 Vehicle Speed | 0x000010 | 1 | 9 | 7 | mph | x*0.621371192 | 0 | unsigned | - | -
tps | Throttle Plate | P13 Throttle Opening Angle | 0x000015 | 1 | 9 | 3 | % | x*100/255 | 2 | unsigned | - | -
inj_pw | Injector Pulse Width | P21 Fuel Injector #1 Pulse Width | 0x000020 | 1 | 10 | 3 | ms | x*256/1000 | 2 | unsigned | - | -
wgdc | Wastegate Duty Cycle | P36 Primary Wastegate Duty Cycle | 0x000030 | 1 | 12 | 3 | % | x*100/255 | 2 | unsigned | - | -
tgv_l | TGV Position Left | P40 Tumble Valve Position Sensor Left | 0x000034 | 1 | 13 | 7 | V | x/50 | 2 | unsigned | - | -
tgv_r | TGV Position Right | P39 Tumble Valve Position Sensor Right | 0x000033 | 1 | 12 | 0 | V | x/50 | 2 | unsigned | - | -
)"));
  // Keys must be unique because a lookup by key, like standard() below, stops at the first match
  // and would hide a second entry.
  std::set<std::string> keys;
  for (const auto& param : ParamsStandard::all()) {
    EXPECT_TRUE(keys.insert(param.key).second) << param.key;
    // An invalid expression evaluates to no value, so a typing error in the table would otherwise
    // show only as a channel without readings.
    EXPECT_TRUE(param.expr.isValid()) << param.key;
  }
}

// Computed channels have no address to read. Their expressions name the keys of other parameters
// instead of x, so renaming a key in the standard table breaks the formulas that use it.
TEST(ParamsStandard, ComputedChannels) {
  struct Expected {
    const char* key;
    const char* name;
    const char* units;
    const char* expression;
    int decimals;
  };
  const std::vector<Expected> expected = {
      {"af_trims_total", "AF 1 Trims Total", "%", "af_corr1+af_learn1", 2},
      {"calc_load", "Calculated Load", "g/rev", "(maf*60)/rpm", 2},
      {"inj_duty", "Injector Duty Cycle", "%", "(rpm*inj_pw)/1200", 2},
      {"boost_corr", "Boost (MAP - Baro)", "psi", "map-baro", 2},
      {"gear", "Gear (calculated)", "", "GEAR", 0},
  };
  const auto& computed = ParamsStandard::computed();
  // Stops the test on a size mismatch, since the loop and the fixed indexes below would read past
  // the end of a shorter table.
  ASSERT_EQ(computed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(computed[i].key, expected[i].key);
    EXPECT_EQ(computed[i].name, expected[i].name);
    EXPECT_EQ(computed[i].units, expected[i].units);
    EXPECT_EQ(computed[i].expr.source(), expected[i].expression);
    EXPECT_EQ(computed[i].decimals, expected[i].decimals);
    EXPECT_TRUE(computed[i].expr.isValid());
  }
  // By hand: 1.5 + -4 = -2.5 for the trims, 5*60/3000 = 0.1 for the load, 3000*4.8/1200 = 12 for
  // the duty cycle and 20 - 14.5 = 5.5 for the boost.
  const std::map<std::string, double> sample = {{"af_corr1", 1.5}, {"af_learn1", -4}, {"maf", 5}, {"rpm", 3000},
                                                {"inj_pw", 4.8}, {"map", 20}, {"baro", 14.5}};
  EXPECT_EQ(computed[0].expr.evaluate(sample), -2.5);
  EXPECT_EQ(computed[1].expr.evaluate(sample), 0.1);
  // 4.8 has no exact binary form, so this one is compared with a small tolerance.
  EXPECT_DOUBLE_EQ(computed[2].expr.evaluate(sample).value(), 12);
  EXPECT_EQ(computed[3].expr.evaluate(sample), 5.5);
  EXPECT_EQ(computed[4].expr.evaluate(sample), none);  // no channel provides "GEAR"
  // Both are keys of the standard table. The extended table has rows of the same names, "Fuel
  // Pressure" and "Feedback Knock", under the keys fuel_psi and fbk.
  EXPECT_EQ(ParamsStandard::replacedByExtended(), (std::set<std::string, std::less<>>{"fuel_press", "fb_knock"}));
}

TEST(ParamsExtended, TablesHoldTheExtendedParametersInOrder) {
  // These rows have no byte index or bit, hence the two "-" columns. Kind matters as much as
  // length: a float32 row takes its four bytes as a floating-point number, an unsigned row as an
  // integer to be scaled, so dam_ext reads 1 at a raw 16.
  EXPECT_EQ(rows(ParamsExtended::all()), test::lines(R"(
boost_ext | Boost (COBB mmHg) | COBB E-code 0xFF64C8 | 0xFF64C8 | 4 | - | - | psi | x/51.7149 | 2 | float32 | -15 | 30
map_ext | MAP (COBB mmHg) | COBB E-code 0xFF6B90 | 0xFF6B90 | 2 | - | - | psi | x/51.7149 | 2 | unsigned | 0 | 45
load_ext | Calculated Load (COBB) | COBB E-code 0xFF66B0 | 0xFF66B0 | 4 | - | - | g/rev | x | 3 | float32 | 0 | 3
dam_ext | DAM (COBB) | COBB E-code 0xFF6BD1 | 0xFF6BD1 | 1 | - | - | mult | x/16 | 2 | unsigned | 0 | 1
req_torque | Requested Torque | COBB E-code 0xFF8898 | 0xFF8898 | 4 | - | - |  | x | 1 | float32 | 0 | 500
tgv_ratio | TGV Map Ratio | COBB E-code 0xFF9390 | 0xFF9390 | 4 | - | - | ratio | x | 3 | float32 | 0 | 1
idle_air | Idle Airflow Target | COBB E-code 0xFF8AA0 | 0xFF8AA0 | 4 | - | - | g/s | x | 2 | float32 | 0 | 20
fbk | Feedback Knock | COBB E-code 0xFF8514 | 0xFF8514 | 4 | - | - | deg | x | 2 | float32 | -6 | 0
fkl_ext | Fine Knock Learn (COBB) | COBB E-code 0xFF85B0 | 0xFF85B0 | 4 | - | - | deg | x | 2 | float32 | -6 | 0
gear_ecu | Gear (ECU) | COBB E-code 0xFF6B5E | 0xFF6B5E | 1 | - | - |  | x | 0 | unsigned | 0 | 6
fuel_psi | Fuel Pressure | COBB E-code 0xFF1EF8 | 0xFF1EF8 | 2 | - | - | psi | x*150/65536 | 1 | unsigned | 0 | 80
fuel_psi_f | Fuel Pressure (filtered) | COBB E-code 0xFF1EFA | 0xFF1EFA | 2 | - | - | psi | x*150/65536 | 1 | unsigned | 0 | 80
ethanol | Ethanol Concentration | COBB E-code 0xFF1EE4 | 0xFF1EE4 | 2 | - | - | % | x*100/65536 | 1 | unsigned | 0 | 100
)"));
  const auto& evidence = ParamsExtended::evidence();
  // With 13 rows above and each key found in the map, an equal count also proves that no evidence
  // is left over for a removed or renamed parameter.
  ASSERT_EQ(evidence.size(), 13u);
  for (const auto& param : ParamsExtended::all()) EXPECT_TRUE(evidence.contains(param.key)) << param.key;
  // The figures agree with the row's expression: -471.4/51.7149 is about -9.12 psi.
  EXPECT_EQ(evidence.at("boost_ext"), "float -471.4 mmHg against boost -9.14 psi at idle (r = 0.999)");
  // 0x1B60 is 7008, and 7008*100/65536 = 10.69, which rounds to the 10.7 quoted.
  EXPECT_EQ(evidence.at("ethanol"), "the Accessport's own Ethanol Conc FINAL request; 1B60 = 10.7 %");
  EXPECT_EQ(ParamsExtended::cobbOnlyKeys(), (std::set<std::string, std::less<>>{"ethanol", "fuel_psi", "fuel_psi_f"}));
  EXPECT_EQ(ParamsExtended::ecuID, "A62A904097");
}

// Returns a reference into the shared table, not a copy. An unknown key throws, so a misspelt one
// fails the test at once.
const ParamDef& standard(std::string_view key) {
  for (const auto& param : ParamsStandard::all()) {
    if (param.key == key) return param;
  }
  throw std::out_of_range(std::string(key));
}

// Builds a parameter in which just kind, length and expression vary. The fixed address 0xFF1000 is
// what the addresses() case below counts up from.
ParamDef made(ParamDef::Kind kind, int length, std::string_view expression) {
  return ParamDef("k", "K", "test", 0xFF1000, length, none, none, "", expression, "0.00", kind, none, none);
}

TEST(ParamDef, DecodesReplyBytes) {
  using Bytes = std::vector<std::uint8_t>;
  using Kind = ParamDef::Kind;
  // The high byte comes first: 0x1F40 = 8000, and 8000/4 = 2000.
  EXPECT_EQ(standard("rpm").decode(Bytes{0x1F, 0x40}), 2000);
  // 0x5A = 90, so 32 + 9*(90-40)/5 = 122.
  EXPECT_EQ(standard("coolant").decode(Bytes{0x5A}), 122);
  EXPECT_EQ(standard("boost").decode(Bytes{0x80}), 0);
  EXPECT_DOUBLE_EQ(standard("boost").decode(Bytes{0xFF}).value(), 18.427450980392155);  // 127 x 37 / 255
  // A reply of the wrong length gives no value.
  EXPECT_EQ(standard("rpm").decode(Bytes{0x1F}), none);
  // Extra bytes are refused too, not cut off, so a reply has to match the length exactly.
  EXPECT_EQ(standard("rpm").decode(Bytes{0x1F, 0x40, 0x00}), none);
  EXPECT_EQ(standard("rpm").decode(Bytes{}), none);

  const ParamDef float32 = made(Kind::float32, 4, "x");
  // Compared with 10.7f widened to double, because the nearest float to 10.7 differs from the
  // double 10.7.
  EXPECT_EQ(float32.decode(Bytes{0x41, 0x2B, 0x33, 0x33}), static_cast<double>(10.7f));
  EXPECT_EQ(float32.decode(Bytes{0xC2, 0x28, 0x00, 0x00}), -42);
  // Expr lets values that are not finite pass through, so decode itself has to turn them away.
  EXPECT_EQ(float32.decode(Bytes{0x7F, 0x80, 0x00, 0x00}), none);  // infinity
  EXPECT_EQ(float32.decode(Bytes{0xFF, 0x80, 0x00, 0x00}), none);  // minus infinity
  EXPECT_EQ(float32.decode(Bytes{0xFF, 0xC0, 0x00, 0x00}), none);  // not-a-number
  // The largest finite float, one bit pattern below infinity, must still decode.
  EXPECT_EQ(float32.decode(Bytes{0x7F, 0x7F, 0xFF, 0xFF}), static_cast<double>(std::numeric_limits<float>::max()));
  EXPECT_EQ(float32.decode(Bytes{0x41, 0x2B, 0x33}), none);

  // All 32 bits set must give 2^32 - 1; going through a signed 32-bit integer would give -1.
  EXPECT_EQ(made(Kind::unsigned_, 4, "x").decode(Bytes{0xFF, 0xFF, 0xFF, 0xFF}), 4294967295.0);
  EXPECT_EQ(made(Kind::unsigned_, 2, "x*150/65536").decode(Bytes{0x80, 0x00}), 75);
  EXPECT_EQ(made(Kind::unsigned_, 1, "x/0").decode(Bytes{0x10}), none);
  // Lowest, middle and highest byte, to show that the missing value comes from the expression and
  // not from the data.
  for (const std::uint8_t byte : {0x00, 0x7F, 0xFF}) {
    EXPECT_EQ(made(Kind::unsigned_, 1, "x+").decode(Bytes{byte}), none);  // malformed: never a value
    EXPECT_EQ(made(Kind::unsigned_, 1, "y").decode(Bytes{byte}), none);   // a variable other than x
  }
}

TEST(ParamDef, DecimalsAddressesAndAddressText) {
  // The count is of the characters after the first dot, whatever they are: "0.0%" gives 2 and
  // "0.0.0" gives 3. Without a dot it is 0.
  const std::vector<std::pair<std::string, int>> formats = {
      {"0", 0}, {"0.0", 1}, {"0.00", 2}, {"0.000", 3}, {"0.0%", 2}, {"", 0}, {"#,##0", 0}, {".", 0},
      {"0.0.0", 3}, {"0.0\xC2\xB0", 2},  // characters, not bytes
  };
  for (const auto& [format, decimals] : formats) EXPECT_EQ(decimalsOfFormat(format), decimals) << format;

  // One address per byte, counting up from the parameter's own.
  EXPECT_EQ(standard("maf").addresses(), (std::vector<std::uint32_t>{0x000013, 0x000014}));
  EXPECT_EQ(standard("coolant").addresses(), (std::vector<std::uint32_t>{0x000008}));
  EXPECT_EQ(made(ParamDef::Kind::float32, 4, "x").addresses(),
            (std::vector<std::uint32_t>{0xFF1000, 0xFF1001, 0xFF1002, 0xFF1003}));
  // A zero or negative length yields an empty list, so it must not be converted to an unsigned
  // count first.
  EXPECT_TRUE(made(ParamDef::Kind::unsigned_, 0, "x").addresses().empty());
  EXPECT_TRUE(made(ParamDef::Kind::unsigned_, -1, "x").addresses().empty());
  // Four bytes from 0xFFFFFFFE would run past the 32-bit range. The list stops at the last address
  // instead of wrapping round to 0.
  ParamDef top = made(ParamDef::Kind::unsigned_, 4, "x");
  top.address = 0xFFFFFFFE;
  EXPECT_EQ(top.addresses(), (std::vector<std::uint32_t>{0xFFFFFFFE, 0xFFFFFFFF}));

  // Padded to at least six hex digits, but longer addresses keep all of theirs.
  EXPECT_EQ(addressText(0x13), "0x000013");
  EXPECT_EQ(addressText(0xFF64C8), "0xFF64C8");
  EXPECT_EQ(addressText(0xABCDEF12), "0xABCDEF12");
  EXPECT_EQ(addressText(0), "0x000000");
}

TEST(ParamsStandard, TablesAreBuiltOnceForEveryThread) {
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Each thread writes its own element of a vector that is not resized meanwhile, so no lock is
    // needed. The index is captured by value because the loop goes on changing it.
    threads.emplace_back([&seen, i] {
      seen[i] = i % 2 ? static_cast<const void*>(&ParamsStandard::all()) : &ParamsExtended::all();
    });
  }
  // Joining first makes the threads' writes visible to the comparison below.
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], i % 2 ? static_cast<const void*>(&ParamsStandard::all()) : &ParamsExtended::all());
  }
}

}  // namespace
}  // namespace vantrel
