/*
 * Checks the viewer of one pull: what it shows before and after its file is read, what its buttons
 * do to the model, and that it can be deleted in the middle of a load. A test writes a CSV into a
 * temporary home, opens a viewer on it and runs the event loop until the viewer reports itself
 * loaded. The result of a load arrives through that loop, so checks placed before `finishLoading`
 * see the reading state without racing the load. Button tests click for real and read the outcome
 * from the model's panel, replay and refusal text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include "model/AppModel.h"
#include "platform/NumberText.h"
#include "replay/LogSummary.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/desktop/OpenWithButton.h"
#include "views/logs/DataGrid.h"
#include "views/logs/LogViewer.h"
#include "views/logs/TraceChart.h"
#include "views/shell/LogRootView.h"
#include "views/widgets/BigButton.h"

namespace vantrel::test {
namespace {

// Text edges are blended with the background, so the test looks for pixels near this colour and
// not equal to it.
const char* const bad = "#ff625d";

using Kind = AppModel::Panel::Kind;

/// A pull of `rows` rows at 25 a second, as the engine writes one.
std::string pullText(int rows) {
  std::string text = "Time (sec),RPM (rpm),Boost (psi),AF Sensor #1 Ratio (AFR),Feedback Knock (degrees)\n";
  // Each channel repeats with its own period, so the traces differ. RPM climbs by 37 a row and
  // wraps: row 121 gives 2500 + 4477 = 6977, row 122 gives 2500 + 14 = 2514. Knock is 0 but for
  // rows 0, 97, 194 and so on.
  for (int i = 0; i < rows; ++i) {
    text += NumberText::fixed(i * 0.04, 2) + "," + std::to_string(2500 + (i * 37) % 4500) + "," +
            NumberText::fixed(-5 + (i % 200) * 0.1, 1) + "," + NumberText::fixed(11 + (i % 50) * 0.05, 2) + "," +
            (i % 97 == 0 ? "-1.4" : "0") + "\n";
  }
  return text;
}

class LogViewerTest : public testing::Test {
 protected:
  LogViewerTest() : model_(std::make_unique<AppModel>(fakes_.services())) {}

  // Writing through this reference tells the views nothing; a test relies on the code under test
  // to read the state when it is clicked.
  AppModel::State& state() { return AppModelProbe::state(*model_); }
  std::filesystem::path pull(const std::string& name, const std::string& text) {
    return home_.folder().write("Documents/Vantrel Log/pulls/" + name, text);
  }
  // Sets the panel as well as making the viewer, so that a test can tell a click that leaves the
  // panel from one that keeps it. The size is what the geometry checks count from. The viewer is
  // not shown yet.
  std::unique_ptr<LogViewer> open(const std::filesystem::path& url) {
    model_->setPanel({.kind = Kind::logView, .pull = url});
    auto viewer = std::make_unique<LogViewer>(*model_, url);
    viewer->resize(1100, 760);
    return viewer;
  }
  /// Lets the load come back.
  static void finishLoading(LogViewer& viewer) {
    // A failed ASSERT returns from this helper and not from the test that called it.
    ASSERT_TRUE(eventually([&] {
      QCoreApplication::processEvents();
      return viewer.loaded();
    }));
  }

  // The order matters: the model is built last, over the home and the fakes, and is destroyed
  // before them. Viewers are locals of the tests, so they go before the model they refer to.
  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
};

TEST_F(LogViewerTest, OpenWithSaysWhyWhenTheDesktopCannot) {
  const std::filesystem::path url = pull("pull-20240102-030405.csv", pullText(10));
  fakes_.desktop.openSucceeds = false;
  const std::unique_ptr<LogViewer> viewer = open(url);
  viewer->openWithButton().open({"vantrel-fake-sheet.desktop", "Fake Sheet"});
  EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{"alert: Could not open " + url.string() +
                                                            " with Fake Sheet: no application is set to open it"});
  // Lets the load end while the temporary home still exists.
  finishLoading(*viewer);
}

TEST_F(LogViewerTest, ReadsFirstThenShowsSummaryChartAndGridTogether) {
  const std::filesystem::path url = pull("pull-20240102-030405.csv", pullText(500));
  const std::unique_ptr<LogViewer> viewer = open(url);
  EXPECT_EQ(viewer->title().text(), "PULL-20240102-030405.CSV");
  EXPECT_EQ(viewer->summaryLine().text(), "reading…");
  EXPECT_EQ(viewer->chart(), nullptr);
  EXPECT_EQ(viewer->grid(), nullptr);
  EXPECT_TRUE(viewer->openWithButton().isEnabled());
  EXPECT_EQ(viewer->openWithButton().url(), url);
  saveScreenshot(viewer->grab().toImage());

  finishLoading(*viewer);
  EXPECT_EQ(viewer->summaryLine().text().toStdString(), LogSummary::make(url).line());
  ASSERT_NE(viewer->chart(), nullptr);
  ASSERT_NE(viewer->grid(), nullptr);
  EXPECT_EQ(viewer->chart()->file().time.size(), 500u);
  // Compares addresses: chart and grid must share one parsed file, not hold a copy each.
  EXPECT_EQ(&viewer->chart()->file(), &viewer->grid()->file());

  viewer->show();
  const QImage image = viewer->grab().toImage();
  saveScreenshot(image);
  // 20 padding, the title, 6, the summary line, 12: the chart is 300 high and as wide as the content.
  EXPECT_EQ(viewer->chart()->width(), 1100 - 40);
  EXPECT_EQ(viewer->chart()->height(), 300);
  EXPECT_EQ(viewer->grid()->y() - (viewer->chart()->y() + 300), 10);
  EXPECT_EQ(viewer->replayButton().size(), QSize(160, 52));
  // Maps the far corner of a 160 by 52 button, so CLOSE must end at (1080, 740), 20 in from the
  // right and bottom edges.
  EXPECT_EQ(viewer->closeButton().mapTo(viewer.get(), QPoint(160, 52)), QPoint(1100 - 20, 760 - 20));
  EXPECT_EQ(viewer->openWithButton().mapTo(viewer.get(), QPoint(0, 0)).x(),
            viewer->replayButton().mapTo(viewer.get(), QPoint(0, 0)).x() + 160 + 14);
}

TEST_F(LogViewerTest, TheButtonsWorkWhileTheFileLoads) {
  const std::filesystem::path url = pull("pull-20240102-030405.csv", pullText(50));
  const std::unique_ptr<LogViewer> viewer = open(url);
  // A recording in progress is what makes REPLAY refuse, whichever file is being viewed.
  state().status.recording = url;
  EXPECT_FALSE(viewer->replayError().isVisibleTo(viewer.get()));

  QTest::mouseClick(&viewer->replayButton(), Qt::LeftButton);
  EXPECT_EQ(model_->state().replayError, "Stop recording first (F5).");
  EXPECT_EQ(model_->state().panel.kind, Kind::logView);
  EXPECT_EQ(viewer->replayError().text(), "Stop recording first (F5).");
  EXPECT_TRUE(viewer->replayError().isVisibleTo(viewer.get()));
  EXPECT_EQ(viewer->summaryLine().text(), "reading…");

  viewer->show();
  const QImage image = viewer->grab().toImage();
  saveScreenshot(image);
  const QRect error(viewer->replayError().mapTo(viewer.get(), QPoint(0, 0)), viewer->replayError().size());
  EXPECT_LT(error.bottom(), viewer->replayButton().mapTo(viewer.get(), QPoint(0, 0)).y());
  EXPECT_GT(pixelsNear(image, error, bad, 40), 20);

  QTest::mouseClick(&viewer->closeButton(), Qt::LeftButton);
  EXPECT_EQ(model_->state().panel, AppModel::Panel{.kind = Kind::logs});
  // The clicks and grabs above must not have let the load land, or this test would no longer cover
  // the loading state.
  EXPECT_FALSE(viewer->loaded());
  finishLoading(*viewer);
}

TEST_F(LogViewerTest, ReplayOfAGoodPullLeavesForTheBoard) {
  const std::filesystem::path url = pull("pull-20240102-030405.csv", pullText(50));
  const std::unique_ptr<LogViewer> viewer = open(url);
  finishLoading(*viewer);
  QTest::mouseClick(&viewer->replayButton(), Qt::LeftButton);
  EXPECT_EQ(model_->state().replayError, std::nullopt);
  ASSERT_NE(model_->state().replay, nullptr);
  EXPECT_EQ(model_->state().panel.kind, Kind::none);
}

TEST_F(LogViewerTest, AnUnreadableFileShowsTitleSummaryAndBarOnly) {
  // The file is never written. The load must still end and count as loaded, or `finishLoading`
  // would time out.
  const std::filesystem::path url = home_.path() / "Documents/Vantrel Log/pulls/pull-missing.csv";
  const std::unique_ptr<LogViewer> viewer = open(url);
  finishLoading(*viewer);
  EXPECT_EQ(viewer->title().text(), "PULL-MISSING.CSV");
  EXPECT_EQ(viewer->summaryLine().text().toStdString(), LogSummary::make(url).line());
  EXPECT_NE(viewer->summaryLine().text(), "reading…");
  EXPECT_EQ(viewer->chart(), nullptr);
  EXPECT_EQ(viewer->grid(), nullptr);
  EXPECT_FALSE(viewer->replayError().isVisibleTo(viewer.get()));
  viewer->show();
  saveScreenshot(viewer->grab().toImage());
}

TEST_F(LogViewerTest, AFileWithOneRowShowsTheChartNoticeAndTheRow) {
  const std::unique_ptr<LogViewer> viewer = open(pull("sim-20240102-030405.csv", "Time (sec),RPM (rpm)\n0,1000\n"));
  finishLoading(*viewer);
  ASSERT_NE(viewer->grid(), nullptr);
  // The header line is not a row of the grid.
  EXPECT_EQ(viewer->grid()->table().model()->rowCount(), 1);
  ASSERT_NE(viewer->chart(), nullptr);
}

TEST_F(LogViewerTest, TheTitleIsTheFileNameInCapitals) {
  const struct {
    const char* name;
    const char* title;
  } cases[] = {
      {"pull-20240102-030405.csv", "PULL-20240102-030405.CSV"},
      {"My run_2 (final).Csv", "MY RUN_2 (FINAL).CSV"},
      {"straße.csv", "STRASSE.CSV"},
  };
  // The files need not exist, as the title comes from the path alone. The last case grows by a
  // letter, since the capital form of ß is SS; a letter-by-letter conversion would miss it.
  for (const auto& c : cases) {
    LogViewer viewer(*model_, home_.path() / c.name);
    EXPECT_EQ(viewer.title().text(), QString::fromUtf8(c.title)) << c.name;
    finishLoading(viewer);
  }
}

TEST_F(LogViewerTest, ClosingWhileALargeFileLoadsDropsTheResult) {
  const std::filesystem::path url = pull("pull-20240102-030405.csv", pullText(60'000));
  auto viewer = open(url);
  // The test's own handle on the load, usable after the viewer is gone.
  const std::shared_future<void> pending = viewer->loading();
  viewer.reset();
  pending.wait();
  // Gives a result addressed to the deleted viewer the chance to be delivered. There is nothing to
  // assert: the test passes by not crashing.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST_F(LogViewerTest, TheLogSectionShowsAFreshViewerForEachOpening) {
  const std::filesystem::path url = pull("pull-20240102-030405.csv", pullText(500));
  LogRootView root(*model_);
  root.resize(1280, 800);
  model_->setPanel({.kind = Kind::logView, .pull = url});
  auto* viewer = qobject_cast<LogViewer*>(&root.content());
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->url(), url);
  finishLoading(*viewer);
  root.show();
  saveScreenshot(root.grab().toImage());

  QTest::mouseClick(&viewer->closeButton(), Qt::LeftButton);
  EXPECT_EQ(root.shown().content, LogRootView::Content::logs);
  QCoreApplication::processEvents();

  model_->setPanel({.kind = Kind::logView, .pull = url});
  // The earlier pointer belongs to the closed viewer and must not be used again, so the content is
  // looked up anew.
  viewer = qobject_cast<LogViewer*>(&root.content());
  ASSERT_NE(viewer, nullptr);
  EXPECT_FALSE(viewer->loaded());
  EXPECT_EQ(viewer->summaryLine().text(), "reading…");

  // Clicked before the load has ended: a replay does not wait for the viewer's own reading.
  QTest::mouseClick(&viewer->replayButton(), Qt::LeftButton);
  EXPECT_EQ(root.shown().content, LogRootView::Content::mainBoard);
  EXPECT_NE(root.replayBar(), nullptr);
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace vantrel::test
