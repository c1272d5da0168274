/*
 * Drives the CSV recorder against real temporary folders and compares what lands on disk with
 * literal text. The fixture fixes the time zone and start time, so file names are predictable, and
 * keeps the current writer in an optional. A writer makes its folder and picks a file name when
 * built, but makes the file at its first row. Several tests therefore change the folder between
 * those two moments. Later tests make syncs, writes or the whole process fail and check which rows
 * survive.
 */
#include "engine/PullWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "platform/LogText.h"
#include "support/TextLines.h"
#include "support/ErrorText.h"
#include "support/Eventually.h"
#include "support/KilledChild.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedTimeZone.h"
#include "support/SlowSync.h"
#include "support/TempFolder.h"
#include "support/UnsyncableDescriptor.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Neither value is a usable reading: in FieldTexts both must come out as an empty field, not as
// the text nan or inf.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// 2024-05-01 12:34:56 UTC.
const system_clock::time_point mayFirst = sys_days(year(2024) / 5 / 1) + hours(12) + minutes(34) + seconds(56);

// The three trailing numbers are the same for all channels here; the tests vary the key, which
// finds a value, and the name and units, which make up the column title.
Channel channel(std::string key, std::string name, std::string units) {
  return Channel(std::move(key), std::move(name), std::move(units), 1, 0, 100);
}

// The member order matters: destruction runs in reverse, so the writer goes first, while its
// folder still exists, and the time zone is restored last.
class PullFile : public ::testing::Test {
 protected:
  // Calling this again destroys the previous writer before building the next, so a reference from
  // an earlier call no longer stands for the old writer. If the constructor throws, the optional
  // is left empty.
  PullWriter& writer(const std::vector<std::string>& keys, const std::vector<Channel>& channels = {},
                     bool simulated = false, double start = 0) {
    writer_.emplace(keys, channels, folder_.path(), mayFirst, simulated, start);
    return *writer_;
  }
  // The default name is the plain one for mayFirst, which holds only because the fixture sets the
  // zone to UTC.
  std::string file(const char* name = "pull-20240501-123456.csv") const { return folder_.read(name); }

  test::ScopedTimeZone utc_{"UTC"};
  test::TempFolder folder_;
  std::optional<PullWriter> writer_;
};

TEST_F(PullFile, TheWorkedExample) {
  PullWriter& pull = writer({"afr", "gps_speed"});
  EXPECT_EQ(pull.url(), folder_ / "pull-20240501-123456.csv");
  // The columns do not follow the order of the keys: GPS Speed sorts before Wideband AFR. Time
  // comes first, AFR valid directly follows the AFR column and the reply flag closes the line.
  EXPECT_EQ(pull.headerLine(), "Time (sec),GPS Speed (mph),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n");
  pull.append({{"afr", 12.34}, {"gps_speed", 45.67}}, true, 12.345);
  // A row without values is still a row: both readings stay blank and AFR valid is 0, while the
  // reply flag keeps the 1 it was given.
  pull.append({}, true, 12.385);
  EXPECT_EQ(pull.rowCount(), 2);
  EXPECT_EQ(file(),
            "Time (sec),GPS Speed (mph),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n"
            "12.345,45.67,12.34,1,1\n"
            "12.385,,,0,1\n");
}

TEST_F(PullFile, ColumnsSortByTheTitlesBytes) {
  const std::vector<Channel> channels = {
      channel("oil", "\xC3\x96l", "C"),  // "Öl": its first byte is above every ASCII byte
      channel("boost", "boost", "psi"),
      channel("rpm", "Engine Speed", "rpm"),
      channel("same2", "Same", ""),
      channel("same1", "Same", ""),
      channel("prefix", "Same", "x"),
  };
  const std::vector<std::string> keys = {"oil", "boost", "same2", "rpm", "afr", "gps_sats", "same1", "prefix"};
  // Capitals sort before small letters, so boost follows Wideband AFR. The units count too: "Same
  // ()" precedes "Same (x)" because a closing bracket is a lower byte than x. The two equal titles
  // are ordered by key, same1 before same2, though the keys were given the other way round.
  EXPECT_EQ(PullWriter::columns(keys, channels),
            (std::vector<std::string>{"rpm", "gps_sats", "same1", "same2", "prefix", "afr", "boost", "oil"}));
  // AFR valid takes no part in the sorting; it stays attached to the AFR column, which is why it
  // stands before boost here.
  EXPECT_EQ(PullWriter::header(keys, channels),
            (std::vector<std::string>{"Time (sec)", "Engine Speed (rpm)", "GPS Satellites", "Same ()", "Same ()",
                                      "Same (x)", "Wideband AFR (AFR)", "AFR valid", "boost (psi)",
                                      "\xC3\x96l (C)", "SSM2 reply OK"}));
}

