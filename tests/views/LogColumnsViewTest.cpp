/*
 * Exercises the log column chooser by clicking its widgets and reading back the count heading, the
 * tick rows, their pixels and the saved settings. The fixture builds the view on demand, starting
 * the model first if a test has not, and finds a section's tick rows by repeating the view's
 * section order. Expected counts come from the model's own LogSet, so they follow the parameter
 * list. A test that writes the state directly calls changed() afterwards so that the view can
 * follow, and input data has to be written before the first view() call, which starts the model.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "replay/LogSet.h"
#include "support/HeldGpsSource.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/LogSectionFixture.h"
#include "views/logs/ColumnToggle.h"
#include "views/logs/LogColumnsView.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/QtTheme.h"

namespace vantrel::test {
namespace {

using Section = LogSet::Section;

// The values are positions passed to LogColumnsView::button(), so their order has to match the
// view's buttons.
enum Button { all, none, defaults, close };

class LogColumnsTest : public LogSectionTest {
 protected:
  // Starts the model just once, so a test may call start() itself beforehand and several views can
  // share one model.
  LogColumnsView& view(int width = 1280, int height = 760) {
    if (!model_) start();
    return make<LogColumnsView>(width, height);
  }
  // The grid's counts as the model's own store sees them.
  LogSet::Counts counts() { return model_->logSet().counts(model_->parameterList()); }
  // Repeats the heading's exact wording, spaces included, so a change of wording in the view has
  // to be made here too.
  static QString heading(const LogSet::Counts& c) {
    return QStringLiteral("LOG COLUMNS   /   %1 OF %2 CHANNELS").arg(c.on).arg(c.total);
  }
  // The tick rows of one section, in order.
  std::vector<ColumnToggle*> rowsOf(Section section) {
    std::vector<ColumnToggle*> rows;
    const std::vector<LogSet::Row> catalog = LogSet::catalog(model_->parameterList());
    // The toggles are indexed in grouped order, so the catalogue is regrouped first. With 5 engine
    // rows and 2 computed ones, the first wideband row would be toggle 7.
    std::vector<LogSet::Row> grouped;
    for (Section s : {Section::engine, Section::computed, Section::wideband, Section::gps}) {
      for (const LogSet::Row& row : catalog) {
        if (row.section == s) grouped.push_back(row);
      }
    }
    for (std::size_t i = 0; i < grouped.size(); ++i) {
      // Before a view exists the entries are null and just their number is usable. With a view,
      // at() throws if it has fewer toggles than the catalogue has rows.
      if (grouped[i].section == section) rows.push_back(views_.empty() ? nullptr : current().toggles().at(i));
    }
    return rows;
  }
  // The cast is unchecked: at least one view must exist and the newest must be a LogColumnsView.
  LogColumnsView& current() { return static_cast<LogColumnsView&>(*views_.back()); }
};

TEST(LogColumnsGrid, OneColumnPer310AfterThePaddingFromOneToFour) {
  // The limits follow (width - 12) / 310, rounded down and held between 1 and 4: 631 gives 1.99
  // and so 1, 632 gives exactly 2, and 4000 would give 12 but stops at 4.
  const std::pair<double, int> cases[] = {{100, 1}, {631, 1}, {632, 2}, {941, 2}, {942, 3}, {1251, 3}, {1252, 4}, {4000, 4}};
  for (const auto& [width, columns] : cases) EXPECT_EQ(LogColumnsView::gridColumns(width), columns) << width;
}

TEST_F(LogColumnsTest, TheChannelAreasWidthSetsTheColumnsAndTheCellsFillIt) {
  // The panel's padding is 20 on each side; the area is the panel less 40.
  const std::pair<int, int> cases[] = {{631, 1}, {632, 2}, {941, 2}, {942, 3}, {1251, 3}, {1252, 4}};
  for (const auto& [area, columns] : cases) {
    LogColumnsView& v = view(area + 40);
    EXPECT_EQ(v.channelArea().width(), area);
    EXPECT_EQ(v.columns(), columns) << area;
    const ColumnToggle& first = *v.toggles().front();
    // The columns follow the area's full width, but the cells share the viewport, which a vertical
    // scroll bar can narrow. If both are 942, (942 - 12) / 3 - 8 makes cells 302 wide.
    const int room = v.channelArea().viewport()->width();
    EXPECT_EQ(first.width(), static_cast<int>((room - 12.0) / columns - 8)) << area;
    EXPECT_EQ(first.height(), 44);
    EXPECT_EQ(first.x(), 10);
  }
}

TEST_F(LogColumnsTest, TenChannelsInThreeColumnsMakeLinesOfThreeThreeThreeAndOne) {
  start();
  // No view exists yet, so these entries are null; the call serves to confirm the number that the
  // line lengths below rely on.
  const std::vector<ColumnToggle*> unused = rowsOf(Section::gps);
  ASSERT_EQ(unused.size(), 10u) << "density altitude and nine GPS columns";
  // A view of 1000 leaves an area of 960, and (960 - 12) / 310 is 3.06, hence three columns.
  view(1000);
  ASSERT_EQ(current().columns(), 3);
  const std::vector<ColumnToggle*> gps = rowsOf(Section::gps);
  std::vector<int> lineLengths;
  // No row lies at -1, so the first row opens a line; after that a new line opens whenever y
  // changes.
  int lastY = -1;
  for (const ColumnToggle* row : gps) {
    if (row->y() != lastY) lineLengths.push_back(0);
    lastY = row->y();
    ++lineLengths.back();
  }
  EXPECT_EQ(lineLengths, (std::vector<int>{3, 3, 3, 1}));
  EXPECT_EQ(gps[9]->x(), gps[0]->x()) << "a short last line stays flush left";
  // The step of 50 is the row height of 44 plus a gap of 6.
  EXPECT_EQ(gps[3]->y() - gps[0]->y(), 50);
  EXPECT_EQ(gps[1]->x() - gps[0]->x(), gps[0]->width() + 8);
}

TEST_F(LogColumnsTest, AllNoneAndDefaultsSetTheCount) {
  LogColumnsView& v = view();
  const std::size_t total = counts().total;
  QTest::mouseClick(&v.button(all), Qt::LeftButton);
  EXPECT_EQ(v.heading().text(), heading({total, total}));
  QTest::mouseClick(&v.button(none), Qt::LeftButton);
  EXPECT_EQ(v.heading().text(), heading({0, total}));
  for (const ColumnToggle* row : v.toggles()) EXPECT_FALSE(row->fields().on);
  QTest::mouseClick(&v.button(defaults), Qt::LeftButton);
  // Every channel but density altitude and the nine GPS columns.
  EXPECT_EQ(v.heading().text(), heading({total - 10, total}));
  for (const ColumnToggle* row : rowsOf(Section::gps)) EXPECT_FALSE(row->fields().on) << row->fields().caption.toStdString();
  for (const ColumnToggle* row : rowsOf(Section::engine)) EXPECT_TRUE(row->fields().on);
  // Three clicks give version 3, so a bulk change counts once however many channels it flips.
  EXPECT_EQ(model_->state().logSetVersion, 3);
  saveScreenshot(v.grab().toImage());
}

TEST_F(LogColumnsTest, AClickFlipsOneBoxAndTheCountAndSavesAtOnce) {
  LogColumnsView& v = view();
  const LogSet::Counts before = counts();
  ColumnToggle& first = *v.toggles().front();
  ASSERT_TRUE(first.fields().on);
  // This key belongs to the first toggle only while the catalogue itself opens with a channel of
  // the first section shown.
  const std::string key = LogSet::catalog(model_->parameterList()).front().key;
  QTest::mouseClick(&first, Qt::LeftButton, {}, QPoint(first.width() - 3, 40));  // the empty end takes it too
  EXPECT_FALSE(first.fields().on);
  EXPECT_EQ(v.heading().text(), heading({before.on - 1, before.total}));
  // Read straight after the click with no wait, so the save has to be complete when the click
  // returns.
  EXPECT_NE(readData("logcolumns.txt").find(key + " = off"), std::string::npos);
  QImage image = first.grab().toImage();
  // An unticked box is an outline: the panel shows through at its centre and the line colour at
  // its left edge.
  EXPECT_EQ(colorAt(image, first.boxRect().center()), Shade::panel);
  EXPECT_EQ(colorAt(image, first.boxRect().topLeft() + QPointF(0.5, 9)), Shade::line);
  EXPECT_EQ(pixelsNear(image, first.captionRect().toRect(), Shade::text, 30), 0);
  EXPECT_GT(pixelsNear(image, first.captionRect().toRect(), Shade::dim, 30), 10);

  QTest::mouseClick(&first, Qt::LeftButton);
  EXPECT_TRUE(first.fields().on);
  EXPECT_EQ(v.heading().text(), heading(before));
  EXPECT_NE(readData("logcolumns.txt").find(key + " = on"), std::string::npos);
  image = first.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(colorAt(image, first.boxRect().topLeft() + QPointF(2, 2)), Shade::cyan);
  EXPECT_GT(pixelsOf(image, first.boxRect().toRect(), Shade::bg), 3) << "the tick";
  EXPECT_GT(pixelsNear(image, first.captionRect().toRect(), Shade::text, 30), 10);
}

TEST_F(LogColumnsTest, TheSectionsHeadingsAndTheGpsMeter) {
  LogColumnsView& v = view();
  const char* const headings[] = {"ENGINE   /   FROM THE ECU", "COMPUTED", "WIDEBAND AND OIL   /   THE INNOVATE CABLE",
                                  "GPS AND DENSITY ALTITUDE   /   NO METER CONNECTED YET"};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(v.sectionHeading(s).text(), QString::fromUtf8(headings[s]));
    EXPECT_TRUE(v.sectionHeading(s).isVisibleTo(&v));
    EXPECT_EQ(v.sectionHeading(s).height(), 28);
  }
  saveScreenshot(v.grab().toImage());
  // The whole grid, past what the scroll area shows.
  const QImage grid = v.channelArea().widget()->grab().toImage();
  const Color colours[] = {Theme::cyan, Theme::pink, Theme::pink, Theme::dim};
  for (int s = 0; s < 4; ++s) {
    EXPECT_GT(pixelsNear(grid, v.sectionHeading(s).geometry(), toQColor(colours[s]).name(), 30), 10) << s;
  }
  EXPECT_GT(pixelsNear(v.heading().grab().toImage(), v.heading().rect(), Shade::cyan, 30), 10);

  // Without a meter its channels can still be ticked.
  ColumnToggle& speed = *rowsOf(Section::gps).at(1);
  EXPECT_FALSE(speed.fields().on);
  QTest::mouseClick(&speed, Qt::LeftButton);
  EXPECT_TRUE(speed.fields().on);

  // Set directly in the state and announced by changed(); the existing heading label then has to
  // drop its suffix.
  state().gps = std::make_shared<HeldGpsSource>();
  changed(AppModel::Aspect::switches);
  EXPECT_EQ(v.sectionHeading(3).text(), QStringLiteral("GPS AND DENSITY ALTITUDE"));
}

TEST_F(LogColumnsTest, ASectionWithoutChannelsShowsNoHeading) {
  LogColumnsView& v = view();
  EXPECT_TRUE(v.sectionHeading(0).isVisibleTo(&v));
  // A live session that has not read any parameter yet leaves the engine section empty.
  state().engine = LoggerEngine::make(model_->makeConfig());
  state().status.phase.kind = LoggerEngine::Phase::Kind::live;
  changed(AppModel::Aspect::status);
  ASSERT_TRUE(model_->parameterList().empty());
  EXPECT_FALSE(v.sectionHeading(0).isVisibleTo(&v));
  // The first visible heading sits at the top of the grid, so a hidden section takes up no room.
  EXPECT_EQ(v.sectionHeading(1).y(), 6 + 10);
  EXPECT_EQ(v.heading().text(), heading(counts()));
  settle();
  EXPECT_FALSE(v.channelArea().verticalScrollBar()->isVisibleTo(&v)) << "everything fits";
  // The area is 1280 - 40 = 1240 wide, which gives three columns of (1240 - 12) / 3 - 8 = 401.
  // With no scroll bar, the area's own width can be used.
  EXPECT_EQ(v.toggles().front()->width(), static_cast<int>((v.channelArea().width() - 12.0) / 3 - 8));
  saveScreenshot(v.grab().toImage());
}

TEST_F(LogColumnsTest, ALongCaptionEndsInAnEllipsisInItsRow) {
  writeData("settings.txt",
            "custom_params=eth_mine | An ethanol content reading with a very long name that no cell can hold | % | "
            "FF1234 | 1 | uint | x\n");
  // A view of 700 leaves 660, enough for two columns, so a cell is at most (660 - 12) / 2 - 8 =
  // 316 wide.
  LogColumnsView& v = view(700);
  ColumnToggle* longRow = nullptr;
  for (ColumnToggle* row : v.toggles()) {
    // The search uses the full caption in fields(), since shownCaption() holds the shortened text.
    if (row->fields().caption.startsWith(QStringLiteral("An ethanol"))) longRow = row;
  }
  ASSERT_TRUE(longRow);
  EXPECT_TRUE(longRow->shownCaption().endsWith(QChar(0x2026))) << longRow->shownCaption().toStdString();
  EXPECT_TRUE(longRow->shownCaption().startsWith(QStringLiteral("An ethanol")));
  EXPECT_EQ(longRow->height(), 44);
  saveScreenshot(longRow->grab().toImage());
}

TEST_F(LogColumnsTest, CloseReturnsToThePullsList) {
  LogColumnsView& v = view();
  QTest::mouseClick(&v.button(close), Qt::LeftButton);
  EXPECT_EQ(model_->state().panel.kind, AppModel::Panel::Kind::logs);
  EXPECT_TRUE(v.button(close).fields().primary);
  EXPECT_EQ(v.button(close).size(), QSize(150, 52));
  EXPECT_EQ(v.button(all).size(), QSize(150, 52));
}

}  // namespace
}  // namespace vantrel::test
