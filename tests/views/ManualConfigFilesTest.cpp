// The manual's list of the data folder's configuration files held to how the program reads them:
// each file's entry says when it is read, how its bytes are read (UTF-8, else Windows-1252, or UTF-8
// only) and what becomes of a line it cannot use. The table below is what the manual must say; the
// readers are tried against it, so a reading rule changed in the program fails here until the table
// and the manual follow.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appmodel/AppModelFixture.h"
#include "danger/DangerRule.h"
#include "link/PollTiers.h"
#include "model/LayoutFile.h"
#include "model/PagesFile.h"
#include "replay/LogSet.h"
#include "settings/AuxGauge.h"
#include "settings/Gears.h"
#include "settings/Settings.h"
#include "support/ManualSource.h"
#include "support/TempFolder.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

/// What one reading of a file gave: whether its usable line took effect, and the notes it made.
struct Reading {
  bool usedTheLine = false;
  std::vector<std::string> notes;
};

/// One configuration file: what the manual must say of it, and how to try its reader.
struct ConfigFileRule {
  std::string file;
  std::string whenRead;      ///< the manual's sentence, word for word
  bool windows1252 = false;  ///< a file that is not UTF-8 is read as Windows-1252; else it counts as empty
  bool notesBadLines = false;
  /// A file whose usable line the reader must take, with a Windows-1252 "é" or "°" elsewhere in it.
  std::string windows1252Text;
  /// The usable line, then a line the reader cannot use.
  std::string usableLine;
  std::string badLine;
  std::function<Reading(const fs::path& folder)> read;
};

constexpr const char* bothEncodings = "UTF-8, else Windows-1252.";
constexpr const char* utf8Only = "UTF-8 only:";
constexpr const char* noted = "A line it cannot use is skipped with a note in DIAG's FILES section.";
constexpr const char* silent = "A line it cannot use is skipped without a note.";

const std::vector<ConfigFileRule>& rules() {
  static const std::vector<ConfigFileRule> table = {
      {.file = "settings.txt", .whenRead = "Read at start.", .windows1252 = true, .notesBadLines = false,
       .windows1252Text = "sim_ecu_id=AB12\nsim_cal_id=caf\xE9\n", .usableLine = "sim_ecu_id=AB12",
       .badLine = "lonely",
       .read = [](const fs::path& folder) {
         return Reading{Settings(folder / "settings.txt").string("sim_ecu_id") == "AB12", {}};
       }},
      {.file = "logcolumns.txt", .whenRead = "Read at start.", .windows1252 = true, .notesBadLines = false,
       .windows1252Text = "# caf\xE9\nrpm = off\n", .usableLine = "rpm = off", .badLine = "boost off",
       .read = [](const fs::path& folder) { return Reading{!LogSet(folder / "logcolumns.txt").isOn("rpm"), {}}; }},
      {.file = "pages.txt", .whenRead = "Read at start.", .windows1252 = true, .notesBadLines = false,
       .windows1252Text = "# caf\xE9\npage Track\n", .usableLine = "page Track", .badLine = "widget rpm",
       .read = [](const fs::path& folder) {
         const std::vector<PageSpec> pages = PagesFile(folder).loadPages();
         return Reading{pages.size() == 1 && pages[0].name == "Track", {}};
       }},
      {.file = "layout.txt",
       .whenRead = "Read at start, at every CONNECT and whenever the connected ECU's set of channels changes.",
       .windows1252 = false, .notesBadLines = false, .windows1252Text = "boost\ncaf\xE9\n", .usableLine = "boost",
       .badLine = "boost boost",
       .read = [](const fs::path& folder) {
         const auto keys = LayoutFile(folder).readKeys();
         return Reading{keys && !keys->empty() && keys->front() == "boost", {}};
       }},
      {.file = "danger.txt", .whenRead = "Read at every CONNECT and when a replay opens.", .windows1252 = true,
       .notesBadLines = true, .windows1252Text = "rpm > 7000   # caf\xE9\n", .usableLine = "rpm > 7000",
       .badLine = "rpm above 7000",
       .read = [](const fs::path& folder) {
         DangerRule::Loaded loaded = DangerRule::load(folder);
         const bool used = std::any_of(loaded.rules.begin(), loaded.rules.end(), [](const DangerRule& rule) {
           return rule.key == "rpm" && rule.threshold == 7000;
         });
         return Reading{used, std::move(loaded.notes)};
       }},
      {.file = "gears.txt", .whenRead = "Read at every CONNECT.", .windows1252 = true, .notesBadLines = true,
       .windows1252Text = "# caf\xE9\nfinal = 4.1\ncircumference_m = 2\ngear1 = 3\ngear2 = 2\n",
       .usableLine = "final = 4.1\ncircumference_m = 2\ngear1 = 3\ngear2 = 2", .badLine = "gear3 = 1,521",
       .read = [](const fs::path& folder) {
         Gears::Loaded loaded = Gears::load(folder);
         return Reading{loaded.gears.final == 4.1, std::move(loaded.notes)};
       }},
      {.file = "aux-gauge.txt", .whenRead = "Read at start and at every CONNECT.", .windows1252 = true,
       .notesBadLines = true, .windows1252Text = "oil_t | 1 | 120 | 280 | Oil temp \xB0 | F\n",
       .usableLine = "oil_t | 1 | 120 | 280 | Oil temp | F", .badLine = "oil_t | one",
       .read = [](const fs::path& folder) {
         AuxGauge::Loaded loaded = AuxGauge::load(folder);
         const bool used = std::any_of(loaded.channels.begin(), loaded.channels.end(),
                                       [](const AuxChannel& channel) { return channel.key == "oil_t"; });
         return Reading{used, std::move(loaded.notes)};
       }},
      {.file = "poll-tiers.txt", .whenRead = "Read at every CONNECT.", .windows1252 = true, .notesBadLines = false,
       .windows1252Text = "# caf\xE9\ncoolant\n", .usableLine = "coolant", .badLine = "# only a comment",
       .read = [](const fs::path& folder) {
         const std::vector<std::string> keys = PollTiers::load(folder);
         return Reading{std::find(keys.begin(), keys.end(), "coolant") != keys.end(), {}};
       }},
  };
  return table;
}

