#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>

#include "support/TempFolder.h"
#include "support/app/ImageProbe.h"
#include "support/app/PullFixtures.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/logs/DataGrid.h"

namespace vantrel::test {
namespace {

using namespace Shade;

/// A pull of `rows` rows a tenth of a second apart and `columns` columns "C<k> (unit)".
std::shared_ptr<const PullFile> syntheticPull(std::size_t rows, std::size_t columns) {
  PullFile pull;
  for (std::size_t k = 0; k < columns; ++k) pull.columns.push_back("C" + std::to_string(k) + " (unit)");
  pull.data.resize(columns);
  for (std::size_t i = 0; i < rows; ++i) {
    pull.time.push_back(static_cast<double>(i) / 10);
    // Column k counts up from 1000 * k, so row 3 of column 2 holds 2003 and a value tells where it
    // came from.
    for (std::size_t k = 0; k < columns; ++k) pull.data[k].push_back(static_cast<double>(1000 * k + i));
  }
  for (std::size_t k = 0; k < columns; ++k) {
    // Values rise with the row, so the first and the last are the extremes: ten rows of column 2
    // give 2000 to 2009. Without rows there is no range. The sum is done in doubles from the left,
    // so the unsigned row count is never itself reduced by one.
    pull.extremes.push_back(rows ? std::optional(PullFile::Range{1000.0 * k, 1000.0 * k + rows - 1}) : std::nullopt);
  }
  return std::make_shared<const PullFile>(std::move(pull));
}

/// A grid laid out at `size`, drawn once.
std::unique_ptr<DataGrid> shown(std::shared_ptr<const PullFile> file, QSize size = {640, 400}) {
  auto grid = std::make_unique<DataGrid>(std::move(file));
  grid->resize(size);
  grid->show();
  // Drawing brings the layout up to date at once, so widths and positions can be read without
  // running an event loop.
  grid->grab();
  return grid;
}

// An index outside the model gives an empty string as well, so a check for "" means something only
// where the column is known to exist.
QString cell(const DataGrid& grid, int row, int column) {
  return grid.table().model()->index(row, column).data().toString();
}

TEST(DataGridNumbers, ThreeDecimalsTrimmed) {
  // Rounded to three decimals first, then trimmed: 1234.5678 becomes 1234.568, and 3.000 loses its
  // zeros and its point. Zeros before the point stay, as in 100. A value that rounds to zero loses
  // its sign, so -0.0004 is "0", and a million is written out without an exponent.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12.5, "12.5"}, {3.0, "3"},  {100, "100"},     {1234.5678, "1234.568"}, {0.0004, "0"}, {-0.0004, "0"},
      {7, "7"},       {10, "10"},  {0.1, "0.1"},     {0.5, "0.5"},            {-2.25, "-2.25"}, {-0.0, "0"},
      {1e6, "1000000"}, {0.0005, "0.001"},
  };
  for (const auto& c : cases) EXPECT_EQ(DataGrid::numberText(c.value), c.text) << c.value;
}

TEST(DataGridTitles, BreakBeforeTheLastParenthesis) {
  EXPECT_EQ(DataGrid::columnTitle("RPM (rpm)"), "RPM\n(rpm)");
  EXPECT_EQ(DataGrid::columnTitle("Boost (psi)"), "Boost\n(psi)");
  // Only the last parenthesis moves to the second line, and only with a space before it, which is
  // why "A(x)" stays whole.
  EXPECT_EQ(DataGrid::columnTitle("A (x) (y)"), "A (x)\n(y)");
  EXPECT_EQ(DataGrid::columnTitle("Gear"), "Gear");
  EXPECT_EQ(DataGrid::columnTitle("A(x)"), "A(x)");
}

TEST(DataGridTitles, AFilesTitleIsCutToTwoHundredCharactersBeforeItIsLaidOut) {
  const QString ellipsis = QString(QChar(0x2026));
  // 200 characters pass untouched; from 201 on, the first 200 and an ellipsis are kept. The cut
  // comes before the break at the parenthesis, so the million-character title loses its unit
  // instead of moving it to a second line.
  const struct {
    std::string title;
    QString laid;
  } cases[] = {
      {std::string(200, 'x'), QString(200, 'x')},
      {std::string(201, 'x'), QString(200, 'x') + ellipsis},
      {std::string(1'000'000, 'x') + " (rpm)", QString(200, 'x') + ellipsis},
      {"RPM (rpm)", "RPM\n(rpm)"},
      // Characters, not bytes: two hundred two-byte letters are kept whole, the next one is not.
      {[] {
         std::string text;
         for (int i = 0; i < 201; ++i) text += "\xC3\xA9";
         return text;
       }(),
       QString(200, QChar(0xE9)) + ellipsis},
      // A four-byte character at the cut is kept whole or left out, never split.
      {std::string(199, 'x') + "\xF0\x9F\x9A\x97" + "tail", QString(199, 'x') + QString::fromUtf8("\xF0\x9F\x9A\x97") + ellipsis},
      {std::string(200, 'x') + "\xF0\x9F\x9A\x97", QString(200, 'x') + ellipsis},
  };
  for (const auto& c : cases) EXPECT_EQ(DataGrid::headerTitle(c.title), c.laid) << c.title.size();

  // Stray bytes that continue no character are no way round the cut.
  const QString stray = DataGrid::headerTitle(std::string(1'000'000, '\x80'));
  // 200 kept characters and the ellipsis. Each stray byte has to count towards the limit, or a
  // title made of nothing else would pass at full length.
  EXPECT_EQ(stray.size(), 201);
  EXPECT_TRUE(stray.endsWith(ellipsis));
}

TEST(DataGridTitles, AMegabyteTitleShowsItsBoundedStart) {
  PullFile pull;
  pull.columns = {std::string(1'000'000, 'x') + " (rpm)", "Boost (psi)"};
  pull.time = {0, 0.04};
  pull.data = {{1, 2}, {3, 4}};
  pull.extremes = {PullFile::Range{1, 2}, PullFile::Range{3, 4}};
  const std::unique_ptr<DataGrid> grid = shown(std::make_shared<const PullFile>(std::move(pull)));
  saveScreenshot(grid->grab().toImage(), "data-grid-megabyte-title");
  // Table column 1 is data[0] and column 2 is data[1], so the cells read here are data[0][0] = 1
  // and data[1][1] = 4.
  EXPECT_EQ(cell(*grid, 0, 1), "1");
  EXPECT_EQ(cell(*grid, 1, 2), "4");
}

TEST(DataGridRows, TwentyThousandAreListedAndMoreAreNoted) {
  const std::unique_ptr<DataGrid> all = shown(syntheticPull(20'000, 1));
  EXPECT_EQ(all->table().model()->rowCount(), 20'000);
  EXPECT_EQ(all->note(), nullptr);
  EXPECT_EQ(DataGrid::noteText(20'000), std::nullopt);

  // One row over the limit: the list stays at 20,000 and the note appears.
  const std::unique_ptr<DataGrid> capped = shown(syntheticPull(20'001, 1));
  EXPECT_EQ(capped->table().model()->rowCount(), 20'000);
  ASSERT_NE(capped->note(), nullptr);
  EXPECT_EQ(capped->note()->text(),
            "Showing the first 20,000 rows of 20,001; the traces and the CSV have all of them.");
  // The last listed row has index 19,999, and its time is 19,999 / 10 = 1999.9, written with all
  // three decimals.
  EXPECT_EQ(cell(*capped, 19'999, 0), "1999.900");
  saveScreenshot(capped->grab().toImage());
}

TEST(DataGridRows, TimesKeepThreeDecimalsAndValuesAreTrimmed) {
  TempFolder folder;
  // The last column has an empty field, a missing one and one that is no number. None gives a
  // value, so the column has no extremes and shows dashes.
  const std::unique_ptr<DataGrid> grid =
      shown(loadPull(folder, "Time (sec),A (x),Empty (y)\n0.5,0.5,\n1,7,\n1.25,,abc\n"));
  EXPECT_EQ(grid->table().model()->columnCount(), 3);
  EXPECT_EQ(cell(*grid, 0, 0), "0.500");
  EXPECT_EQ(cell(*grid, 0, 1), "0.5");
  EXPECT_EQ(cell(*grid, 1, 1), "7");
  EXPECT_EQ(cell(*grid, 2, 1), "");
  EXPECT_EQ(cell(*grid, 2, 0), "1.250");
  EXPECT_EQ(cell(*grid, 0, 2), "");
  // The extremes leave out the time: entry 0 is A and entry 1 is Empty. The flag picks the largest
  // value when true, the smallest when false.
  EXPECT_EQ(DataGrid::extremeText(grid->file().extremes[0], true), "7");
  EXPECT_EQ(DataGrid::extremeText(grid->file().extremes[0], false), "0.5");
  EXPECT_EQ(DataGrid::extremeText(grid->file().extremes[1], true), "-");
  EXPECT_EQ(DataGrid::extremeText(grid->file().extremes[1], false), "-");

  const QImage image = grid->grab().toImage();
  saveScreenshot(image);
  // MAX in cyan, MIN in pink: the empty column's dash is a short stroke, the figures are wider.
  const QRect maxFigures(90, 44, 118, 26);
  // Empty starts at 90 + 118 = 208, after the time and A. Its MIN figure lies one line, 26 pixels,
  // further down.
  const QRect emptyMax(208, 44, 118, 26);
  EXPECT_GT(pixelsNear(image, maxFigures, cyan, 40), pixelsNear(image, emptyMax, cyan, 40));
  EXPECT_GT(pixelsNear(image, emptyMax, cyan, 40), 0);
  EXPECT_GT(pixelsNear(image, emptyMax.translated(0, 26), pink, 40), 0);
}

TEST(DataGridLook, LinesAlternateFromThePanelColour) {
  const std::unique_ptr<DataGrid> grid = shown(syntheticPull(10, 2));
  const QImage image = grid->grab().toImage();
  saveScreenshot(image);
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(colorAt(image, {3, DataGrid::headerHeight + 26.0 * row + 3}), row % 2 == 0 ? panel : bg) << row;
  }
  // The header's three rows lie on the window colour, with a divider after each title.
  EXPECT_EQ(colorAt(image, {3, 3}), bg);
  // The dividers are the last pixel of their column: 90 - 1 = 89 for the time and 90 + 118 - 1 =
  // 207 for the first value.
  EXPECT_EQ(colorAt(image, {89, 20}), "#263551");
  EXPECT_EQ(colorAt(image, {207, 20}), "#263551");
  // The same x further down, in the MAX row, has no divider.
  EXPECT_EQ(colorAt(image, {89, 60}), bg);
}

TEST(DataGridScrolling, TheHeaderStaysOnTopAndFollowsSideways) {
  // The content is 90 + 12 * 118 = 1506 wide and 200 * 26 = 5200 high, so the table can scroll
  // both ways in this window.
  const std::unique_ptr<DataGrid> grid = shown(syntheticPull(200, 12), {500, 300});
  QTableView& table = grid->table();
  QHeaderView& header = *table.horizontalHeader();
  const QImage before = header.grab().toImage();
  const QString firstTime = table.indexAt(QPoint(10, 5)).data().toString();

  // The bar counts pixels, not rows: 26 * 50 brings row 50 to the top edge.
  table.verticalScrollBar()->setValue(26 * 50);
  const QImage down = header.grab().toImage();
  saveScreenshot(grid->grab().toImage());
  EXPECT_EQ(down, before);
  EXPECT_EQ(table.indexAt(QPoint(10, 5)).row(), 50);
  EXPECT_NE(table.indexAt(QPoint(10, 5)).data().toString(), firstTime);
  EXPECT_EQ(grid->mapFromGlobal(header.mapToGlobal(QPoint(0, 0))).y(), 0);

  table.horizontalScrollBar()->setValue(100);
  const QImage sideways = header.grab().toImage();
  EXPECT_NE(sideways, before);
  const int width = before.width() - 100;
  // Scrolling by 100 shifts the header's picture 100 pixels to the left. The rightmost 100 pixels
  // are newly uncovered and have no counterpart in the earlier picture, so they are left out.
  EXPECT_EQ(sideways.copy(0, 0, width, before.height()), before.copy(100, 0, width, before.height()));
  // The time column is 90 wide and so wholly scrolled away by 100 pixels. It does not stay fixed
  // at the left.
  EXPECT_EQ(table.columnAt(0), 1);
  EXPECT_EQ(table.columnViewportPosition(0), -100);
}

TEST(DataGridShapes, APullWithoutRowsOrColumnsShowsItsHeader) {
  const std::unique_ptr<DataGrid> empty = shown(syntheticPull(0, 3));
  EXPECT_EQ(empty->table().model()->rowCount(), 0);
  // Three value columns and the time, which is there even when the pull has no columns of its own.
  EXPECT_EQ(empty->table().model()->columnCount(), 4);
  const std::unique_ptr<DataGrid> timeOnly = shown(syntheticPull(5, 0));
  EXPECT_EQ(timeOnly->table().model()->columnCount(), 1);
  EXPECT_EQ(timeOnly->table().columnWidth(0), 90);
  EXPECT_EQ(empty->table().columnWidth(1), 118);
  EXPECT_EQ(timeOnly->table().rowHeight(0), 26);
}

}  // namespace
}  // namespace vantrel::test
