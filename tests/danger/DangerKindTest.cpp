/*
 * Checks how a channel key is sorted into a kind of danger, and the fixed label, colour and number
 * of each kind. The first test feeds keys through the lookup; the second walks a table whose row
 * position is the expected raw value, then checks the order in which the lookup's prefixes are
 * listed.
 */
#include "danger/DangerKind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

// Keys match by prefix and without regard to case, so "ecto" is coolant through "ect" and "damp"
// is knock through "dam". Revs is the exception: the whole key must be rpm, which leaves "rpm2" as
// other. "oilt" lacks the underscore of "oil_t" and so falls to oil pressure. "af" and "fb" are
// shorter than the prefixes they resemble and match nothing.
TEST(DangerKind, ForKey) {
  const std::vector<std::pair<std::string, DangerKind>> cases = {
      {"fbk", DangerKind::knock},
      {"fkl_ext", DangerKind::knock},
      {"dam_ext", DangerKind::knock},
      {"fb_knock", DangerKind::knock},
      {"fine_knock", DangerKind::knock},
      {"Knock_sum", DangerKind::knock},
      {"DAM", DangerKind::knock},
      {"afr", DangerKind::fuel},
      {"af_ratio1", DangerKind::fuel},
      {"af_corr1", DangerKind::fuel},
      {"af_learn1", DangerKind::fuel},
      {"fuel_psi", DangerKind::fuel},
      {"inj_duty", DangerKind::fuel},
      {"lambda", DangerKind::fuel},
      {"ethanol", DangerKind::fuel},
      {"o2_volts", DangerKind::fuel},
      {"STFT", DangerKind::fuel},
      {"ltft_b1", DangerKind::fuel},
      {"intake_temp", DangerKind::airTemp},
      {"ambient_temp", DangerKind::airTemp},
      {"air_temp", DangerKind::airTemp},
      {"IAT", DangerKind::airTemp},
      {"boost_ext", DangerKind::boost},
      {"map_kpa", DangerKind::boost},
      {"wgdc", DangerKind::boost},
      {"coolant", DangerKind::coolant},
      {"ect", DangerKind::coolant},
      {"oil_temp", DangerKind::oilTemp},
      {"oil_t", DangerKind::oilTemp},
      {"OIL_TEMP", DangerKind::oilTemp},
      {"oil_psi", DangerKind::oilPsi},
      {"oil_pressure", DangerKind::oilPsi},
      {"oil", DangerKind::oilPsi},
      {"oilt", DangerKind::oilPsi},
      {"rpm", DangerKind::revs},
      {"RPM", DangerKind::revs},
      {"rPm", DangerKind::revs},
      {"rpm2", DangerKind::other},
      {"tps", DangerKind::other},
      {"run_s", DangerKind::other},
      {"", DangerKind::other},
      {"af", DangerKind::other},
      {"fb", DangerKind::other},
      {"ecto", DangerKind::coolant},
      {"damp", DangerKind::knock},
  };
  for (const auto& [key, kind] : cases) EXPECT_EQ(DangerKinds::forKey(key), kind) << key;
}

TEST(DangerKind, LabelsColoursAndRawValues) {
  const std::vector<std::tuple<DangerKind, std::string_view, std::uint32_t>> table = {
      {DangerKind::knock, "KNOCK", 0xFF625D},      {DangerKind::fuel, "FUEL", 0xFF9F2E},
      {DangerKind::airTemp, "AIR TEMP", 0x4ADE80}, {DangerKind::boost, "BOOST", 0xB48CFF},
      {DangerKind::coolant, "COOLANT", 0x5AA9FF},  {DangerKind::oilPsi, "OIL PSI", 0xFFE066},
      {DangerKind::oilTemp, "OIL TEMP", 0xC9935A}, {DangerKind::revs, "REVS", 0xF0F7FF},
      {DangerKind::other, "OTHER", 0xA0B1C9},
  };
  // Ends the test on a size mismatch, since the loop indexes both lists with the same number.
  ASSERT_EQ(allDangerKinds.size(), table.size());
  for (std::size_t raw = 0; raw < table.size(); ++raw) {
    const auto& [kind, label, color] = table[raw];
    EXPECT_EQ(allDangerKinds[raw], kind);
    EXPECT_EQ(DangerKinds::rawValue(kind), static_cast<int>(raw));
    // Together with the line above this checks the round trip from kind to number and back.
    EXPECT_EQ(DangerKinds::fromRawValue(static_cast<int>(raw)), kind);
    EXPECT_EQ(DangerKinds::label(kind), label);
    EXPECT_EQ(DangerKinds::color(kind), color);
  }
  // The valid numbers run from 0 to 8; these two lie just outside either end.
  EXPECT_EQ(DangerKinds::fromRawValue(-1), std::nullopt);
  EXPECT_EQ(DangerKinds::fromRawValue(9), std::nullopt);
  // Kinds compare by their number, so knock, at 0, sorts before other, at 8.
  EXPECT_LT(DangerKind::knock, DangerKind::other);

  // Oil temperature is tried before oil pressure, whose one prefix would take every oil key.
  std::vector<DangerKind> order;
  for (const auto& row : DangerKinds::prefixTable()) order.push_back(row.kind);
  // Revs and other are absent from the table: revs is matched as a whole key, and other is what
  // remains when nothing matches.
  EXPECT_EQ(order, (std::vector<DangerKind>{DangerKind::knock, DangerKind::fuel, DangerKind::airTemp, DangerKind::boost,
                                            DangerKind::coolant, DangerKind::oilTemp, DangerKind::oilPsi}));
}

}  // namespace
}  // namespace vantrel
