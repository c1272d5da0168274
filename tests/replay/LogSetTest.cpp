/*
 * Checks the on/off choice kept for each log column: read from a text file that people edit,
 * changed in memory, saved again and used to pick columns from a catalog. Most tests build a
 * LogSet on a path in a temporary folder, change it through set, setAll or reset, and then compare
 * the file's exact text or reread it with a second LogSet. The catalog tests pass in parameter
 * definitions and compare keys, titles, sections and order. They also depend on the current
 * gauges, which are set by a static call and not held by a LogSet.
 */
#include "replay/LogSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "settings/AuxGauge.h"
#include "settings/ParamsStandard.h"
#include "support/OilMappingRestored.h"
#include "support/TempFolder.h"
#include "support/UnusableFile.h"

namespace vantrel {
namespace {

using Section = LogSet::Section;

// The exact text a saved file starts with, blank line included. Whole files are compared with it,
// so its wording has to change together with the code that writes it.
const std::string header =
    "# Vantrel Log - which channels are written to a recorded pull.\n"
    "# One \"key = on|off\" per line. A key that is not here takes its default:\n"
    "# on for everything except GPS. Time is always the first column.\n"
    "# Edited from LOGS -> LOG COLUMNS in the app, or by hand; read when the app starts.\n"
    "\n";

// Only the key, name and units vary, as the catalog rows are compared by key, title and section;
// the other arguments are fixed fillers.
ParamDef parameter(std::string key, std::string name, std::string units) {
  return ParamDef(std::move(key), std::move(name), "test", 0xFF2000, 1, std::nullopt, std::nullopt, std::move(units),
                  "x", "0", ParamDef::Kind::unsigned_, std::nullopt, std::nullopt);
}

// The empty units of the second parameter are deliberate input: its catalog title still gets
// brackets and reads "SI-DRIVE ()".
const std::vector<ParamDef> twoParameters = {parameter("rpm", "Engine Speed", "rpm"),
                                             parameter("sidrive", "SI-DRIVE", "")};

using LogSetCatalog = test::OilMappingRestored;

TEST(LogSet, NoFileFollowsTheDefaultsAndWritesNothing) {
  test::TempFolder folder;
  const LogSet logSet(folder / "logcolumns.txt");
  EXPECT_EQ(logSet.url(), folder / "logcolumns.txt");
  // The off-by-default rule goes by exact case: the key da, or a key that starts with gps_.
  // "GPS_speed", "DA" and "gps" without the underscore miss it and are on, while a bare "gps_"
  // meets it.
  for (const char* key : {"rpm", "afr", "GPS_speed", "gps", "DA", "da2", "oil_psi"})
    EXPECT_TRUE(logSet.isOn(key)) << key;
  for (const char* key : {"gps_speed", "gps_", "da"}) EXPECT_FALSE(logSet.isOn(key)) << key;
  EXPECT_FALSE(std::filesystem::exists(folder / "logcolumns.txt"));
}

// After the equals sign on, yes, true and 1 switch a key on, and the other texts tried switch it
// off. That includes an empty value and "on # really", because a # starts a comment only at the
// beginning of a line, after optional blanks.
TEST(LogSet, ReadsTheChoicesAPersonTypes) {
  struct Case {
    // May hold several lines; the last one for a key wins.
    std::string line;
    std::optional<bool> rpm;  // none: the line is ignored and rpm keeps its default
  };
  const std::vector<Case> cases = {
      {"rpm = on", true},
      {"rpm=ON", true},
      {"rpm =On", true},
      {"\t rpm \t= yes \t", true},
      {"rpm = true", true},
      {"rpm = 1", true},
      {"rpm = TRUE", true},
      {"rpm = off", false},
      {"rpm = no", false},
      {"rpm = maybe", false},
      {"rpm =", false},
      {"rpm = on # really", false},
      {"rpm", std::nullopt},
      {"rpm on", std::nullopt},
      {"= rpm", std::nullopt},
      {"# rpm = off", std::nullopt},
      {"   # rpm = off", std::nullopt},
      {"rpm = off\nrpm = on", true},
      {"rpm = on\r\nrpm = off", false},
  };
  for (const auto& [line, rpm] : cases) {
    test::TempFolder folder;
    const LogSet logSet(folder.write("logcolumns.txt", line));
    // rpm is on by default, so an ignored line and an explicit on expect the same answer.
    EXPECT_EQ(logSet.isOn("rpm"), rpm.value_or(true)) << line;
  }
  // An explicit choice is not the default: "gps_speed = on" and "da = yes" switch them on.
  test::TempFolder folder;
  // "=afr = off" has nothing before its first equals sign and "afr" has no equals sign, so both
  // lines are ignored and afr stays on.
  const LogSet logSet(folder.write("logcolumns.txt", "gps_speed = on\nda = yes\ncoolant = off\n=afr = off\nafr\n"));
  EXPECT_TRUE(logSet.isOn("gps_speed"));
  EXPECT_TRUE(logSet.isOn("da"));
  EXPECT_FALSE(logSet.isOn("coolant"));
  EXPECT_TRUE(logSet.isOn("afr"));
  EXPECT_FALSE(logSet.isOn("gps_acc"));
}

TEST(LogSet, SavesTheHeaderAndEveryChoiceSortedByCodePoint) {
  test::TempFolder folder;
  // other_car and zeta are not catalog columns, yet their choices must survive each save.
  const auto path = folder.write("logcolumns.txt", "zeta = off\nrpm = on\nrpm = off\nother_car = on\n");
  LogSet logSet(path);
  logSet.set(
      "\xC3\xA4"
      "rger",
      true);                 // "ärger": above every ASCII key
  logSet.set("Zed", false);  // capitals sort before lower case
  logSet.set("_x", true);
  // gps_speed is passed twice but gets a single line in the file.
  logSet.setAll({"gps_speed", "da", "gps_speed"}, true);
  // The order follows from the first bytes: Z is 0x5A, the underscore 0x5F, lower-case letters
  // start at 0x61, and the lead byte 0xC3 comes after them all.
  EXPECT_EQ(folder.read("logcolumns.txt"), header +
                                               "Zed = off\n_x = on\nda = on\ngps_speed = on\nother_car = on\n"
                                               "rpm = off\nzeta = off\n\xC3\xA4rger = on\n");

  logSet.set("rpm", true);
  EXPECT_TRUE(logSet.isOn("rpm"));
  EXPECT_EQ(LogSet(path).isOn("rpm"), true);

  // reset drops each choice, whether on or off: gps_speed falls back to off and zeta to on. The
  // file stays, with the header alone.
  logSet.reset();
  EXPECT_EQ(folder.read("logcolumns.txt"), header);
  EXPECT_FALSE(logSet.isOn("gps_speed"));
  EXPECT_TRUE(logSet.isOn("zeta"));
  const LogSet reread(path);
  EXPECT_FALSE(reread.isOn("da"));
  EXPECT_TRUE(reread.isOn("zeta"));
}

TEST(LogSet, AWindows1252FileIsReadAndKept) {
  test::TempFolder folder;
  // The lone bytes 0xE0 and 0xE9 are not valid UTF-8 here, so the text is taken as Windows-1252.
  // The literal is broken before "crire" because c is a hex digit and would extend the escape.
  const auto path = folder.write("logcolumns.txt",
                                 "# colonnes \xE0 \xE9"
                                 "crire\ncaf\xE9 = off\nrpm = off\n");
  LogSet logSet(path);
  EXPECT_FALSE(logSet.isOn("caf\xC3\xA9"));
  EXPECT_FALSE(logSet.isOn("rpm"));
  logSet.set("boost", false);
  // Saving turns the file into UTF-8, so 0xE9 becomes C3 A9, and puts the standard header in place
  // of the person's own comment line.
  EXPECT_EQ(folder.read("logcolumns.txt"), header + "boost = off\ncaf\xC3\xA9 = off\nrpm = off\n");
}

TEST(LogSet, AnUnusableFileIsNeverReadNorReplaced) {
  test::withEachUnusableFile("logcolumns.txt", "rpm = off\n", [](const test::UnusableFile& file) {
    LogSet logSet(file.path());
    // The text given for the file says off, so rpm being on shows that it was not read.
    EXPECT_TRUE(logSet.isOn("rpm"));
    logSet.set("boost", false);  // holds for this run only
    EXPECT_FALSE(logSet.isOn("boost"));
    logSet.reset();
    EXPECT_TRUE(logSet.isOn("boost"));
  });
}

TEST_F(LogSetCatalog, CatalogListsEveryPossibleColumnWithItsTitle) {
  AuxGauge::setCurrent({{"oil_psi", 0, 0, 150, "Oil pressure", "psi"}, {"egt", 2, 0, 1800, "EGT", "F"}});
  // Order is part of the result: the given parameters, computed, wideband with the gauges behind
  // its two fixed rows, then GPS. The titles of gps_sats and gps_fix carry no brackets, while gear
  // shows empty ones.
  std::vector<LogSet::Row> expected = {
      {"rpm", "Engine Speed (rpm)", Section::engine},
      {"sidrive", "SI-DRIVE ()", Section::engine},
      {"af_trims_total", "AF 1 Trims Total (%)", Section::computed},
      {"calc_load", "Calculated Load (g/rev)", Section::computed},
      {"inj_duty", "Injector Duty Cycle (%)", Section::computed},
      {"boost_corr", "Boost (MAP - Baro) (psi)", Section::computed},
      {"gear", "Gear (calculated) ()", Section::computed},
      {"afr", "Wideband AFR (AFR)", Section::wideband},
      {"lambda", "Wideband Lambda (lambda)", Section::wideband},
      {"oil_psi", "Oil pressure (psi)", Section::wideband},
      {"egt", "EGT (F)", Section::wideband},
      {"da", "Density Altitude (ft)", Section::gps},
      {"gps_speed", "GPS Speed (mph)", Section::gps},
      {"gps_acc", "GPS Speed Accuracy (mph)", Section::gps},
      {"gps_sats", "GPS Satellites", Section::gps},
      {"gps_fix", "GPS Fix", Section::gps},
      {"gps_lat", "GPS Latitude (deg)", Section::gps},
      {"gps_lon", "GPS Longitude (deg)", Section::gps},
      {"gps_alt", "GPS Elevation (ft)", Section::gps},
      {"gps_head", "GPS Heading (deg)", Section::gps},
      {"gps_itow", "GPS iTOW (ms)", Section::gps},
  };
  EXPECT_EQ(LogSet::catalog(twoParameters), expected);

  // Duplicates are kept, and the whole standard table heads the list in its order.
  const auto standard = LogSet::catalog(ParamsStandard::all());
  // expected holds 21 rows, 2 of them from twoParameters, so 19 rows follow the standard table.
  ASSERT_EQ(standard.size(), ParamsStandard::all().size() + expected.size() - 2);
  EXPECT_EQ(standard.front().key, ParamsStandard::all().front().key);
  // rpm twice takes the place of rpm and sidrive, so the size stays 21 only if the duplicate is
  // kept.
  EXPECT_EQ(LogSet::catalog({twoParameters[0], twoParameters[0]}).size(), expected.size());

  for (const auto& [section, text] : std::vector<std::pair<Section, std::string_view>>{{Section::engine, "engine"},
                                                                                       {Section::computed, "computed"},
                                                                                       {Section::wideband, "wideband"},
                                                                                       {Section::gps, "gps"}}) {
    EXPECT_EQ(LogSet::rawValue(section), text);
  }
}

TEST_F(LogSetCatalog, ColumnKeysAndCounts) {
  test::TempFolder folder;
  LogSet logSet(folder / "logcolumns.txt");
  // This test sets no gauges, so the default pair oil_psi and oil_temp follows lambda.
  const std::vector<std::string> everyDefault = {"rpm",      "sidrive",    "af_trims_total", "calc_load",
                                                 "inj_duty", "boost_corr", "gear",           "afr",
                                                 "lambda",   "oil_psi",    "oil_temp"};
  EXPECT_EQ(logSet.columnKeys(twoParameters, true), everyDefault);
  EXPECT_EQ(logSet.columnKeys(twoParameters, false), everyDefault);
  // On are 2 parameters, 5 computed and 4 wideband columns, 11 in all; the 10 of the GPS section
  // are off.
  EXPECT_EQ(logSet.counts(twoParameters), (LogSet::Counts{11, 21}));

  // da is switched on after gps_speed but comes before it below, because the keys follow the
  // catalog's order.
  logSet.setAll({"gps_speed", "da", "gps_itow"}, true);
  logSet.setAll({"sidrive", "afr"}, false);
  const std::vector<std::string> withGps = {"rpm",       "af_trims_total", "calc_load", "inj_duty", "boost_corr",
                                            "gear",      "lambda",         "oil_psi",   "oil_temp", "da",
                                            "gps_speed", "gps_itow"};
  EXPECT_EQ(logSet.columnKeys(twoParameters, true), withGps);
  // Without a GPS source the GPS columns go, density altitude stays.
  EXPECT_EQ(logSet.columnKeys(twoParameters, false), std::vector<std::string>(withGps.begin(), withGps.end() - 2));
  // 11 plus 3 switched on minus 2 switched off gives 12. counts takes no GPS flag, so gps_speed
  // and gps_itow are included.
  EXPECT_EQ(logSet.counts(twoParameters), (LogSet::Counts{12, 21}));
}

TEST(LogSet, ConcurrentChangesAllReachTheFile) {
  test::TempFolder folder;
  const auto path = folder / "logcolumns.txt";
  LogSet logSet(path);
  std::vector<std::thread> threads;
  // Each thread has its own 25 keys, so the final 100 choices are the same however the threads
  // interleave.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&logSet, t] {
      for (int i = 0; i < 25; ++i) {
        const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        logSet.set(key, i % 2 == 0);
        (void)logSet.columnKeys(twoParameters, true);
      }
    });
  }
  // Joining comes before the reread so that all saves are done, and a std::thread still joinable
  // when destroyed would end the program.
  for (std::thread& thread : threads) thread.join();
  const LogSet reread(path);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 25; ++i) {
      const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
      // A key missing from the file reads as on, so a lost save shows up in the odd keys, which
      // must be off.
      EXPECT_EQ(reread.isOn(key), i % 2 == 0) << key;
    }
  }
}

}  // namespace
}  // namespace vantrel
