/*
 * Checks how a logged pull becomes a CSV in the Accessport's layout, and what is said about the
 * result. An export looks near the pull for the newest Accessport datalog, takes the column list
 * and AP Info from it, drops rows with a bad ECU reply and writes a Windows-1252 copy, by default
 * into the for-tuner folder. It returns a Made, which describe and reportLines turn into
 * sentences. csvData gives the text alone and writes nothing. File times matter throughout, since
 * they choose the datalog and appear in the report.
 */
#include "replay/AccessportExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileBytes.h"
#include "replay/ReplaySource.h"
#include "settings/ParamSet.h"
#include "support/ErrorText.h"
#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

// The last group names the map: tests below expect "Stage2", without the extension. Where this
// stands in a CSV title line, the tests put it in quotes.
const std::string stage2Info = "AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI][Reflash: Stage2.ptm]";

class DatalogBesideAPull : public ::testing::Test {
 protected:
  // The age is set through the file's modification time, which is what decides the newest log, so
  // files may be written in whatever order suits the test.
  std::filesystem::path write(const std::string& name, const std::string& text, int hoursOld = 0) {
    return folder_.write(name, text, std::chrono::system_clock::now() - std::chrono::hours(hoursOld));
  }

  test::TempFolder folder_;
};

TEST_F(DatalogBesideAPull, TheNewestLogWithAnInfoTitleWins) {
  write("pull-20240612-184501.csv", "Time (sec),RPM (rpm)\n0,800\n");
  write("datalog1.csv", "Time (sec),RPM (RPM),\"AP Info:[old][Reflash: Stock.ptm]\"\n0,800,0\n", 48);
  // Lies in a subfolder and ends its lines with CR LF: the search must go below the given folder,
  // and the carriage return must not stick to the last title.
  const auto newest = write("accessport/datalog2.csv", "Time (sec),RPM (RPM),\"" + stage2Info + "\"\r\n0,800,0\r\n", 1);
  write("datalog3.csv", "Time (sec),RPM (RPM)\n0,800\n");  // newer, but no AP Info

  const auto datalog = AccessportExport::readDatalog(folder_.path());
  ASSERT_TRUE(datalog);
  EXPECT_EQ(datalog->url, newest);
  // The head keeps the quotes as they stand in the file, so its fields are raw text and not
  // unquoted CSV values.
  EXPECT_EQ(datalog->head, (std::vector<std::string>{"Time (sec)", "RPM (RPM)", "\"" + stage2Info + "\""}));
  EXPECT_EQ(datalog->apInfo(), "\"" + stage2Info + "\"");
}

// Finding nothing is an ordinary outcome: an empty folder, a folder without a matching title and a
// folder that does not exist all give an empty optional, and none of them throws.
TEST_F(DatalogBesideAPull, NoneWithoutAnInfoTitle) {
  EXPECT_EQ(AccessportExport::readDatalog(folder_.path()), std::nullopt);
  write("pull-20240612-184501.csv", "Time (sec),RPM (rpm)\n");
  // One letter short of the mark, so a loose match on the beginning would wrongly accept it.
  write("datalog1.csv", "Time (sec),RPM (RPM),AP Inf:[x]\n");
  write("notes.txt", "Time (sec),AP Info:[x]\n");  // not a log
  EXPECT_EQ(AccessportExport::readDatalog(folder_.path()), std::nullopt);
  EXPECT_EQ(AccessportExport::readDatalog(folder_ / "missing"), std::nullopt);
}

TEST_F(DatalogBesideAPull, AnInfoTitleBeyondTheFirstBytesIsNotSeen) {
  // Only the head of each file is read: a first line longer than that is cut before the title.
  write("datalog1.csv", "Time (sec)," + std::string(16384, 'x') + ",AP Info:[x]\n");
  EXPECT_EQ(AccessportExport::readDatalog(folder_.path()), std::nullopt);
}

