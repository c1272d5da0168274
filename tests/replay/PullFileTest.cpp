/*
 * Checks how a pull's CSV becomes one array of times and one array of values per column, and how a
 * column is found by the start of its title. The load tests write bytes to a temporary folder,
 * load them and compare titles, times, cells and ranges. Cells are read through value(), because a
 * column's array may be shorter than the time array. The large-file tests then hold the loaded
 * pull in proportion to its file, by measuring the heap or by expecting a row or a whole file to
 * be refused. The column search needs no file and runs on titles set by hand.
 */
#include "replay/PullFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileBytes.h"
#include "support/HeapInUse.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using Values = std::vector<std::optional<double>>;
using Range = PullFile::Range;
// One name serves for an absent cell, range and column index, as nullopt converts to each of those
// optionals.
constexpr std::nullopt_t none = std::nullopt;

struct LoadCase {
  std::string name;
  std::string bytes;
  // Neither the time column nor the information columns are in this list, so an index here is not
  // a field number: in the case with two "AP Info:" titles, RPM is the fifth field of the line but
  // column 1.
  std::vector<std::string> columns;
  // A row counts only if its first field is a finite number with nothing around it. " 0.1", "0.3 "
  // and a quoted 0.2 lose their whole rows, values included.
  std::vector<double> time;
  // One list per column, each as long as time.
  std::vector<Values> data;
  // The smallest and largest present value of each column; none where a column has no number.
  std::vector<std::optional<Range>> extremes;
};

/// Column `k` of a loaded pull as optional values.
Values columnValues(const PullFile& pull, std::size_t k) {
  Values values;
  // Running to time.size() and not to the column's own size gives each column one entry per row,
  // with none past its stored end.
  for (std::size_t row = 0; row < pull.time.size(); ++row) values.push_back(pull.value(k, row));
  return values;
}

void expectPull(const PullFile& pull, const LoadCase& expected) {
  EXPECT_EQ(pull.columns, expected.columns);
  EXPECT_EQ(pull.time, expected.time);
  // The loop below and the comparisons after it rely on one array per title. A failure leaves this
  // helper only, not the test that called it.
  ASSERT_EQ(pull.data.size(), pull.columns.size());
  std::vector<Values> data;
  for (std::size_t k = 0; k < pull.data.size(); ++k) {
    // A column's array stops at its last present value: the rows past it cost nothing.
    EXPECT_LE(pull.data[k].size(), pull.time.size()) << "column " << k;
    // A column without values has an empty array, and any other must end in a number. NaN may
    // stand only in a gap: {5, none, 6, none} is held as 5, NaN, 6.
    EXPECT_TRUE(pull.data[k].empty() || !std::isnan(pull.data[k].back())) << "column " << k;
    data.push_back(columnValues(pull, k));
  }
  // Optionals are compared here because NaN is not equal to itself, so raw arrays with a gap would
  // never match.
  EXPECT_EQ(data, expected.data);
  EXPECT_EQ(pull.extremes, expected.extremes);
}

