// Quitting the window while a pull is written to a slow disk: the window says it is saving, keeps
// painting, and the program ends once the pull's note and its copy for the tuner are written.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "engine/PullNote.h"
#include "model/QuitSignals.h"
#include "support/SimulatedCable.h"
#include "support/SlowSync.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/WindowTest.h"
#include "views/shell/HelpButton.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

const std::string savingBanner = "QUITTING   /   SAVING THE PULL, ITS NOTE AND THE COPY FOR THE TUNER FIRST";

TEST_F(WindowTest, ASignalWhileRecordingOnASlowDiskSavesThePullWhileTheWindowSaysSo) {
  const SimulatedCable cable;
  writeSettings("openport=" + cable.path() + "\nsensor_search=no\n");
  MainWindow& window = open();
  window.show();
  models_->log.connect();
  ASSERT_TRUE(pumpUntil([this] { return live(); }));
  models_->log.state().engine->setRecord(true);
  ASSERT_TRUE(pumpUntil([this] { return models_->log.recording() && models_->log.state().status.rows >= 5; }));
  const fs::path pull = *models_->log.state().status.recording;

  // As the program wires it.
  const QuitSignals quitSignals([&window] { window.requestQuit(); });
  const SlowSync slowDisk(3);
  // Looks at the window while the quit waits, at each size a person may use.
  std::vector<std::string> bannersSeen;
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!models_->log.state().savingForQuit || !bannersSeen.empty()) return;
    for (const auto& [size, name] : std::vector<std::pair<QSize, QString>>{
             {{1100, 719}, "1100x719"}, {{1280, 800}, "1280x800"}, {{1920, 1080}, "1920x1080"}}) {
      const QImage image = grabAt(size);
      saveScreenshot(image, name);
      const QLabel& banner = shell().banner();
      bannersSeen.push_back(banner.text().toStdString());
      // Whole, amber, and clear of the cheat-sheet button.
      EXPECT_GE(banner.width(), banner.sizeHint().width()) << name.toStdString();
      EXPECT_LT(inWindow(banner).right(), inWindow(shell().helpButton()).left()) << name.toStdString();
      EXPECT_GT(pixelsOf(image, inWindow(banner), "#ffb84d"), 0) << name.toStdString();
    }
  });
  look.start();
  bool timedOut = false;
  QTimer::singleShot(120'000, [&] {
    timedOut = true;
    QCoreApplication::quit();
  });
  QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
  EXPECT_EQ(QApplication::exec(), 0);
  ASSERT_FALSE(timedOut);

  EXPECT_EQ(bannersSeen, std::vector<std::string>(3, savingBanner));
  const std::string note = PullNote::read(pull).value_or("");
  EXPECT_NE(note.find("\r\nended: "), std::string::npos) << note;
  EXPECT_EQ(note.find("ended: not yet"), std::string::npos) << note;
  EXPECT_TRUE(fs::exists(pull.parent_path() / "for-tuner" / (pull.stem().string() + "-accessport.csv")));
  const std::string diary = home_.folder().read("Documents/Vantrel Log/session.log");
  EXPECT_NE(diary.find("  saved " + pull.filename().string() + ", "), std::string::npos) << diary;
  EXPECT_GT(slowDisk.syncs(), 0);
}

}  // namespace
}  // namespace vantrel::test