// The result carries exactly one pair of quotes whatever the field had, so it can go into a title
// line as it is. When several fields match, the first one wins, and a bare mark with nothing after
// it still counts.
TEST(DatalogInfoTitle, IsTheFirstInfoFieldTrimmedAndQuotedOnce) {
  const struct {
    std::vector<std::string> head;
    std::optional<std::string> apInfo;
  } cases[] = {
      {{"Time (sec)", "AP Info:[a]"}, "\"AP Info:[a]\""},
      {{"Time (sec)", "\"AP Info:[a]\""}, "\"AP Info:[a]\""},
      {{" \" \tAP Info:[a] \"\" "}, "\"AP Info:[a]\""},  // blanks and quotes in any mix
      {{"\"AP Info:[a]", "AP Info:[b]"}, "\"AP Info:[a]\""},
      {{"ap info:[a]", "AP Info:"}, "\"AP Info:\""},  // exact case
      {{"Time (sec)", "RPM (RPM)"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    const AccessportExport::Datalog datalog{"datalog.csv", c.head};
    // front() on an empty vector is undefined, hence the test for the case without titles.
    EXPECT_EQ(datalog.apInfo(), c.apInfo) << (c.head.empty() ? "" : c.head.front());
  }
}

/// A pull as the engine writes it: the first row and the fourth the ECU did not answer; the knock
/// channel first answers on the third row; the wideband is invalid on the third row and silent on
/// the last.
const std::string answeredPull =
    "Time (sec),RPM (rpm),Manifold Rel Pressure (psi),Feedback Knock (deg),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n"
    "10.000,3000,5.5,0,12.5,1,0\n"
    "10.040,3100,6.25,,12.4,1,1\n"
    "10.080,3200,7.126,-1.4,12.3,0,\n"
    "10.120,3300,,-0.7,12.2,1,0.4\n"
    "10.160,3400,8,,,1,1\n";

class Export : public ::testing::Test {
 protected:
  // With no file given the copy goes to the for-tuner folder beside the pull; with no AP Info
  // given the one of a datalog found there is used, if there is one.
  AccessportExport::Made exportPull(const std::filesystem::path& pull,
                                    const std::optional<std::filesystem::path>& file = std::nullopt,
                                    const std::optional<std::string>& apInfo = std::nullopt) const {
    return AccessportExport::export_(pull, std::nullopt, file, ParamSet::all(true, {}), apInfo);
  }
  std::filesystem::path write(const std::string& name, const std::string& text,
                              std::chrono::system_clock::time_point modified = std::chrono::system_clock::now()) const {
    return folder_.write(name, text, modified);
  }

  // The description prints the datalog's time in local time, so without a fixed zone the expected
  // "09:30" would depend on the machine.
  test::ScopedTimeZone utc_{"UTC"};
  test::TempFolder folder_;
};

TEST_F(Export, APullBecomesTheAccessportLayoutInTheForTunerFolder) {
  const auto pull = write("pull-20240612-184501.csv", answeredPull);
  // A copy left by an earlier export is replaced without complaint.
  write("for-tuner/pull-20240612-184501-accessport.csv", "an older copy");

  const auto made = exportPull(pull);

  const auto copy = folder_ / "for-tuner" / "pull-20240612-184501-accessport.csv";
  EXPECT_EQ(made.file, copy);
  // Rows one and four go, their reply flags being 0 and 0.4; the blank flag of row three counts as
  // answered. Time restarts at the first kept row: 10.040 becomes 0.000 and 10.160 becomes 0.120.
  // Knock stays blank until its first answer and is then held, so the last row repeats -1.40 and
  // not the -0.7 of the dropped row. Wideband is not held: the invalid 12.3 and the silent last
  // row are both blank.
  EXPECT_EQ(folder_.read(copy),
            "Time (sec),Boost (psi),Feedback Knock (\xB0),RPM (RPM),Wideband AFR (AFR)\n"
            "0.000,6.25,,3100,12.40\n"
            "0.040,7.13,-1.40,3200,\n"
            "0.120,8.00,-1.40,3400,\n");
  EXPECT_EQ(made.pull, "pull-20240612-184501.csv");
  EXPECT_FALSE(made.rewritten);
  EXPECT_EQ(made.rows, 3u);
  EXPECT_EQ(made.leftOut, 2u);
  // The report has to name the substitute channel and its ceiling, since the column title in the
  // copy looks the same whichever channel filled it.
  const std::string boostSentence =
      "Boost (psi) is filled from Manifold Rel Pressure (psi) (a one-byte channel that stops at 18.43 psi): "
      "Boost (COBB mmHg) (psi) has no value in this pull";
  EXPECT_EQ(made.fallbacks, std::vector<std::string>{boostSentence});
  // The order is fixed: the path, where columns and info came from, the fallbacks, then the rows
  // left out.
  EXPECT_EQ(AccessportExport::reportLines(made),
            (std::vector<std::string>{
                "for the tuner -> " + copy.string(),
                "for the tuner:   no Accessport datalog beside the pull: every Accessport monitor the pull has is in "
                "the copy, and it carries no AP Info",
                "for the tuner:   " + boostSentence,
                "for the tuner:   2 row(s) the pull flags as a bad ECU reply (SSM2 reply OK = 0) were left out of the copy",
            }));
  // The export only reads the pull, which must be unchanged to the byte.
  EXPECT_EQ(folder_.read(pull), answeredPull);
}

TEST_F(Export, TheDatalogBesideThePullPicksTheColumnsAndGivesItsInfo) {
  const auto pull = write("pull-20240612-184501.csv", answeredPull);
  // 10 June 2024 at 09:30 UTC, written as 570 minutes past midnight.
  const auto logged = std::chrono::sys_days{std::chrono::June / 10 / 2024} + std::chrono::minutes(9 * 60 + 30);
  // Written by the Accessport in Windows-1252: the degree sign is one byte.
  write("accessport/datalog3.csv",
        "Time (sec),RPM (RPM),Feedback Knock (\xB0),AF Sens 1 Ratio (AFR),\"" + stage2Info + "\"\r\n0,800,0,14.7,0\r\n",
        logged);

  const auto made = exportPull(pull);

  // Boost goes because the datalog does not list it, and AF Sens 1 Ratio because the pull has no
  // such channel. Wideband stays although the datalog lacks it. The AP Info is a column title, so
  // each row needs a value under it, which is 0.
  EXPECT_EQ(folder_.read("for-tuner/pull-20240612-184501-accessport.csv"),
            "Time (sec),Feedback Knock (\xB0),RPM (RPM),Wideband AFR (AFR),\"" + stage2Info + "\"\n"
            "0.000,,3100,12.40,0\n"
            "0.040,-1.40,3200,,0\n"
            "0.120,-1.40,3400,,0\n");
  // A datalog found below the pull's folder is named relative to that folder.
  EXPECT_EQ(made.from, "accessport/datalog3.csv");
  EXPECT_EQ(made.fromWhen, logged);
  EXPECT_EQ(made.map, "Stage2");
  EXPECT_TRUE(made.fallbacks.empty());  // the boost column is not among the datalog's
  EXPECT_EQ(AccessportExport::describe(made).front(),
            "the column list and the AP Info are from the Accessport datalog accessport/datalog3.csv of "
            "2024-06-10 09:30; it names the map Stage2 - that is the datalog's word, not read from the car, so a "
            "flash made since then does not show");

  // An AP Info of the caller's replaces the datalog's title, not its map.
  const auto given = exportPull(pull, std::nullopt, "AP Info:[AP3-SUB-004][Reflash: Stage3.ptm]");
  // Only the title in the copy changes here; the map and the column list still come from the
  // datalog, and the description no longer credits the AP Info to it.
  EXPECT_TRUE(given.infoGiven);
  EXPECT_EQ(given.map, "Stage2");
  EXPECT_TRUE(folder_.read(*given.file).starts_with(
      "Time (sec),Feedback Knock (\xB0),RPM (RPM),Wideband AFR (AFR),\"AP Info:[AP3-SUB-004][Reflash: Stage3.ptm]\"\n"));
  EXPECT_EQ(AccessportExport::describe(given).front(),
            "the column list are from the Accessport datalog accessport/datalog3.csv of 2024-06-10 09:30");
}

TEST_F(Export, AnAccessportDatalogIsWrittenOutAgainWithItsOwnInfo) {
  // Here the input is itself a datalog. Its degree sign is two bytes of UTF-8 and must come out as
  // the single byte B0, its columns are put into the export's own order, and its times 0.5 and 0.6
  // become 0.000 and 0.100.
  const auto datalog = write("datalog1.csv",
                             "Time (sec),RPM (RPM),Boost (psi),Feedback Knock (\xC2\xB0),\"" + stage2Info + "\"\n"
                             "0.5,3000,10.5,0,0\n"
                             "0.6,3100,11.5,-1.4,0\n");
  const auto made = exportPull(datalog);
  EXPECT_EQ(folder_.read("for-tuner/datalog1-accessport.csv"),
            "Time (sec),Boost (psi),Feedback Knock (\xB0),RPM (RPM),\"" + stage2Info + "\"\n"
            "0.000,10.50,0.00,3000,0\n"
            "0.100,11.50,-1.40,3100,0\n");
  EXPECT_TRUE(made.rewritten);
  // No other datalog was consulted, so there is no source to name even though the copy has an AP
  // Info.
  EXPECT_EQ(made.from, std::nullopt);
  EXPECT_TRUE(made.fallbacks.empty());
  EXPECT_EQ(AccessportExport::describe(made),
            std::vector<std::string>{"an Accessport datalog written out again: its own columns and its own AP Info "
                                     "(it names the map Stage2)"});
}

// Each refusal must come before anything is created or overwritten. A reply flag of 0.49 still
// counts as bad, wideband alone is not enough to export, and a channel whose cells are all blank
// counts as absent. pull-info2 breaks two rules at once and reports the text, so the encoding is
// checked before the destination.
TEST_F(Export, RefusesWithoutLeavingAFileBehind) {
  const std::string goodPull = "Time (sec),RPM (rpm)\n0,3000\n";
  const std::string badInfo = "AP Info:[Reflash: Stage2 \xE2\x86\x92 E30.ptm]";  // an arrow
  const struct {
    std::string name;
    std::string text;
    // Left empty, the default for-tuner destination applies.
    std::optional<std::string> file;  ///< the destination, relative to the folder
    std::optional<std::string> apInfo;
    std::string error;
  } cases[] = {
      {"pull-bad.csv", "Time (sec),RPM (rpm),SSM2 reply OK\n0,3000,0\n1,3000,0.49\n", {}, {},
       "every row of pull-bad.csv is flagged as a bad ECU reply"},
      {"pull-wb.csv", "Time (sec),Wideband AFR (AFR)\n0,12.5\n", {}, {},
       "none of the Accessport's channels are in pull-wb.csv"},
      {"pull-silent.csv", "Time (sec),RPM (rpm),Wideband AFR (AFR)\n0,,12.5\n1,,12.4\n", {}, {},
       "none of the Accessport's channels are in pull-silent.csv"},
      {"pull-info.csv", goodPull, {}, badInfo, "a value could not be written as Windows text"},
      {"pull-info2.csv", goodPull, "pull-info2.csv", badInfo, "a value could not be written as Windows text"},
      {"pull-self.csv", goodPull, "pull-self.csv", {}, "the export would overwrite the pull itself"},
      {"pull-dots.csv", goodPull, "for-tuner/../pull-dots.csv", {}, "the export would overwrite the pull itself"},
      {"pull-link.csv", goodPull, "link.csv", {}, "the export would overwrite the pull itself"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case, so a for-tuner folder left by one cannot fail the check of the
    // next.
    const test::TempFolder folder;
    const auto pull = folder.write(c.name, c.text);
    // Made for every case but used only by pull-link.csv. It shows that the destination is
    // compared by the file it leads to: neither a symlink nor a path through ".." may hide that it
    // is the pull.
    std::filesystem::create_symlink(pull, folder / "link.csv");
    std::optional<std::filesystem::path> file;
    if (c.file) file = folder / *c.file;
    const std::string error = test::errorText<AccessportExport::Failure>([&] {
      AccessportExport::export_(pull, std::nullopt, file, ParamSet::all(true, {}), c.apInfo);
    });
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(folder.read(pull), c.text) << c.name;
    // Even the folder must not appear, so it may be created only once the contents are known to be
    // good.
    EXPECT_FALSE(std::filesystem::exists(folder / "for-tuner")) << c.name;
  }
}

TEST_F(Export, PassesTheReadersAndTheFileSystemsErrorsOn) {
  // The reader's own error type comes through unchanged and is not wrapped in a Failure.
  const auto empty = write("pull-empty.csv", "");
  EXPECT_EQ(test::errorText<ReplayError>([&] { exportPull(empty); }), "the file is empty");

  const auto pull = write("pull-20240612-184501.csv", answeredPull);
  // An ordinary file where a parent folder is needed, which makes creating "copies" below it fail
  // for root as well.
  write("plain", "");
  EXPECT_EQ(test::errorText([&] {
              AccessportExport::exportFile(pull, folder_ / "plain" / "copies", ParamSet::all(true, {}));
            }),
            "cannot create folder " + (folder_ / "plain" / "copies").string() + ": Not a directory");
  // exportFile is given a folder, creates it if needed and returns the path of the copy, whereas
  // export_ is given the file itself.
  EXPECT_EQ(AccessportExport::exportFile(pull, folder_ / "copies", ParamSet::all(true, {})),
            folder_ / "copies" / "pull-20240612-184501-accessport.csv");
}

TEST_F(Export, TheBytesAloneNeedNoFileAndLookForNoDatalog) {
  const auto pull = write("pull-20240612-184501.csv", answeredPull);
  write("datalog1.csv", "Time (sec),RPM (RPM),\"" + stage2Info + "\"\n");
  const std::vector<std::string> head{"Time (sec)", "RPM (RPM)"};
  // The head handed in picks the columns: boost and knock are gone, while wideband is kept without
  // being listed. The AP Info of the datalog lying in the same folder must not show up in the
  // text.
  EXPECT_EQ(AccessportExport::csvData(pull, ParamSet::all(true, {}), std::nullopt, head),
            "Time (sec),RPM (RPM),Wideband AFR (AFR)\n0.000,3100,12.40\n0.040,3200,\n0.120,3400,\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "for-tuner"));
  // A caller who wants the title as well asks for it separately, and this call does search the
  // folder.
  EXPECT_EQ(AccessportExport::apInfoBeside(folder_.path()), "\"" + stage2Info + "\"");
}

// The results are filled in by hand, so each sentence can be checked without files, including
// those for missing parts.
TEST(ExportDescription, SaysWhereEachPartCameFrom) {
  const test::ScopedTimeZone utc("UTC");
  AccessportExport::Made rewritten;
  rewritten.rewritten = true;
  AccessportExport::Made beside;
  // A path outside the pull's folder is printed whole. No time and no map are set, which gives "of
  // ?" and "no map named in it".
  beside.from = "/elsewhere/datalog3.csv";
  AccessportExport::Made none;
  // A title given by the caller removes the closing words that the copy carries no AP Info, since
  // they would be untrue.
  none.infoGiven = true;
  none.leftOut = 1;
  EXPECT_EQ(AccessportExport::describe(rewritten).front(),
            "an Accessport datalog written out again: its own columns and its own AP Info (no map named in it)");
  EXPECT_EQ(AccessportExport::describe(beside).front(),
            "the column list and the AP Info are from the Accessport datalog /elsewhere/datalog3.csv of ?; no map "
            "named in it - that is the datalog's word, not read from the car, so a flash made since then does not show");
  EXPECT_EQ(AccessportExport::reportLines(none),
            (std::vector<std::string>{
                "for the tuner -> ?",
                "for the tuner:   no Accessport datalog beside the pull: every Accessport monitor the pull has is in "
                "the copy",
                "for the tuner:   1 row(s) the pull flags as a bad ECU reply (SSM2 reply OK = 0) were left out of the copy",
            }));
}

}  // namespace
}  // namespace vantrel
