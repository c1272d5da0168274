#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QLabel>
#include <QMenuBar>
#include <QTableView>
#include <QHeaderView>
#include <QScrollBar>

#include "platform/NumberText.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "support/TempFolder.h"
#include "support/app/WindowTest.h"
#include "views/listen/ListenRecordingViewer.h"
#include "views/logs/ChartAndGrid.h"
#include "views/logs/DataGrid.h"
#include "views/logs/LogViewer.h"
#include "views/logs/TraceChart.h"
#include "views/desktop/OpenWithButton.h"
#include "views/header/StatusStrip.h"
#include "views/shell/LogRootView.h"
#include "views/widgets/Footer.h"
#include "views/widgets/BigButton.h"

namespace vantrel::test {
namespace {

// A pull of `rows` rows at 25 a second with the charted columns and a dozen more, as the engine
// writes one: wider than the window, so the grid scrolls both ways.
std::string pullText(int rows) {
  std::string text = "Time (sec),RPM (rpm),Boost (psi),AF Sensor #1 Ratio (AFR),Feedback Knock (degrees)";
  for (int c = 0; c < 12; ++c) text += ",Extra " + std::to_string(c) + " (units)";
  text += "\n";
  for (int i = 0; i < rows; ++i) {
    text += NumberText::fixed(i * 0.04, 2) + "," + std::to_string(2500 + (i * 37) % 4500) + "," +
            NumberText::fixed(-5 + (i % 200) * 0.1, 1) + "," + NumberText::fixed(11 + (i % 50) * 0.05, 2) + "," +
            (i % 97 == 0 ? "-1.4" : "0");
    for (int c = 0; c < 12; ++c) text += "," + std::to_string(c * 10 + i % 7);
    text += "\n";
  }
  return text;
}

struct WindowSize {
  QSize window;
  const char* name;
};
// The window's least size with its menu bar, a laptop's screen less its panel, and full HD.
constexpr WindowSize windowSizes[] = {{{1100, 719}, "1100x719"},
                                      {{1366, 740}, "1366x740"},
                                      {{1280, 800}, "1280x800"},
                                      {{1366, 768}, "1366x768"},
                                      {{1920, 1080}, "1920x1080"}};

QRect in(const QWidget& widget, const QWidget& ancestor) {
  return QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size());
}

// Lays out what the load brought, as the event loop would before it paints.
void settle() {
  for (int pass = 0; pass < 3; ++pass) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

// What a viewer stacks, by name, in the viewer's own coordinates.
struct Part {
  const char* name;
  QRect frame;
};

// The whole lines a grab of `viewer` shows in its grid, read from the picture: 26-high bands
// down the time column's leading edge, alternating the panel and the background colour.
int wholeRowsIn(const QImage& image, const QWidget& viewer) {
  const QWidget& lines = *viewer.findChild<DataGrid*>()->table().viewport();
  const QRect frame = in(lines, viewer);
  return stripedBands(image, frame.left() + 2, frame.top(), frame.bottom(), Shade::panel, Shade::bg, 26);
}

// The parts of a loaded viewer of `room` (its own rectangle): none covers another, the buttons lie
// whole inside the room and a click at each one's centre reaches it. The chart, when it shows,
// keeps 300 (`own`) unless the grid would show fewer than five whole rows, and gives way to no
// less than 120; the grid shows fewer only once the chart is down to that floor. A folded chart
// leaves the grid its place; the caller lists the fold button among the buttons.
void checkViewer(QWidget& viewer, std::vector<Part> parts, const std::vector<QWidget*>& buttons, int own,
                 const std::string& at) {
  const ChartAndGrid& stack = *viewer.findChild<ChartAndGrid*>();
  const TraceChart& chart = stack.chart();
  if (chart.isVisible()) parts.push_back({"chart", in(chart, viewer)});
  const QRect room = viewer.rect();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_TRUE(room.contains(parts[i].frame)) << at << ": " << parts[i].name << " leaves the room";
    for (std::size_t j = i + 1; j < parts.size(); ++j) {
      EXPECT_FALSE(parts[i].frame.intersects(parts[j].frame)) << at << ": " << parts[i].name << " and " << parts[j].name;
    }
  }
  for (QWidget* button : buttons) {
    const QRect frame = in(*button, viewer);
    EXPECT_TRUE(button->isVisible()) << at;
    EXPECT_TRUE(room.contains(frame)) << at << ": " << button->objectName().toStdString();
    EXPECT_EQ(viewer.childAt(frame.center()), button) << at;
  }
  const int rows = stack.grid().table().viewport()->height() / 26;
  if (!chart.isVisible()) {
    // Folded: the grid has the chart's place too.
    EXPECT_TRUE(stack.chartFolded()) << at;
    EXPECT_EQ(in(stack.grid(), viewer).top(), in(stack, viewer).top()) << at;
    return;
  }
  EXPECT_LE(chart.height(), own) << at;
  EXPECT_GE(chart.height(), 120) << at;
  // The chart is short only while the grid has no more than its few rows, and the grid shows fewer
  // only once the chart is down to its floor.
  if (chart.height() < own) {
    EXPECT_LE(rows, 5) << at << ", chart " << chart.height();
  }
  if (rows < 5) {
    EXPECT_EQ(chart.height(), 120) << at << ", rows " << rows;
  }
}

class ViewerFit : public WindowTest {
 protected:
  void SetUp() override {
    pull_ = home_.folder().write("Documents/Vantrel Log/pulls/pull-20240102-030405.csv", pullText(600));
    open();
  }

