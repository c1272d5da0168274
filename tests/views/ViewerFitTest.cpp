#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QLabel>
#include <QMenuBar>
#include <QTableView>
#include <QHeaderView>
#include <QScrollBar>

#include "platform/NumberText.h"
#include "support/app/Screenshot.h"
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
constexpr WindowSize windowSizes[] = {
    {{1100, 719}, "1100x719"}, {{1280, 800}, "1280x800"}, {{1366, 768}, "1366x768"}, {{1920, 1080}, "1920x1080"}};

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

// The parts of a loaded viewer of `room` (its own rectangle): none covers another, the buttons lie
// whole inside the room and a click at each one's centre reaches it, the chart keeps 300 (`own`)
// unless the grid would show fewer than three whole rows, and gives way to no less than 120.
void checkViewer(QWidget& viewer, const std::vector<Part>& parts, const std::vector<QWidget*>& buttons, int own,
                 const std::string& at) {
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
  const int chart = parts[0].frame.height();
  const DataGrid& grid = *viewer.findChild<DataGrid*>();
  const int rows = grid.table().viewport()->height() / 26;
  EXPECT_LE(chart, own) << at;
  EXPECT_GE(chart, 120) << at;
  // The chart is short only while the grid has no more than its few rows, and the grid shows fewer
  // only once the chart is down to its floor.
  if (chart < own) {
    EXPECT_LE(rows, 3) << at << ", chart " << chart;
  }
  if (rows < 3) {
    EXPECT_EQ(chart, 120) << at << ", rows " << rows;
  }
}

class ViewerFit : public WindowTest {
 protected:
  void SetUp() override {
    pull_ = home_.folder().write("Documents/Vantrel Log/pulls/pull-20240102-030405.csv", pullText(600));
    open();
  }

  std::filesystem::path pull_;
};

// The pull viewer in the Log section at every window size, with the cheat sheet shut and open: the
// room is what the masthead, the tachometer band, the status strip and the footer leave.
TEST_F(ViewerFit, ThePullViewerStacksItsPartsApartInTheRoomTheWindowGivesIt) {
  models_->log.setPanel({.kind = AppModel::Panel::Kind::logView, .pull = pull_});
  grabAt(windowSizes[0].window);
  auto& root = dynamic_cast<LogRootView&>(shell().content());
  auto& viewer = dynamic_cast<LogViewer&>(root.content());
  ASSERT_TRUE(pumpUntil([&] {
    QCoreApplication::processEvents();
    return viewer.loaded();
  }));
  ASSERT_NE(viewer.chartAndGrid(), nullptr);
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
      const QRect buttons = in(viewer.replayButton(), viewer).united(in(viewer.closeButton(), viewer));
      checkViewer(viewer,
                  {{"chart", in(*viewer.chart(), viewer)},
                   {"grid", in(*viewer.grid(), viewer)},
                   {"summary", in(viewer.summaryLine(), viewer)},
                   {"action row", buttons}},
                  {&viewer.replayButton(), &viewer.openWithButton(), &viewer.closeButton()}, 300, at);
      saveScreenshot(image, QString::fromUtf8(size.name) + (help ? "_help" : ""));
    }
  }
  suite().setShowHelp(false);

  // A full-HD window has the room for the whole chart and more than a few rows, with the bar at
  // the foot; a laptop's keeps three rows under a shorter chart, the bar beside the title.
  grabAt(windowSizes[3].window);
  settle();
  EXPECT_EQ(viewer.chart()->height(), 300);
  EXPECT_GE(viewer.grid()->table().viewport()->height() / 26, 3);
  EXPECT_FALSE(viewer.barBeside());
  EXPECT_GT(in(viewer.actionBar(), viewer).top(), in(*viewer.grid(), viewer).bottom());
  grabAt(windowSizes[1].window);
  settle();
  EXPECT_TRUE(viewer.barBeside());
  EXPECT_LT(in(viewer.actionBar(), viewer).bottom(), in(*viewer.chart(), viewer).top());
  EXPECT_GE(viewer.chart()->height(), 120);
  EXPECT_GE(viewer.grid()->table().viewport()->height() / 26, 3);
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
                {{"chart", in(*viewer.chart(), viewer)},
                 {"grid", in(*viewer.grid(), viewer)},
                 {"title", in(viewer.title(), viewer)},
                 {"close row", in(viewer.closeButton(), viewer)}},
                {&viewer.closeButton()}, 280, name);
    saveScreenshot(viewer.grab().toImage(), QString::fromStdString(name));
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
