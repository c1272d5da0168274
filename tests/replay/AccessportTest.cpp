/*
 * Checks the pure text functions that interpret the titles of an Accessport log. A title is either
 * an AP Info field, from which describe and mapName draw a short description and the map, or a
 * channel title with units, which column turns into a key. No files are involved. Most tests are
 * tables of a title and its expected result, with an empty optional for a title that is not
 * recognised.
 */
#include "replay/Accessport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel {
namespace {

const std::string dot = " \xC2\xB7 ";  // blank, middle dot, blank

TEST(Accessport, InformationTitles) {
  EXPECT_TRUE(Accessport::isInfoTitle("AP Info:[AP3]"));
  EXPECT_TRUE(Accessport::isInfoTitle(" \" AP Info:x\" "));
  EXPECT_TRUE(Accessport::isInfoTitle("AP Info:"));
  EXPECT_FALSE(Accessport::isInfoTitle("ap info:[AP3]"));
  EXPECT_FALSE(Accessport::isInfoTitle("\tAP Info:x"));  // only quotes and spaces are trimmed
  EXPECT_FALSE(Accessport::isInfoTitle("RPM (rpm)"));
}

TEST(Accessport, Describe) {
  const struct {
    std::string title;
    std::optional<std::string> description;
  } cases[] = {
      {"AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI][Reflash: Stage2_93.ptm]",
       "Accessport AP3-SUB-004 v1.7.4.0" + dot + "Stage2_93"},
      {"\"AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI][Reflash: Stage2_93.PTM]\"",
       "Accessport AP3-SUB-004 v1.7.4.0" + dot + "Stage2_93"},
      {"AP Info:", "Accessport"},
      {"AP Info: no brackets at all", "Accessport"},
      {"AP Info:[AP3  x  third words][Reflash:map]", "Accessport AP3 x" + dot + "map"},
      {"AP Info:[v2-1 v3-2]", "Accessport v2 v3"},
      {"AP Info:[  ][Reflash:  a.ptm ]", "Accessport" + dot + "a"},
      {"AP Info:[]][x][Reflash:one][Reflash:two]", "Accessport" + dot + "one"},  // an empty first group
      {"AP Info:[Ver-1 V2-3]", "Accessport Ver-1 V2-3"},  // only a lower-case v marks a version
      {"RPM (rpm)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Accessport::describe(c.title), c.description) << c.title;
}

// Name and units are compared without regard to case or outer blanks, and a title must end with
// its closing bracket. Units must fit unless the channel takes any, so "Boost (kPa)" is no boost
// column.
TEST(Accessport, Columns) {
  const struct {
    std::string title;
    std::optional<std::string_view> key;
  } cases[] = {
      {"Boost (psi)", "boost_ext"},
      {"  boost ( PSI )  ", "boost_ext"},
      {"Boost (kPa)", std::nullopt},
      {"RPM (rev/min)", "rpm"},  // any units
      {"Ignition Timing (\xC2\xB0)", "ign_timing"},
      {"Ignition Timing (Degrees)", "ign_timing"},
      {"Coolant Temp (F)", "coolant"},
      {"Coolant Temp (\xC2\xB0" "F)", std::nullopt},
      {"MAF (g/s)", "maf"},
      {"Ethanol Content (%)", "ethanol"},
      {"Dyn Adv Mult (x (y))", std::nullopt},  // the last "(" splits: name "dyn adv mult (x"
      {"Boost", std::nullopt},
      {"Boost (psi) ", "boost_ext"},
      {"Boost (psi) x", std::nullopt},
      {"Unknown (psi)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Accessport::column(c.title), c.key) << c.title;
}

TEST(Accessport, EveryKnownNameWithItsOwnUnits) {
  // A fixed count, so adding or removing a title means changing this number too.
  EXPECT_EQ(Accessport::titles().size(), 41u);
  for (const auto& title : Accessport::titles()) {
    // Empty units in the table mean that any will do, so an arbitrary word stands in for them.
    const std::string units = title.units.empty() ? "whatever" : std::string(title.units);
    EXPECT_EQ(Accessport::column(std::string(title.name) + " (" + units + ")"), title.key) << title.name;
  }
}

TEST(Accessport, MapName) {
  EXPECT_EQ(Accessport::mapName("AP Info:[AP3][car][Reflash: Stage2_93.ptm]"), "Stage2_93");
  // An unclosed group runs to the end of the text. Outer blanks go before the extension does, so
  // the blank in front of ".Ptm" survives in the name.
  EXPECT_EQ(Accessport::mapName("[Reflash:  Stage 1 .Ptm  "), "Stage 1 ");
  EXPECT_EQ(Accessport::mapName("[Reflash:a][Reflash:b]"), "a");
  EXPECT_EQ(Accessport::mapName("[reflash: a.ptm]"), std::nullopt);  // the mark's case counts
  EXPECT_EQ(Accessport::mapName("[Reflash: .ptm]"), std::nullopt);
  EXPECT_EQ(Accessport::mapName("no mark"), std::nullopt);
}

TEST(Accessport, CanonicalUnits) {
  EXPECT_EQ(Accessport::canonicalUnit("\xC2\xB0"), "deg");
  EXPECT_EQ(Accessport::canonicalUnit("DEGREES"), "deg");
  EXPECT_EQ(Accessport::canonicalUnit("Deg"), "deg");
  EXPECT_EQ(Accessport::canonicalUnit("PSI"), "psi");
  // Only a bare degree sign means an angle; with a letter after it the unit is merely lower-cased.
  // The literal is split because F is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(Accessport::canonicalUnit("\xC2\xB0" "F"), "\xC2\xB0" "f");
}

}  // namespace
}  // namespace vantrel