  /// The viewer of the pull, opened in the window at `size` and loaded.
  LogViewer& viewerAt(QSize size) {
    models_->log.setPanel({.kind = AppModel::Panel::Kind::logView, .pull = pull_});
    grabAt(size);
    auto& root = dynamic_cast<LogRootView&>(shell().content());
    auto& viewer = dynamic_cast<LogViewer&>(root.content());
    EXPECT_TRUE(pumpUntil([&] {
      QCoreApplication::processEvents();
      return viewer.loaded();
    }));
    return viewer;
  }

  std::filesystem::path pull_;
};

// The pull viewer in the Log section at every window size, with the cheat sheet shut and open: the
// room is what the masthead, the tachometer band, the status strip and the footer leave.
TEST_F(ViewerFit, ThePullViewerStacksItsPartsApartInTheRoomTheWindowGivesIt) {
  LogViewer& viewer = viewerAt(windowSizes[0].window);
  ASSERT_TRUE(viewer.loaded());
  ASSERT_NE(viewer.chartAndGrid(), nullptr);
  auto& root = dynamic_cast<LogRootView&>(shell().content());
  for (const WindowSize& size : windowSizes) {
    for (const bool help : {false, true}) {
      suite().setShowHelp(help);
      grabAt(size.window);
      settle();
      const QImage image = window_->grab().toImage();
      const std::string at = std::string(size.name) + (help ? " with the cheat sheet" : "");
      // The viewer has the whole room between the status strip and the footer.
      EXPECT_EQ(inWindow(viewer).top(), inWindow(root.statusStrip()).bottom() + 1) << at;
      EXPECT_EQ(inWindow(viewer).bottom(), inWindow(root.footer()).top() - 1) << at;
      QRect buttons = in(viewer.replayButton(), viewer).united(in(viewer.closeButton(), viewer));
      std::vector<QWidget*> clickable{&viewer.replayButton(), &viewer.openWithButton(), &viewer.closeButton()};
      if (viewer.foldButton()->isVisible()) {
        buttons = buttons.united(in(*viewer.foldButton(), viewer));
        clickable.push_back(viewer.foldButton());
      }
      checkViewer(viewer,
                  {{"grid", in(*viewer.grid(), viewer)},
                   {"summary", in(viewer.summaryLine(), viewer)},
                   {"action row", buttons}},
                  clickable, 300, at);
      // With the cheat sheet shut, every size shows at least five whole rows.
      if (!help) {
        EXPECT_GE(wholeRowsIn(viewer.grab().toImage(), viewer), 5) << at;
      }
      saveScreenshot(image, QString::fromUtf8(size.name) + (help ? "_help" : ""));
    }
  }
  suite().setShowHelp(false);

  // A full-HD window keeps the whole chart and shows more than five rows under it, with no fold.
  grabAt(windowSizes[4].window);
  settle();
  EXPECT_EQ(viewer.chart()->height(), 300);
  EXPECT_TRUE(viewer.chart()->isVisible());
  EXPECT_GE(wholeRowsIn(viewer.grab().toImage(), viewer), 5);
  EXPECT_FALSE(viewer.foldButton()->isVisible());
}

// At the window's least size and on a laptop's screen the chart folds behind SHOW CHART and the
// grid shows at least five whole rows; the button brings the chart back whole, and HIDE CHART
// folds it again.
TEST_F(ViewerFit, OnALaptopScreenThePullViewerFoldsItsChartForFiveWholeRows) {
  LogViewer& viewer = viewerAt(windowSizes[0].window);
  ASSERT_TRUE(viewer.loaded());
  for (const WindowSize& size : {windowSizes[0], windowSizes[1]}) {
    grabAt(size.window);
    settle();
    const std::string at = size.name;
    EXPECT_FALSE(viewer.chart()->isVisible()) << at;
    BigButton& fold = *viewer.foldButton();
    EXPECT_TRUE(fold.isVisible()) << at;
    EXPECT_EQ(fold.text(), "SHOW CHART") << at;
    EXPECT_TRUE(viewer.rect().contains(in(fold, viewer))) << at;
    const QImage folded = viewer.grab().toImage();
    saveScreenshot(folded, QString::fromUtf8(size.name) + "_folded");
    EXPECT_GE(wholeRowsIn(folded, viewer), 5) << at;

    QTest::mouseClick(&fold, Qt::LeftButton);
    settle();
    EXPECT_TRUE(viewer.chart()->isVisible()) << at;
    EXPECT_GE(viewer.chart()->height(), 120) << at;
    EXPECT_LT(in(*viewer.chart(), viewer).bottom(), in(*viewer.grid(), viewer).top()) << at;
    EXPECT_EQ(fold.text(), "HIDE CHART") << at;
    EXPECT_TRUE(fold.isVisible()) << at;
    saveScreenshot(viewer.grab().toImage(), QString::fromUtf8(size.name) + "_chart");

    QTest::mouseClick(&fold, Qt::LeftButton);
    settle();
    EXPECT_FALSE(viewer.chart()->isVisible()) << at;
    EXPECT_EQ(fold.text(), "SHOW CHART") << at;
  }
}

// The LISTEN recording viewer, a sheet of its own: at its least size and at each window's size.
TEST_F(ViewerFit, TheListenRecordingViewerStacksItsPartsApartAtEverySize) {
  const std::filesystem::path url =
      home_.folder().write("Documents/Vantrel Log/pulls/listen/listen-20240613-090000.csv", pullText(600));
  ListenRecordingViewer viewer(url);
  viewer.resize(1000, 640);
  viewer.show();
  ASSERT_TRUE(pumpUntil([&] {
    QCoreApplication::processEvents();
    return viewer.loaded();
  }));
  ASSERT_NE(viewer.chartAndGrid(), nullptr);
  std::vector<std::pair<QSize, std::string>> sizes{{{1000, 640}, "1000x640"}};
  for (const WindowSize& size : windowSizes) sizes.emplace_back(size.window, size.name);
  for (const auto& [size, name] : sizes) {
    viewer.resize(size);
    settle();
    EXPECT_EQ(viewer.size(), size.expandedTo(QSize(1000, 640))) << name;
    checkViewer(viewer,
                {{"grid", in(*viewer.grid(), viewer)},
                 {"title", in(viewer.title(), viewer)},
                 {"close row", in(viewer.closeButton(), viewer)}},
                {&viewer.closeButton()}, 280, name);
    const QImage image = viewer.grab().toImage();
    // Without a fold button its chart gives way instead, and never takes the grid's five rows.
    EXPECT_GE(wholeRowsIn(image, viewer), 5) << name;
    saveScreenshot(image, QString::fromStdString(name));
  }
}

// A stack 1000 wide: a pull of a time and an engine speed needs no sideways scroll bar, so the
// header and five rows take 96 + 5 x 26 = 226, and the chart at its floor over them 120 + 10 + 226.
TEST(ChartAndGrid, FoldsItsChartOnlyWithAFoldButtonAndOnlyWhereFiveRowsWouldNotFit) {
  TempFolder folder;
  const std::filesystem::path url = folder.write("pull.csv", "Time (sec),RPM (rpm)\n0,1000\n0.04,1100\n");
  auto file = std::make_shared<const PullFile>(*PullFile::load(url));
  const struct {
    int height;
    bool button;
    bool folded;
    int chart;  // when shown
  } cases[] = {
      {355, true, true, 0},      // a pixel short: folded, the grid from the top
      {355, false, false, 120},  // without the button the chart stays at its floor
      {356, true, false, 120},   // room for the chart at its floor over five rows
      {700, true, false, 300},
  };
  for (const auto& c : cases) {
    const std::string at = std::to_string(c.height) + (c.button ? " with the button" : "");
    QWidget container;
    auto* stack = new ChartAndGrid(file, 300, &container);
    BigButton* fold = c.button ? &stack->foldButton(160, 52) : nullptr;
    if (fold) fold->setParent(&container);
    container.show();
    stack->resize(1000, c.height);
    EXPECT_EQ(stack->chartFolded(), c.folded) << at;
    EXPECT_EQ(stack->chart().isVisible(), !c.folded) << at;
    if (c.folded) {
      EXPECT_EQ(stack->grid().geometry(), QRect(0, 0, 1000, c.height)) << at;
    } else {
      EXPECT_EQ(stack->chart().height(), c.chart) << at;
      EXPECT_EQ(stack->grid().geometry(), QRect(0, c.chart + 10, 1000, c.height - c.chart - 10)) << at;
    }
    if (!fold) continue;
    EXPECT_EQ(fold->isVisible(), c.height < 356) << at;
    if (!c.folded) continue;
    EXPECT_EQ(fold->text(), "SHOW CHART") << at;
    fold->click();
    EXPECT_FALSE(stack->chartFolded()) << at;
    EXPECT_EQ(stack->chart().height(), 120) << at;
    EXPECT_EQ(fold->text(), "HIDE CHART") << at;
    // The chart asked for stays while the room changes, until HIDE CHART.
    stack->resize(1000, c.height - 40);
    EXPECT_TRUE(stack->chart().isVisible()) << at;
    fold->click();
    EXPECT_TRUE(stack->chartFolded()) << at;
  }
}

TEST(ChartAndGrid, TheChartYieldsToItsFloorBeforeTheGridLosesItsFewRows) {
  // A chart of its own 300 over a grid that needs 188 for its few rows, 10 between them.
  struct Case {
    int height;
    int own;
    int chart;
  };
  const Case cases[] = {
      {700, 300, 300},  // room to spare: the grid takes it
      {498, 300, 300},  // just enough for both
      {497, 300, 299},  // the chart gives way first
      {318, 300, 120},  // down to its floor
      {317, 300, 120},  // then the grid gives up rows
      {130, 300, 120},  // all of them
      {129, 300, 119},  // never more than the stack holds
      {10, 300, 0},
      {0, 300, 0},
      {400, 100, 100},  // a chart whose own height is under the floor keeps it
      {250, 100, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChartAndGrid::chartHeightIn(c.height, c.own, 188), c.chart) << c.height << ", own " << c.own;
  }
}

}  // namespace
}  // namespace vantrel::test
