/*
 * Checks how a recording's CSV, with or without a video beside it, or a video alone, becomes one
 * row of figures and text cells. The table of cases writes bytes to a temporary folder, reads them
 * through fromCSV and compares the raw figures first, then the cells made from them. The fixture
 * tests put real files side by side, because a row also depends on a neighbouring video, the date
 * in the file name and the modification time. They run in a fixed UTC zone, so the dated cell
 * reads the same on every machine.
 */
#include "replay/ListenLogRow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <future>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Cells = std::array<std::string, ListenLogRow::columnCount>;

// Positions in the array from cells(), in the order of ListenLogRow::columns as the last test
// lists it; 0 is the date, 5 the video and 6 the file name.
constexpr std::size_t lengthCell = 1;
constexpr std::size_t rowsCell = 2;
constexpr std::size_t maxRpmCell = 3;
constexpr std::size_t richestCell = 4;

struct SummaryCase {
  std::string name;
  std::string bytes;
  // Last readable time minus the first, not largest minus smallest, so 0 followed by -2.5 gives
  // -2.5. A row whose time is inf or nan is passed over here but still counted in rows.
  double seconds;
  std::int64_t rows;
  // -1 means that no engine speed was read, and its cell is a dash. Only whole numbers count:
  // 6500.0 is passed over, and so is 9223372036854775808, one more than std::int64_t can hold.
  std::int64_t maxRpm;
  // The lowest ratio that counts. With a validity column the row must hold exactly 1 there: "1 "
  // with a blank, 0, an empty field and a missing field all rule a ratio out, so 12.0 wins
  // although 10.0 is lower.
  std::optional<double> richest;
  std::string length;  // the cells this row shows for its figures
  std::string rowsText;
  std::string maxRpmText;
  std::string richestText;
};

TEST(ListenLogRowFromCSV, SummarisesTheFigures) {
  const std::string header = "Time (s),RPM,Wideband AFR,AFR valid\n";
  const std::vector<SummaryCase> cases = {
      {"a header alone", header, 0, 0, -1, std::nullopt, "0 s", "0", "-", "-"},
      {"blank lines are no data lines", "\n\nTime,RPM\n\n1,2000\n\r\n\n3,2500\n\n", 2, 2, 2500, std::nullopt,
       "2 s", "2", "2,500", "-"},
      {"engine speeds with a fraction or blanks are not read, yet count",
       "Time,RPM\n0,6500.0\n1, 6500\n2,6500 \n3,3000\n", 3, 4, 3000, std::nullopt, "3 s", "4", "3,000", "-"},
      {"engine speed forms", "Time,RPM\n0,+4000\n1,-5\n2,9223372036854775808\n3,\n4,0x10\n", 4, 5, 4000,
       std::nullopt, "4 s", "5", "4,000", "-"},
      {"an engine speed of 6500", "Time,RPM\n0,6500\n", 0, 1, 6500, std::nullopt, "0 s", "1", "6,500", "-"},
      {"the validity column decides which ratios count",
       header + "0,1000,11.5,0\n1,1000,11.0,\n2,1000,10.5\n3,1000,12.5,1\n4,1000,10.0,1 \n5,1000,12.0,1\n", 5, 6,
       1000, 12.0, "5 s", "6", "1,000", "12.00"},
      {"without a validity column every readable ratio counts", "Time,Wideband AFR\n0,14.7\n1,11.25\n2,abc\n3,9e999\n",
       3, 4, -1, 11.25, "3 s", "4", "-", "11.25"},
      {"a short line still gives its time and engine speed", "Time,RPM,X,Wideband AFR\n0,3000,1,11\n5,6000\n", 5, 2,
       6000, 11.0, "5 s", "2", "6,000", "11.00"},
      {"no time column", "RPM,Wideband AFR\n1000,12\n2000,13\n", 0, 2, 2000, 12.0, "0 s", "2", "2,000", "12.00"},
      {"times that are not finite are not read", "Time,RPM\n0,1\ninf,2\n1e999,3\nnan,4\n10,5\n-infinity,6\n", 10, 6,
       6, std::nullopt, "10 s", "6", "6", "-"},
      {"the first fitting title is the column",
       "Timestamp,Time (s),RPMx,RPM,Wideband AFR (x),AFR valid ,AFR valid\n1,0,500,900,14,0,1\n4,9,700,800,13,0,1\n",
       3, 2, 700, 13.0, "3 s", "2", "700", "13.00"},
      {"titles are matched untrimmed and in exact case", " Time,rpm,\"RPM\",wideband AFR\n1,2,3,4\n2,3,4,5\n", 0, 2,
       -1, std::nullopt, "0 s", "2", "-", "-"},
      {"halves round away from zero", "Time\n0\n2.5\n", 2.5, 2, -1, std::nullopt, "3 s", "2", "-", "-"},
      {"below a half rounds down", "Time\n0\n2.4999\n", 2.4999, 2, -1, std::nullopt, "2 s", "2", "-", "-"},
      {"time running backwards", "Time\n0\n-2.5\n", -2.5, 2, -1, std::nullopt, "-3 s", "2", "-", "-"},
      {"the largest length below 2^63", "Time\n0\n9223372036854774784\n", 9223372036854774784.0, 2, -1, std::nullopt,
       "9223372036854774784 s", "2", "-", "-"},
      {"a length of 2^63 has no whole number", "Time\n0\n9223372036854775808\n", 9223372036854775808.0, 2, -1,
       std::nullopt, "-", "2", "-", "-"},
      {"a length beyond every double", "Time\n-1e308\n1e308\n", std::numeric_limits<double>::infinity(), 2, -1, std::nullopt, "-", "2", "-", "-"},
  };
  // One folder serves all cases: each write replaces the CSV of the case before, and no video ever
  // lies beside it.
  test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto csv = folder.write("listen-20240102-030405.csv", c.bytes);
    const auto row = ListenLogRow::fromCSV(csv);
    // Exact comparison works because the subtraction yields these very doubles; 1e308 minus -1e308
    // overflows to infinity, which equals itself.
    EXPECT_EQ(row.seconds, c.seconds);
    EXPECT_EQ(row.rows, c.rows);
    EXPECT_EQ(row.maxRpm, c.maxRpm);
    EXPECT_EQ(row.richest, c.richest);
    EXPECT_FALSE(row.videoOnly);
    // The cells round what the row keeps: 2.5 stays 2.5 in seconds but reads "3 s". From 2^63 on,
    // the length cell is a dash.
    const Cells cells = row.cells();
    EXPECT_EQ(cells[lengthCell], c.length);
    EXPECT_EQ(cells[rowsCell], c.rowsText);
    EXPECT_EQ(cells[maxRpmCell], c.maxRpmText);
    EXPECT_EQ(cells[richestCell], c.richestText);
  }
}