TEST_F(PullFile, EachTitledKeyOnce) {
  const std::vector<Channel> channels = {channel("rpm", "Old name", "rpm"), channel("rpm", "Engine Speed", "rpm")};
  // The repeated rpm gives one column. The key nobody belongs to no channel and has no built-in
  // title, so it is dropped without an error.
  EXPECT_EQ(PullWriter::columns({"rpm", "nobody", "lambda", "rpm", "gps_itow"}, channels),
            (std::vector<std::string>{"rpm", "gps_itow", "lambda"}));
  // A channel's title is its name with the units in brackets. The lambda and GPS keys need no
  // channel, as the empty maps below show.
  EXPECT_EQ(PullWriter::title("rpm", {{"rpm", channels[1]}}), "Engine Speed (rpm)");
  EXPECT_EQ(PullWriter::title("lambda", {}), "Wideband Lambda (lambda)");
  EXPECT_EQ(PullWriter::title("gps_lat", {}), "GPS Latitude (deg)");
  EXPECT_EQ(PullWriter::title("nobody", {}), std::nullopt);
}

TEST_F(PullFile, TitlesAreQuotedWhenTheyMustBe) {
  const std::vector<Channel> channels = {
      channel("a", "Boost, gauge", "psi"),
      channel("b", "Say \"hi\"", ""),
      channel("c", "Two\nlines", "\r"),
      channel("d", "plain", ""),
  };
  // A comma forces quotes around the title, and a quote inside is doubled as well. The line feed
  // and the carriage return each become a space, so those titles need no quotes and the header
  // stays on one line.
  EXPECT_EQ(writer({"a", "b", "c", "d"}, channels).headerLine(),
            "Time (sec),\"Boost, gauge (psi)\",\"Say \"\"hi\"\" ()\",Two lines ( ),plain (),SSM2 reply OK\n");
}

