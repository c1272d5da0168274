/*
 * Pins the table of wideband kinds and the factory that turns a kind into a decoder. The first
 * three tests read static data: the rows in their order, the lookup from a typed setting to a
 * kind, and the setting values, which must follow the order of the same table. The last two build
 * decoders through Wideband::make, giving it only a port name, and check the class chosen, the
 * state before the first byte and the texts. Expected values are written out instead of computed,
 * so a change to a key, baud rate or description must be made here as well.
 */
#include "meters/WidebandKind.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "meters/AEMWideband.h"
#include "meters/APSXWideband.h"
#include "meters/EcotronsWideband.h"
#include "meters/FourteenPoint7Wideband.h"
#include "meters/InnovateWideband.h"
#include "meters/PLXWideband.h"
#include "meters/TechEdgeWideband.h"
#include "meters/ZeitronixWideband.h"

namespace vantrel {
namespace {

TEST(WidebandKind, TableInSettingsOrder) {
  struct Row {
    std::string_view key, name;
    int baud;
    bool polled, scannable;
  };
  const std::vector<Row> rows = {
      {"innovate", "Innovate", 19200, false, true}, {"aem", "AEM", 9600, false, true},
      {"plx", "PLX", 19200, false, true},           {"zeitronix", "Zeitronix", 9600, false, true},
      {"techedge", "Tech Edge", 19200, false, true}, {"ecotrons", "Ecotrons", 115200, true, false},
      {"14point7", "14Point7", 115200, true, false}, {"apsx", "APSX", 9600, false, false},
  };
  // Fatal on purpose: the loop indexes the table by the number of rows here, so a shorter table
  // would be read past its end.
  ASSERT_EQ(WidebandKind::all.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const WidebandKind& kind = WidebandKind::all[i];
    EXPECT_EQ(kind.key, rows[i].key);
    EXPECT_EQ(kind.name, rows[i].name);
    EXPECT_EQ(kind.baud, rows[i].baud) << kind.key;
    EXPECT_EQ(kind.polled, rows[i].polled) << kind.key;
    EXPECT_EQ(kind.scannable, rows[i].scannable) << kind.key;
  }
  // The named constants must equal the table's entries, since callers can reach a kind either way.
  EXPECT_EQ(WidebandKind::all[0], WidebandKind::innovate);
  EXPECT_EQ(WidebandKind::all[6], WidebandKind::fourteenPoint7);
  EXPECT_EQ(WidebandKind::apsx.meters, "D1, D2 (one byte per reading; pick by name, never scanned for)");
  EXPECT_EQ(WidebandKind::aem.meters,
            "X-Series 30-0300 / 30-0310 / 30-0334, 30-4100 / 30-4110; 30-2310 at 19200; Ballenger AFR500v3CAN's "
            "serial; AutoMeter Pro Plus");
  EXPECT_NE(WidebandKind::aem, WidebandKind::plx);
  EXPECT_EQ(Wideband::stoich, 14.7);
}

TEST(WidebandKind, ForKeyTrimsBlanksAndIgnoresCase) {
  // Blanks go from the ends only, then case is ignored: "  AEM\t" becomes "AEM" and matches "aem".
  // Inner blanks stay, so "tech edge" finds nothing although "Tech Edge" is that kind's name.
  // "can" is a valid setting value but has no entry in the table, hence nullopt.
  const std::vector<std::pair<std::string, std::optional<WidebandKind>>> cases = {
      {"aem", WidebandKind::aem},
      {"  AEM\t", WidebandKind::aem},
      {"\tInnovate ", WidebandKind::innovate},
      {"14Point7", WidebandKind::fourteenPoint7},
      {"TechEdge", WidebandKind::techedge},
      {"can", std::nullopt},
      {"CAN", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"tech edge", std::nullopt},
      {"aem\n", std::nullopt},  // only spaces and tabs are blanks here
      {"a em", std::nullopt},
  };
  for (const auto& [value, kind] : cases) EXPECT_EQ(WidebandKind::forKey(value), kind) << "'" << value << "'";
}

TEST(WidebandKind, SettingValuesAndKeyList) {
  // Eight kinds plus "can", which must come last so that the first eight indexes line up with the
  // table in the loop below. The key list leaves it out.
  ASSERT_EQ(WidebandKind::settingValues.size(), 9u);
  EXPECT_EQ(WidebandKind::settingValues.back(), "can");
  EXPECT_EQ(WidebandKind::settingValues.back(), Wideband::canKey);
  for (std::size_t i = 0; i < WidebandKind::all.size(); ++i) {
    EXPECT_EQ(WidebandKind::settingValues[i], WidebandKind::all[i].key);
  }
  EXPECT_EQ(WidebandKind::keyList(), "innovate, aem, plx, zeitronix, techedge, ecotrons, 14point7, apsx");
}

TEST(WidebandMake, GivesTheKindsDecoderInItsFirstState) {
  const std::vector<std::pair<WidebandKind, const std::type_info*>> cases = {
      {WidebandKind::innovate, &typeid(InnovateWideband)},   {WidebandKind::aem, &typeid(AEMWideband)},
      {WidebandKind::plx, &typeid(PLXWideband)},             {WidebandKind::zeitronix, &typeid(ZeitronixWideband)},
      {WidebandKind::techedge, &typeid(TechEdgeWideband)},   {WidebandKind::ecotrons, &typeid(EcotronsWideband)},
      {WidebandKind::fourteenPoint7, &typeid(FourteenPoint7Wideband)}, {WidebandKind::apsx, &typeid(APSXWideband)},
  };
  for (const auto& [kind, type] : cases) {
    const auto decoder = Wideband::make(kind, "scan");
    // typeid on a reference to a polymorphic class gives the class of the object itself, so this
    // compares what make built and not SerialWideband.
    const SerialWideband& base = *decoder;
    EXPECT_EQ(typeid(base), *type) << kind.key;
    EXPECT_EQ(decoder->kind(), kind);
    EXPECT_EQ(decoder->port(), "scan");
    EXPECT_EQ(decoder->status(), "waiting for the meter");
    EXPECT_FALSE(decoder->afr());
    EXPECT_FALSE(decoder->lambda());
    EXPECT_FALSE(decoder->good());
    EXPECT_FALSE(decoder->fresh());
    EXPECT_EQ(decoder->frames(), 0);
    EXPECT_EQ(decoder->goodFrames(), 0);
    // Minus infinity stands for "no frame yet": measured from it, the age at any clock time is
    // infinite and can't pass for fresh.
    EXPECT_EQ(decoder->lastFrameAt(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(decoder->bufferedBytes(), 0u);
  }

  // A kind outside the table still gets a decoder, the APSX one, and that decoder keeps the kind
  // it was given instead of turning into WidebandKind::apsx.
  const WidebandKind unknown{"mystery", "Mystery", "none", 4800, false, false};
  const auto fallback = Wideband::make(unknown, "/dev/ttyUSB3");
  const SerialWideband& base = *fallback;
  EXPECT_EQ(typeid(base), typeid(APSXWideband));
  EXPECT_EQ(fallback->kind(), unknown);
}

TEST(WidebandMake, NamesAndDescriptions) {
  struct Case {
    WidebandKind kind;
    std::string name;
    std::string description;
  };
  // The pattern is name, port, baud rate and the table's meters text in brackets. 14Point7 departs
  // from it, with neither speed nor meters. The names are those before any frame; a decoder may
  // take a more exact one later from what it hears.
  const std::vector<Case> cases = {
      {WidebandKind::innovate, "Innovate",
       "Innovate wideband on /dev/ttyUSB0 @ 19200 8N1 (the LM-1's packet, or any MTS box's)"},
      {WidebandKind::aem, "AEM",
       "AEM wideband on /dev/ttyUSB0 @ 9600 8N1 (X-Series 30-0300 / 30-0310 / 30-0334, 30-4100 / 30-4110; "
       "30-2310 at 19200; Ballenger AFR500v3CAN's serial; AutoMeter Pro Plus)"},
      {WidebandKind::plx, "PLX",
       "PLX wideband on /dev/ttyUSB0 @ 19200 8N1 (SM-AFR (all generations), DM-6 / DM-100 (iMFD))"},
      {WidebandKind::zeitronix, "Zeitronix",
       "Zeitronix wideband on /dev/ttyUSB0 @ 9600 8N1 (Zt-2, Zt-3, Zt-4 (serial))"},
      {WidebandKind::techedge, "Tech Edge",
       "Tech Edge wideband on /dev/ttyUSB0 @ 19200 8N1 (WBo2 2Y, 2J, 3A, 3B, 3E (frame 2.0))"},
      {WidebandKind::ecotrons, "Ecotrons",
       "Ecotrons wideband on /dev/ttyUSB0 @ 115200 8N1 (ALM-Board, ALM-LED, ALM-II, ALM-LD (RS-232, polled))"},
      {WidebandKind::fourteenPoint7, "14Point7", "14Point7 on /dev/ttyUSB0 (USB, polled)"},
      {WidebandKind::apsx, "APSX",
       "APSX wideband on /dev/ttyUSB0 @ 9600 8N1 (D1, D2 (one byte per reading; pick by name, never scanned for))"},
  };
  for (const Case& c : cases) {
    const auto decoder = Wideband::make(c.kind, "/dev/ttyUSB0");
    EXPECT_EQ(decoder->name(), c.name);
    EXPECT_EQ(decoder->description(), c.description);
  }
}

}  // namespace
}  // namespace vantrel
