#include <gtest/gtest.h>

#include "support/TempFolder.h"
#include "support/app/Screenshot.h"
#include "views/MainWindow.h"

namespace vantrel::test {
namespace {

TEST(MainWindow, TitledAndNeverSmallerThanTheBoards) {
  MainWindow window;
  window.resize(800, 500);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantrel Log"));
  EXPECT_EQ(window.size(), QSize(1100, 700));
  const QImage image = window.grab().toImage();
  EXPECT_EQ(image.size(), QSize(1100, 700));
  saveScreenshot(image);
}

TEST(MainWindow, ScreenshotsGoWhereTheReviewerAsks) {
  const TempFolder folder;
  qputenv("VANTREL_SCREENSHOT_DIR", QByteArray::fromStdString(folder.path().string()));
  MainWindow window;
  saveScreenshot(window.grab().toImage());
  qunsetenv("VANTREL_SCREENSHOT_DIR");
  EXPECT_TRUE(std::filesystem::exists(folder / "MainWindow_ScreenshotsGoWhereTheReviewerAsks.png"));
}

}  // namespace
}  // namespace vantrel::test