TEST_F(PullFile, FieldTexts) {
  const std::vector<Channel> channels = {channel("boost", "Boost", "psi")};
  // The start time is 10, so rows appended at 12.5 must show 2.500: the time column counts from
  // the start.
  PullWriter& pull =
      writer({"boost", "afr", "lambda", "gps_lat", "gps_sats", "gps_alt", "gps_acc"}, channels, false, 10);
  EXPECT_EQ(pull.headerLine(),
            "Time (sec),Boost (psi),GPS Elevation (ft),GPS Latitude (deg),GPS Satellites,GPS Speed Accuracy (mph),"
            "Wideband AFR (AFR),AFR valid,Wideband Lambda (lambda),SSM2 reply OK\n");
  // Decimals depend on the column: 14.23456 psi becomes 14.235, latitude keeps seven places and
  // satellites none. 120.25 is exact in binary, so its tie goes to the even digit and gives 120.2.
  // In the second row lambda is written although AFR is not a number; in the third, with no AFR
  // and a failed reply, the 0.8 stays blank.
  const struct {
    ChannelValues values;
    bool replyOK;
    const char* row;
  } cases[] = {
      {{{"boost", 14.23456}, {"afr", 11.5}, {"lambda", 0.78231}, {"gps_lat", 51.5}, {"gps_sats", 7},
        {"gps_alt", 120.25}, {"gps_acc", 0.5}},
       true, "2.500,14.235,120.2,51.5000000,7,0.50,11.50,1,0.782,1"},
      {{{"afr", nan}, {"lambda", 0.8}}, true, "2.500,,,,,,,0,0.800,1"},
      {{{"lambda", 0.8}}, false, "2.500,,,,,,,0,,0"},
      {{{"boost", inf}, {"afr", -inf}, {"gps_lat", nan}, {"gps_sats", inf}}, true, "2.500,,,,,,,0,,1"},
  };
  for (const auto& c : cases) pull.append(c.values, c.replyOK, 12.5);
  const auto rows = test::lines(file());
  // One line more than the cases, for the header. Stopping here on a mismatch keeps the loop below
  // from reading past the end of rows.
  ASSERT_EQ(rows.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(rows[i + 1], cases[i].row) << i;
}

TEST_F(PullFile, EveryChannelLambdaAndTheGPS) {
  // This constructor takes the folder first and no keys: it adds the GPS keys and lambda to the
  // channels itself, but not afr. The keys come back in title order, so gps_acc follows gps_speed:
  // "GPS Speed (" sorts before "GPS Speed A".
  writer_.emplace(folder_.path(), std::vector<Channel>{channel("rpm", "Engine Speed", "rpm")}, mayFirst, false, 0);
  EXPECT_EQ(writer_->keys(),
            (std::vector<std::string>{"rpm", "gps_alt", "gps_fix", "gps_head", "gps_lat", "gps_lon", "gps_sats",
                                      "gps_speed", "gps_acc", "gps_itow", "lambda"}));
}

TEST_F(PullFile, LineFeedsOnlyAndNoByteOrderMark) {
  PullWriter& pull = writer({"afr"});
  pull.append({{"afr", 14.7}}, true, 1);
  pull.close();
  EXPECT_TRUE(pull.madeFile());  // and it stays made once closed
  EXPECT_TRUE(pull.isStarted());
  const std::string text = file();
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // Comparing the whole text from its first byte also rules out a byte order mark, which would
  // stand before Time.
  EXPECT_EQ(text, "Time (sec),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n1.000,14.70,1,1\n");
}

TEST_F(PullFile, NoRowsNoFile) {
  PullWriter& pull = writer({"afr"});
  EXPECT_FALSE(pull.isStarted());
  // Closing a writer that got no row must not create the file just to hold a header, so the folder
  // stays empty.
  pull.close();
  EXPECT_EQ(pull.rowCount(), 0);
  EXPECT_FALSE(pull.isStarted());
  EXPECT_FALSE(pull.madeFile());
  EXPECT_FALSE(fs::exists(pull.url()));
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(PullFile, NamesOfSimulatedSessions) {
  EXPECT_EQ(PullWriter::fileName(mayFirst, true), "sim-20240501-123456.csv");
  EXPECT_EQ(PullWriter::fileName(mayFirst, false), "pull-20240501-123456.csv");
  // The name uses local time. EST5 is five hours behind UTC, so 12:34:56 becomes 07:34:56.
  test::ScopedTimeZone eastern("EST5");
  EXPECT_EQ(PullWriter::fileName(mayFirst, false), "pull-20240501-073456.csv");
}

TEST_F(PullFile, TwoRecordingsInOneSecond) {
  // The row is what takes the name: without it no file would exist, and the second writer would
  // get the plain name too.
  writer({"afr"}).append({}, true, 0);
  writer_.reset();
  PullWriter& second = writer({"afr"});
  EXPECT_EQ(second.url(), folder_ / "pull-20240501-123456-2.csv");
  second.append({}, true, 0);
  EXPECT_EQ(test::lines(file("pull-20240501-123456-2.csv")).size(), 2u);
}

TEST_F(PullFile, TheLastFreeNameAndThenNone) {
  folder_.write("pull-20240501-123456.csv", "kept");
  // With the plain name and 2 to 98 taken, 99 is the one candidate left.
  for (int n = 2; n <= 98; ++n) folder_.write("pull-20240501-123456-" + std::to_string(n) + ".csv", "kept");
  EXPECT_EQ(writer({"afr"}).url(), folder_ / "pull-20240501-123456-99.csv");

  // The writer above only picked this name and made no file, so the test has to fill it before the
  // next constructor can run out of names and throw.
  folder_.write("pull-20240501-123456-99.csv", "kept");
  EXPECT_EQ(test::errorText([&] { writer({"afr"}); }),
            "pull-20240501-123456.csv and its numbered names up to pull-20240501-123456-99.csv are all taken in " +
                folder_.path().string());
  EXPECT_EQ(file("pull-20240501-123456-99.csv"), "kept");
}

TEST_F(PullFile, AFileThatAppearsLaterIsNeverOverwritten) {
  PullWriter& pull = writer({"afr"});
  // This lands between the picking of the name and the first row. The writer must notice it when
  // creating the file and move on to "-2", with its own header there, instead of truncating or
  // extending the other recording.
  folder_.write("pull-20240501-123456.csv", "another recording\n");
  pull.append({}, true, 0);
  EXPECT_FALSE(pull.writeError());
  EXPECT_EQ(pull.url(), folder_ / "pull-20240501-123456-2.csv");
  EXPECT_EQ(file("pull-20240501-123456-2.csv"), "Time (sec),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n0.000,,0,1\n");
  EXPECT_EQ(file(), "another recording\n");
}

TEST_F(PullFile, TwoWritersWithTheSameStartTimeGetTwoFiles) {
  // Both pick the plain name before either has made its file.
  PullWriter first({"afr"}, {}, folder_.path(), mayFirst, false, 0);
  PullWriter second({"afr"}, {}, folder_.path(), mayFirst, false, 0);
  // Equal for now: url() is only the intended name until the first row, and it changes for the
  // writer that finds the name taken.
  EXPECT_EQ(first.url(), second.url());
  first.append({{"afr", 14.7}}, true, 1);
  second.append({{"afr", 12.5}}, true, 2);
  first.close();
  second.close();
  EXPECT_FALSE(first.writeError());
  EXPECT_FALSE(second.writeError());
  EXPECT_EQ(first.url(), folder_ / "pull-20240501-123456.csv");
  EXPECT_EQ(second.url(), folder_ / "pull-20240501-123456-2.csv");
  const std::string header = "Time (sec),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n";
  EXPECT_EQ(file("pull-20240501-123456.csv"), header + "1.000,14.70,1,1\n");
  EXPECT_EQ(file("pull-20240501-123456-2.csv"), header + "2.000,12.50,1,1\n");
}

TEST_F(PullFile, ANameTakenMeanwhileMovesOnOnlyToFreeNames) {
  PullWriter& pull = writer({"afr"});  // the plain name, free now
  // Meanwhile the plain name, "-2" and "-4" are taken: "-3" is the first free one.
  for (const char* name : {"pull-20240501-123456.csv", "pull-20240501-123456-2.csv", "pull-20240501-123456-4.csv"}) {
    folder_.write(name, "kept");
  }
  pull.append({}, true, 0);
  EXPECT_EQ(pull.url(), folder_ / "pull-20240501-123456-3.csv");
  EXPECT_TRUE(pull.madeFile());

  // When every name up to "-99" is taken by the time of the first row, nothing is written: the
  // error names the writer's own name.
  PullWriter& late = writer({"afr"});
  // This writer replaced the one above, whose "-3" file remains. With "-2" to "-4" and the plain
  // name taken, "-5" is the first free name at construction.
  EXPECT_EQ(late.url(), folder_ / "pull-20240501-123456-5.csv");
  for (int n = 5; n <= 99; ++n) folder_.write("pull-20240501-123456-" + std::to_string(n) + ".csv", "kept");
  late.append({}, true, 0);
  ASSERT_TRUE(late.writeError());
  EXPECT_EQ(std::string(late.writeError()->what()),
            "cannot create " + (folder_ / "pull-20240501-123456-5.csv").string() + ": File exists");
  // Being started and having made a file are separate: the first row was attempted, which counts
  // as a start, but no file came of it and no row is counted.
  EXPECT_TRUE(late.isStarted());
  EXPECT_FALSE(late.madeFile());
  EXPECT_EQ(late.rowCount(), 0);
  EXPECT_EQ(file("pull-20240501-123456-99.csv"), "kept");
}

TEST_F(PullFile, ReachesTheDiskWithItsFirstRowThenEveryTwoSecondsAndAtItsEnd) {
  // From the moment the descriptor is swapped a sync fails, so the rows show which are synced.
  enum class Failing { aRowTwoSecondsOn, theClose };
  for (const Failing failing : {Failing::aRowTwoSecondsOn, Failing::theClose}) {
    SCOPED_TRACE(failing == Failing::aRowTwoSecondsOn ? "a row 2 s on" : "the close");
    const test::TempFolder folder;
    test::ManualClock clock;
    const test::SlowSync syncs(0);
    PullWriter pull({"afr"}, {}, folder.path(), mayFirst, false, 0, clock.clock());
    pull.append({}, true, 1);  // the first row: the file and its folder are synced
    // These syncs run on another thread, so both must have finished before the descriptor is
    // swapped below; otherwise one of them could hit the failing descriptor.
    ASSERT_TRUE(test::eventually([&] { return syncs.finished() == 2; }));
    ASSERT_FALSE(pull.writeError());
    {
      test::UnsyncableDescriptor failingDisk(pull.url());
      // One step short of the limit: 1.999 s asks for no sync, and the further 0.001 s below
      // reaches exactly 2 s, which does.
      clock.advance(1.999);
      pull.append({}, true, 2);  // under 2 s since the last sync
      EXPECT_FALSE(pull.writeError());
      if (failing == Failing::aRowTwoSecondsOn) {
        clock.advance(0.001);
        pull.append({}, true, 3);  // 2 s since it: a sync is asked for, and fails
        EXPECT_FALSE(pull.writeError());  // the row did not wait for it
        ASSERT_TRUE(test::eventually([&] { return syncs.finished() == 3; }));
        pull.append({}, true, 4);  // the failure is found, and nothing more is written
        ASSERT_TRUE(pull.writeError());
        // Rows 1, 2 and 3 count, as they were written before the failure was noticed. Row 4 is the
        // call that finds it and is not counted.
        EXPECT_EQ(pull.rowCount(), 3);
      }
      // The close has to happen inside this block, while the descriptor is still the failing one,
      // or its sync would not fail.
      pull.close();
    }
    ASSERT_TRUE(pull.writeError());
    EXPECT_EQ(std::string(pull.writeError()->what()), "Invalid argument");
    EXPECT_TRUE(pull.madeFile());
    // The rows' syncs ran off the writing thread; only the close waited for one. A row under 2 s
    // after a sync asked for none.
    const std::vector<std::string> rows(2 + (failing == Failing::aRowTwoSecondsOn ? 1 : 0), "pull sync");
    std::vector<std::string> expected = rows;
    if (failing == Failing::theClose) expected.push_back(test::currentThreadName());
    // With the failing row the list is three background syncs and nothing from the close, since
    // writing had already stopped. Otherwise it is the first two, then one on the thread that
    // called close.
    EXPECT_EQ(syncs.threads(), expected);
  }
}

TEST_F(PullFile, AFolderThatCannotBeMade) {
  folder_.write("pulls", "a file, not a folder");
  // A plain file stands where a parent folder is needed. The constructor reports this itself,
  // before there is any row to lose.
  EXPECT_EQ(test::errorText([&] { PullWriter({"afr"}, {}, folder_ / "pulls" / "more", mayFirst, false, 0); }),
            "the folder " + (folder_ / "pulls" / "more").string() + " could not be made: Not a directory");
}

// Pulls kept on a stick through a linked folder, and the stick unplugged: the link is named with
// where it leads, and nothing is made, neither in the link's place nor where it leads.
TEST_F(PullFile, AFolderThatIsALinkToNothingIsNamedWithWhereItLeads) {
  const test::TempFolder stick;
  const fs::path gone = stick / "unplugged" / "pulls";
  fs::create_directory_symlink(gone, folder_ / "pulls");
  // A relative target counts from the folder that holds the link, so this leads to a place beside
  // the test folder. The expected message gives that path resolved, without the two dots.
  fs::create_directory_symlink("../unplugged/pulls", folder_ / "relative");
  fs::create_directory(folder_ / "real");
  fs::create_directory_symlink(folder_ / "real", folder_ / "fine");
  const struct {
    fs::path folder;
    std::string told;
  } cases[] = {
      {folder_ / "pulls", "pulls leads to " + gone.string() + ", which is not there"},
      {folder_ / "pulls" / "deeper", "pulls leads to " + gone.string() + ", which is not there"},
      {folder_ / "relative", "relative leads to " + (folder_.path().parent_path() / "unplugged/pulls").string() +
                                 ", which is not there"},
  };
  for (const auto& c : cases) {
    // For pulls/deeper the message still names pulls, the link that is broken, and not the folder
    // below it that was asked for.
    EXPECT_EQ(test::errorText([&] { PullWriter({"afr"}, {}, c.folder, mayFirst, false, 0); }), c.told) << c.folder;
  }
  EXPECT_FALSE(fs::exists(stick / "unplugged"));
  EXPECT_FALSE(fs::exists(folder_.path().parent_path() / "unplugged"));
  EXPECT_EQ(test::namesIn(folder_.path()), (std::vector<std::string>{"fine", "pulls", "real", "relative"}));
  // A link that leads somewhere is followed, and a missing folder behind it made.
  PullWriter pull({"afr"}, {}, folder_ / "fine" / "new", mayFirst, false, 0);
  // No row was appended: the folder is made at construction, through the link, so it appears under
  // real.
  EXPECT_TRUE(fs::is_directory(folder_ / "real" / "new"));
}

TEST_F(PullFile, TheFolderIsMadeWithItsParents) {
  PullWriter pull({"afr"}, {}, folder_ / "a" / "b", mayFirst, false, 0);
  EXPECT_TRUE(fs::is_directory(folder_ / "a" / "b"));
}

TEST(PullFolders, TheDataFolderInTheDocuments) {
  // Redirects the home folder for this test, so it must exist before pullsFolder is asked.
  test::ScopedHome home;
  EXPECT_EQ(PullWriter::dataFolderName(), "Vantrel Log");
  EXPECT_EQ(PullWriter::pullsFolder(), home.path() / "Documents" / "Vantrel Log" / "pulls");
}

TEST_F(PullFile, AWriteErrorStopsTheWriting) {
  PullWriter& pull = writer({"afr"});
  const std::string header = "Time (sec),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n";
  const std::string row = "1.000,14.70,1,1\n";
  {
    // The header is 54 bytes and a row 16, so the limit is 54 + 32 + 5 = 91: two rows fit and the
    // third breaks off after five bytes. The fourth call finds the error already set.
    test::ScopedFileSizeLimit limit(header.size() + 2 * row.size() + 5);
    for (int i = 0; i < 4; ++i) pull.append({{"afr", 14.7}}, true, 1);
  }
  ASSERT_TRUE(pull.writeError());
  EXPECT_EQ(std::string(pull.writeError()->what()), "File too large");
  EXPECT_EQ(pull.rowCount(), 2);
  EXPECT_EQ(pull.totalRows(), 2);

  // The limit is lifted by now, so this row would fit, yet it must not be written: the first error
  // ends the recording for good.
  pull.append({{"afr", 14.7}}, true, 1);
  pull.close();
  EXPECT_EQ(pull.rowCount(), 2);
  // The row cut short by the limit is taken back: every line is whole.
  EXPECT_EQ(file(), header + row + row);
}

TEST_F(PullFile, AKilledWriterLeavesWholeLines) {
  // The child tells after each row how many rows `append` has returned from.
  const fs::path folder = folder_.path();
  test::KilledChild child([&](const test::KilledChild::Report& report) {
    PullWriter pull({"rpm", "afr", "gps_lat"}, {channel("rpm", "Engine Speed", "rpm")}, folder, mayFirst, false, 0);
    // The loop has no end of its own but a write error; normally the parent's kill stops it.
    for (long i = 1; !pull.writeError(); ++i) {
      // The remainder keeps the engine speed between 3000 and 6999, so it changes from row to row
      // but stays four digits long, while the other two readings are constant for the pattern
      // below.
      pull.append({{"rpm", 3000 + i % 4000}, {"afr", 12.5}, {"gps_lat", 51.5}}, true, i * 0.04);
      report(i);
    }
  });
  ASSERT_TRUE(child.forked());
  const fs::path path = folder_ / "pull-20240501-123456.csv";
  const bool wrote = test::eventually([&] {
    std::error_code error;
    // The file may not exist yet. file_size then returns the largest possible number, which passes
    // the comparison, so the error has to be checked as well.
    return fs::file_size(path, error) > 100'000 && !error;
  });
  // Killed before wrote is checked, so a timeout does not leave the child running, and before the
  // report and the file are read, so both have stopped changing.
  ASSERT_TRUE(child.kill());
  const long appended = child.lastReport();
  ASSERT_TRUE(wrote);

  const std::string text = file();
  // Splits after the last line feed. With none in the text, rfind gives npos, and adding 1 wraps
  // to 0, so nothing counts as whole.
  const std::size_t end = text.rfind('\n') + 1;
  const auto whole = test::lines(text.substr(0, end));
  ASSERT_GT(whole.size(), 1000u);
  // The header is taken off. The file may hold more rows than reported, as the kill can fall
  // between a write and its report, but never fewer.
  EXPECT_GE(static_cast<long>(whole.size()) - 1, appended);  // every row appended reached the file
  EXPECT_EQ(whole[0], "Time (sec),Engine Speed (rpm),GPS Latitude (deg),Wideband AFR (AFR),AFR valid,SSM2 reply OK");
  const std::regex row(R"(\d+\.\d{3},\d+,51\.5000000,12\.50,1,1)");
  for (std::size_t i = 1; i < whole.size(); ++i) ASSERT_TRUE(std::regex_match(whole[i], row)) << i << ": " << whole[i];
  // A row here is about 32 to 34 bytes with its line feed, so a tail under 40 cannot hold two.
  EXPECT_LT(text.size() - end, 40u);  // at most one row unfinished
}

}  // namespace
}  // namespace vantrel