TEST(PullFileLoad, ReadsColumnsRowsAndRanges) {
  // The UTF-8 bytes of U+2028. As a separate string it cannot run into the digit that follows it
  // in the case below, which would extend the last hex escape.
  const std::string lineSeparator = "\xE2\x80\xA8";
  // Fields split at each comma, quoted or not, and a value must be a number to its last character.
  // In "number forms" 0x1p3 is 1 times 2^3, so 8, while "5 " and "5psi" are absent; in the row
  // "8,1,5" the 5 lies past the header and is dropped.
  const std::vector<LoadCase> cases = {
      {"an Accessport information column is left out",
       "Time (sec),RPM (RPM),AP Info:[AP3-SUB-004 v1.7.4.0]\n0.0,3000,abc\n0.1,3100,\n",
       {"RPM (RPM)"}, {0.0, 0.1}, {{3000, 3100}}, {Range{3000, 3100}}},
      {"a row whose first field is no number is dropped whole",
       "Time,A\n 0.1,1\n,2\n\"0.2\",3\n0.3 ,4\n0.4,5\n",
       {"A"}, {0.4}, {{5}}, {Range{5, 5}}},
      {"a short row gives absent values",
       "Time,A,B,C\n1,5\n", {"A", "B", "C"}, {1}, {{5}, {none}, {none}}, {Range{5, 5}, none, none}},
      {"a long row after short ones leaves them absent",
       "Time,A,B,C\n1,5\n2\n3,6,,8\n4,x\n", {"A", "B", "C"}, {1, 2, 3, 4}, {{5, none, 6, none}, {none, none, none, none},
       {none, none, 8, none}}, {Range{5, 6}, none, Range{8, 8}}},
      {"information titles are found behind quotes and spaces, in exact case",
       "Time,\"  AP Info:x\",ap info: y, \"AP Info: z\" ,RPM\n1,2,3,4,5\n",
       {"ap info: y", "RPM"}, {1}, {{3}, {5}}, {Range{3, 3}, Range{5, 5}}},
      {"a column without a number has no range",
       "Time,Note,A\n1,abc,-2\n2,,-7.5\n", {"Note", "A"}, {1, 2}, {{none, none}, {-2, -7.5}},
       {none, Range{-7.5, -2}}},
      {"Windows line ends and blank lines", "Time,A\r\n1,2\r\n\r\n3,4\r\n", {"A"}, {1, 3}, {{2, 4}}, {Range{2, 4}}},
      {"old Mac line ends", "Time,A\r1,2\r\r3,4\r", {"A"}, {1, 3}, {{2, 4}}, {Range{2, 4}}},
      {"line separators", "Time,A" + lineSeparator + "1,2" + lineSeparator + "3,4", {"A"}, {1, 3}, {{2, 4}},
       {Range{2, 4}}},
      {"form feeds", "Time,A\f1,2\f\f3,4", {"A"}, {1, 3}, {{2, 4}}, {Range{2, 4}}},
      {"a header alone gives no rows", "Time,A,B\n", {"A", "B"}, {}, {{}, {}}, {none, none}},
      {"only non-numeric times give no rows", "Time,A\nx,1\n-,2\n", {"A"}, {}, {{}}, {none}},
      {"a header of the time column alone gives no columns", "Time\n1\n2,3\n", {}, {1, 2}, {}, {}},
      {"a line of blanks is a header", "  \n1,2\n", {}, {1}, {}, {}},
      {"a leading not-a-number spoils no range", "Time,A\n0,nan\n1,3\n2,5\n", {"A"}, {0, 1, 2},
       {{none, 3, 5}}, {Range{3, 5}}},
      {"infinite values are absent", "Time,A\n0,inf\n1,-Infinity\n2,1e999\n3,1\n", {"A"}, {0, 1, 2, 3},
       {{none, none, none, 1}}, {Range{1, 1}}},
      {"infinite and not-a-number times drop their rows", "Time,A\ninf,1\n-inf,2\n1e999,3\nNaN,4\n4,5\n", {"A"},
       {4}, {{5}}, {Range{5, 5}}},
      {"quotes mean nothing: a quoted title splits at its comma",
       "Time,\"AFR, wideband\",RPM\n1,\"12, 5\",3000\n", {"\"AFR", " wideband\"", "RPM"}, {1}, {{none}, {none}, {3000}},
       {none, none, Range{3000, 3000}}},
      {"fields past the header are ignored", "Time,A\n1,2,3,4\n", {"A"}, {1}, {{2}}, {Range{2, 2}}},
      {"titles stay untrimmed and empty titles count", "Time, RPM ,,\"Boost\"\n1,2,3,4\n",
       {" RPM ", "", "\"Boost\""}, {1}, {{2}, {3}, {4}}, {Range{2, 2}, Range{3, 3}, Range{4, 4}}},
      {"number forms", "Time,A\n1,0x1p3\n2,1e3\n3,+5\n4,.5\n5,5 \n6,5psi\n7,-0.25\n8,1,5\n", {"A"},
       {1, 2, 3, 4, 5, 6, 7, 8}, {{8, 1000, 5, 0.5, none, none, -0.25, 1}}, {Range{-0.25, 1000}}},
      {"times stay as written", "Time,A\n5,1\n-2,2\n5,3\n", {"A"}, {5, -2, 5}, {{1, 2, 3}}, {Range{1, 3}}},
      {"a Windows-1252 title", "Time,Temp \xB0" "C\n1,20\n", {"Temp \xC2\xB0" "C"}, {1}, {{20}}, {Range{20, 20}}},
  };
  test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.write("pull.csv", c.bytes);
    const auto pull = PullFile::load(path);
    // Stops the test here, since the lines below dereference the pull.
    ASSERT_TRUE(pull.has_value());
    EXPECT_EQ(pull->url, path);
    expectPull(*pull, c);
  }
}