class ListenLogRowFiles : public ::testing::Test {
 protected:
  /// Sets the file's modification time to `secondsSinceEpoch`.
  static void setModified(const fs::path& path, long long secondsSinceEpoch) {
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
    // ASSERT_EQ needs a function that returns void. A failure leaves this helper only, and the
    // calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  const test::ScopedTimeZone utc_{"UTC"};
  test::TempFolder folder_;
};

TEST_F(ListenLogRowFiles, ARecordingWithItsVideo) {
  const auto csv = folder_.write("listen-20240102-030405.csv", "Time,RPM,Wideband AFR\n0,3000,12.5\n42.4,6500,11.02\n");
  // With 1,000,000 bytes to the megabyte this is 1.250001 MB, just over the midpoint, so the cell
  // rounds up to 1.3 MB.
  const auto video = folder_.write("listen-20240102-030405.mp4", std::string(1'250'001, 'v'));
  const auto row = ListenLogRow::fromCSV(csv);
  EXPECT_EQ(row.url, csv);
  EXPECT_EQ(row.video, video);
  EXPECT_EQ(row.videoBytes, 1'250'001);
  EXPECT_EQ(row.cells(), (Cells{"2024-01-02   03:04:05", "42 s", "2", "6,500", "11.02", "1.3 MB",
                                "listen-20240102-030405.csv"}));
}

TEST_F(ListenLogRowFiles, VideoSizesAndNoVideo) {
  const auto withEmptyVideo = folder_.write("listen-20240102-030405.csv", "Time\n");
  folder_.write("listen-20240102-030405.mp4", "");
  const auto row = ListenLogRow::fromCSV(withEmptyVideo);
  EXPECT_EQ(row.videoBytes, 0);
  EXPECT_EQ(row.cells()[5], "0.0 MB");

  const auto alone = folder_.write("listen-20240102-030406.csv", "Time\n");
  folder_.write("listen-20240102-030406.note.txt", "a note is no video");
  const auto without = ListenLogRow::fromCSV(alone);
  // videoBytes is 0 here just as for the empty video above, so only the video field and the cell
  // tell the two apart.
  EXPECT_EQ(without.video, std::nullopt);
  EXPECT_EQ(without.videoBytes, 0);
  EXPECT_EQ(without.cells()[5], "none");
}

TEST_F(ListenLogRowFiles, ASimulatedRecordingIsDatedByItsModificationTime) {
  // The stamp follows the second dash, not the first, so it is not used and the cell shows 2023
  // instead of 2024.
  const auto csv = folder_.write("listen-sim-20240102-030405.csv", "Time\n");
  setModified(csv, 1683356889);  // 2023-05-06 07:08:09 UTC
  EXPECT_EQ(ListenLogRow::fromCSV(csv).cells()[0], "2023-05-06   07:08:09");
}

TEST_F(ListenLogRowFiles, AnUnreadableCSVGivesARowWithoutFigures) {
  // Nothing is written at this path and the name has no stamp, so neither source gives a date.
  const auto row = ListenLogRow::fromCSV(folder_ / "listen-gone.csv");
  EXPECT_EQ(row.when, std::nullopt);
  EXPECT_EQ(row.cells(), (Cells{"-", "0 s", "0", "-", "-", "none", "listen-gone.csv"}));

  const auto empty = ListenLogRow::fromCSV(folder_.write("listen-20240102-030405.csv", "\n\n"));
  EXPECT_EQ(empty.cells(), (Cells{"2024-01-02   03:04:05", "0 s", "0", "-", "-", "none", "listen-20240102-030405.csv"}));
}

TEST_F(ListenLogRowFiles, AVideoAlone) {
  const auto video = folder_.write("listen-20240102-030405-2.mp4", std::string(2'000'000, 'v'));
  const auto row = ListenLogRow::fromVideo(video);
  // Without a CSV the length and row cells are dashes, not the "0 s" and "0" of an empty
  // recording.
  EXPECT_TRUE(row.videoOnly);
  EXPECT_EQ(row.url, video);
  EXPECT_EQ(row.video, video);
  EXPECT_EQ(row.videoBytes, 2'000'000);
  EXPECT_EQ(row.cells(), (Cells{"2024-01-02   03:04:05", "-", "-", "-", "-", "2.0 MB",
                                "listen-20240102-030405-2.mp4   VIDEO ONLY"}));

  const auto undated = folder_.write("screen.mp4", "");
  setModified(undated, 1683356889);
  EXPECT_EQ(ListenLogRow::fromVideo(undated).cells()[0], "2023-05-06   07:08:09");
  EXPECT_EQ(ListenLogRow::fromVideo(folder_ / "gone.mp4").cells()[5], "0.0 MB");
}

TEST_F(ListenLogRowFiles, RowsAreReadOnSeveralThreadsAtOnce) {
  const auto csv = folder_.write("listen-sim-1.csv", "Time,RPM\n0,3000\n1.5,4000\n");
  std::vector<std::future<Cells>> readers;
  for (int i = 0; i < 4; ++i) {
    // std::launch::async forces real threads, where the default policy may put the work off until
    // get(). The captured csv outlives the readers, since it is declared first and these futures
    // wait in their destructors.
    readers.push_back(std::async(std::launch::async, [&csv] { return ListenLogRow::fromCSV(csv).cells(); }));
  }
  const Cells first = ListenLogRow::fromCSV(csv).cells();
  EXPECT_EQ(first[lengthCell], "2 s");
  for (auto& reader : readers) EXPECT_EQ(reader.get(), first);
}

TEST(ListenLogRowColumns, TitlesWidthsAndAlignment) {
  std::vector<std::tuple<std::string_view, double, bool>> columns;
  for (const auto& column : ListenLogRow::columns) columns.emplace_back(column.title, column.width, column.trailing);
  // The order matters as much as the titles, since cells() fills its array by the same positions.
  const std::vector<std::tuple<std::string_view, double, bool>> expected = {
      {"RECORDED", 200, false}, {"LENGTH", 80, true},  {"ROWS", 80, true}, {"MAX RPM", 100, true},
      {"RICHEST AFR", 110, true}, {"VIDEO", 110, true}, {"FILE", 0, false}};
  EXPECT_EQ(columns, expected);
}

}  // namespace
}  // namespace vantrel