/// The definition of the files chapter's entry for `file`, as a reader sees it; empty when none.
std::string entryOf(const std::string& file) {
  const std::string files = chapter(manualSource(), "files");
  const std::size_t term = files.find("<dt><code>" + file + "</code></dt>");
  if (term == std::string::npos) return {};
  const std::size_t from = files.find("<dd>", term);
  return visibleText(files.substr(from, files.find("</dd>", from) - from));
}

TEST(ManualConfigFiles, EachFileReadsItsBytesAsTheTableSays) {
  for (const ConfigFileRule& rule : rules()) {
    const TempFolder folder;
    folder.write(rule.file, rule.windows1252Text);
    EXPECT_EQ(rule.read(folder.path()).usedTheLine, rule.windows1252)
        << rule.file << (rule.windows1252 ? " should be read as Windows-1252 when it is not UTF-8"
                                          : " should count as empty when it is not UTF-8");
  }
}

TEST(ManualConfigFiles, EachFileTreatsALineItCannotUseAsTheTableSays) {
  for (const ConfigFileRule& rule : rules()) {
    const TempFolder folder;
    folder.write(rule.file, rule.usableLine + "\n" + rule.badLine + "\n");
    const Reading reading = rule.read(folder.path());
    EXPECT_TRUE(reading.usedTheLine) << rule.file << ": the usable line beside the bad one was not taken";
    const std::string note = rule.file + " line not understood, ignored: " + rule.badLine;
    const bool notedIt = std::find(reading.notes.begin(), reading.notes.end(), note) != reading.notes.end();
    EXPECT_EQ(notedIt, rule.notesBadLines) << rule.file << ": \"" << rule.badLine << "\"";
  }
}

TEST(ManualConfigFiles, EachFilesEntrySaysWhenItIsReadHowAndWhatABadLineGets) {
  for (const ConfigFileRule& rule : rules()) {
    const std::string entry = entryOf(rule.file);
    ASSERT_FALSE(entry.empty()) << rule.file << " has no entry in the manual's files chapter";
    const char* encoding = rule.windows1252 ? bothEncodings : utf8Only;
    const char* badLine = rule.notesBadLines ? noted : silent;
    for (const std::string& said : {rule.whenRead, std::string(encoding)}) {
      EXPECT_NE(entry.find(said), std::string::npos) << rule.file << "'s entry should say \"" << said << "\"";
    }
    // poll-tiers.txt takes every line but a comment as a key, so it has no line it cannot read.
    if (rule.file != "poll-tiers.txt") {
      EXPECT_NE(entry.find(badLine), std::string::npos) << rule.file << "'s entry should say \"" << badLine << "\"";
    }
  }
}

// The model writes these files with their built-in text when it reads them and finds them missing,
// so what a fresh data folder holds after the start, and after the first CONNECT, shows when the
// model reads each.
class ManualConfigFilesInTheModel : public AppModelFixture, public testing::Test {};

TEST_F(ManualConfigFilesInTheModel, AMissingFileIsWrittenAtStartOrAtCONNECTAsItsEntrySays) {
  const std::set<std::string> writtenWhenMissing = {"danger.txt", "gears.txt", "aux-gauge.txt", "poll-tiers.txt"};
  writeData("settings.txt", "simulate=yes\n");
  start();
  for (const ConfigFileRule& rule : rules()) {
    if (!writtenWhenMissing.contains(rule.file)) continue;
    EXPECT_EQ(hasData(rule.file), rule.whenRead.starts_with("Read at start")) << rule.file << " after the start";
  }
  ASSERT_TRUE(connect());
  for (const ConfigFileRule& rule : rules()) {
    if (!writtenWhenMissing.contains(rule.file)) continue;
    EXPECT_EQ(hasData(rule.file), rule.whenRead.find("at every CONNECT") != std::string::npos)
        << rule.file << " after the first CONNECT";
  }
}

TEST(ManualConfigFiles, NoEntryGivesAReadingRuleForAFileOutsideTheTable) {
  const std::string files = chapter(manualSource(), "files");
  static const std::regex entry(R"(<dt><code>([^<]*)</code></dt>\s*<dd>([\s\S]*?)</dd>)");
  std::set<std::string> inTable;
  for (const ConfigFileRule& rule : rules()) inTable.insert(rule.file);
  int withRule = 0;
  for (auto it = std::sregex_iterator(files.begin(), files.end(), entry); it != std::sregex_iterator(); ++it) {
    const std::string text = visibleText((*it)[2].str());
    if (text.find("Read at") == std::string::npos && text.find(bothEncodings) == std::string::npos) continue;
    ++withRule;
    EXPECT_TRUE(inTable.contains((*it)[1].str())) << (*it)[1].str() << " has a reading rule the test does not hold";
  }
  EXPECT_EQ(withRule, static_cast<int>(inTable.size()));
}

}  // namespace
}  // namespace vantrel::test