TEST(PullFileLoad, NothingWithoutALineOrAReadableFile) {
  test::TempFolder folder;
  EXPECT_EQ(PullFile::load(folder.write("empty.csv", "")), std::nullopt);
  // Line ends alone hold no header, whereas the line of two blanks in the table above is taken as
  // one.
  EXPECT_EQ(PullFile::load(folder.write("breaks.csv", "\n\r\n\f\r")), std::nullopt);
  EXPECT_EQ(PullFile::load(folder / "missing.csv"), std::nullopt);
  EXPECT_EQ(PullFile::load(folder.path()), std::nullopt);
}

constexpr std::size_t megabyte = 1 << 20;

/// A header of `titles` value columns named `title` and a number, for the wide files below.
std::string wideHeader(std::size_t titles, std::string_view title) {
  // The time column is not counted in titles: two titles named "A" give "Time,A0,A1".
  std::string header = "Time";
  for (std::size_t k = 0; k < titles; ++k) header += "," + std::string(title) + std::to_string(k);
  return header + "\n";
}

TEST(PullFileLoad, AWideHeaderOverShortRowsCostsOnlyTheCellsPresent) {
  // 200,000 column titles, then 200,000 rows of two fields: 5.5 MB.
  constexpr std::size_t count = 200'000;
  // Stored as a full grid, 200,000 by 200,000 doubles of 8 bytes would take 320 GB, so the load
  // can pass only if short rows cost nothing in the columns they do not reach.
  std::string text = wideHeader(count, "Channel ");
  for (std::size_t row = 0; row < count; ++row) text += std::to_string(row) + "," + std::to_string(row) + "\n";
  // Pins the input's size, because one of the memory limits below is a multiple of it.
  ASSERT_GT(text.size(), 5'400'000u);
  ASSERT_LT(text.size(), 5'600'000u);
  test::TempFolder folder;
  const auto path = folder.write("pull-20240612-184501.csv", text);
  text = {};

  // Taken right before the load, so that the subtraction leaves what the load added.
  const std::size_t before = test::heapInUse();
  const auto pull = PullFile::load(path);
  const std::size_t held = test::heapInUse() - before;

  ASSERT_TRUE(pull.has_value());
  EXPECT_LT(held, 200 * megabyte);
  // About 20 times 5.47 MB plus 16.8 MB, or 126 MB, which is tighter than the fixed limit above.
  EXPECT_LT(held, 20 * fileSize(path) + 16 * megabyte);
  EXPECT_EQ(pull->columns.size(), count);
  EXPECT_EQ(pull->columns.back(), "Channel 199999");
  ASSERT_EQ(pull->time.size(), count);
  EXPECT_EQ(pull->time.back(), 199'999.0);
  EXPECT_EQ(pull->value(0, 199'999), 199'999.0);
  EXPECT_EQ(pull->extremes[0], (Range{0, 199'999}));
  EXPECT_EQ(pull->value(1, 0), none);
  EXPECT_EQ(pull->value(count - 1, 199'999), none);
  EXPECT_EQ(pull->extremes[1], none);
  // The row limit comes from the time array and not from the column's own: column 1 is empty, yet
  // row 0 gave none above, while row 200,000 is one past the last and throws.
  EXPECT_THROW((void)pull->value(1, count), std::out_of_range);
}

TEST(PullFileLoad, AValueAfterALongGapIsReadOnlyWhileThePullStaysInProportionToItsFile) {
  // 10,000 columns over short rows, then one full row: the full row must fill every column's gap.
  // 50 short rows make a 4 MB pull of a 0.1 MB file; 400 make 32 MB of a 0.1 MB file, which no
  // real pull needs, and the full row is not read.
  struct Case {
    std::size_t shortRows;
    bool fullRowRead;
  };
  for (const Case c : {Case{50, true}, Case{400, false}}) {
    SCOPED_TRACE(c.shortRows);
    constexpr std::size_t columns = 10'000;
    std::string text = wideHeader(columns, "");
    // A short row reaches column 0 only, so the other 9,999 arrays are still empty when the full
    // row arrives.
    for (std::size_t row = 0; row < c.shortRows; ++row) text += std::to_string(row) + ",1\n";
    text += "999";
    for (std::size_t k = 0; k < columns; ++k) text += ",2";
    text += "\n";
    test::TempFolder folder;
    const auto pull = PullFile::load(folder.write("pull.csv", text));

    ASSERT_TRUE(pull.has_value());
    // A refused row leaves no time behind either: 400 short rows give 400 times, and the pull
    // still opens.
    EXPECT_EQ(pull->time.size(), c.shortRows + (c.fullRowRead ? 1 : 0));
    EXPECT_EQ(pull->value(0, c.shortRows - 1), 1.0);
    // When the full row is read, the last column holds 50 gap entries and the 2, so 51; otherwise
    // it never got a value and stays empty.
    EXPECT_EQ(pull->data[columns - 1].size(), c.fullRowRead ? c.shortRows + 1 : 0);
    // Wrapping the range in std::optional gives both branches of the conditional a common type.
    EXPECT_EQ(pull->extremes[columns - 1], c.fullRowRead ? std::optional(Range{2, 2}) : none);
  }
}

TEST(PullFileLoad, AHeaderWhoseColumnsAloneOutgrowTheFileIsRefused) {
  // An empty title costs the file one comma and the pull a title, an array and a range.
  struct Case {
    std::size_t titles;
    bool opens;
  };
  test::TempFolder folder;
  // Both files spend about one byte per title, so they differ in size and not in proportion: the
  // 50 KB file opens and the 2 MB file does not.
  for (const Case c : {Case{50'000, true}, Case{2'000'000, false}}) {
    const auto pull = PullFile::load(folder.write("pull.csv", "Time" + std::string(c.titles, ',') + "\n1,2\n"));
    EXPECT_EQ(pull.has_value(), c.opens) << c.titles;
    if (pull) {
      // n commas split the header into n + 1 fields; time takes the first and n empty titles
      // remain.
      EXPECT_EQ(pull->columns.size(), c.titles);
    }
  }
}

TEST(PullFileColumnIndex, FindsTheFirstPrefixThatAnyTitleBegins) {
  struct Case {
    std::string name;
    std::vector<std::string> columns;
    // Tried in order, each against all columns before the next one. With "Manifold Rel Pressure"
    // asked for first, column 1 wins although column 0 fits the second prefix.
    std::vector<std::string_view> prefixes;
    std::optional<std::size_t> index;
  };
  const std::vector<Case> cases = {
      {"exact title", {"Gear", "RPM (rpm)"}, {"RPM ("}, 1},
      {"letter case is ignored", {"rpm (x)"}, {"RPM ("}, 0},
      {"an earlier prefix wins over an earlier column",
       {"Boost (psi)", "Manifold Rel Pressure (psi)"}, {"Manifold Rel Pressure", "Boost (psi"}, 1},
      {"the first matching column of one prefix", {"RPM (a)", "RPM (b)"}, {"RPM ("}, 0},
      {"a leading blank does not match", {" RPM (rpm)"}, {"RPM ("}, none},
      {"a leading quote does not match", {"\"RPM (rpm)\""}, {"RPM ("}, none},
      {"a title shorter than the prefix", {"RPM"}, {"RPM ("}, none},
      {"another name for the channel", {"Engine Speed (rpm)"}, {"RPM ("}, none},
      {"no prefixes", {"RPM (rpm)"}, {}, none},
      {"no columns", {}, {"RPM ("}, none},
  };
  for (const Case& c : cases) {
    PullFile pull;
    // The search uses the titles alone, so time, data and extremes can stay empty.
    pull.columns = c.columns;
    EXPECT_EQ(pull.columnIndex(c.prefixes), c.index) << c.name;
  }
}

}  // namespace
}  // namespace vantrel
