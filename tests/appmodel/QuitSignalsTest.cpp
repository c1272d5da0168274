// A signal that asks the program to end (a logout, `kill`, Ctrl+C in a terminal) ends it as the
// menu's Quit does: through the event loop, with the recording stopped and its files finished.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include <QCoreApplication>
#include <QTimer>

#include "appmodel/AppModelFixture.h"
#include "engine/PullNote.h"
#include "model/QuitSignals.h"
#include "model/SuiteModels.h"
#include "support/SimulatedCable.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

class QuitSignalsTest : public AppModelFixture, public testing::Test {
 protected:
  /// Runs the application's event loop, as the program does, until something quits it; false
  /// when nothing did within 30 s.
  static bool runUntilQuit() {
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      timedOut = true;
      QCoreApplication::quit();
    });
    guard.start(30'000);
    QCoreApplication::exec();
    return !timedOut;
  }

  SimulatedCable cable_;
};

TEST_F(QuitSignalsTest, EachEndsTheProgramThroughItsEventLoop) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    int quits = 0;
    const QuitSignals quitSignals([&] {
      ++quits;
      QCoreApplication::quit();
    });
    QTimer::singleShot(0, [number] { ::kill(::getpid(), number); });
    EXPECT_TRUE(runUntilQuit());
    EXPECT_EQ(quits, 1);
  }
}

TEST_F(QuitSignalsTest, TheHandlersItReplacedArePutBack) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &saved), 0);
  { const QuitSignals quitSignals([] {}); }
  struct sigaction after {};
  ::sigaction(SIGHUP, &saved, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST_F(QuitSignalsTest, SigtermWhileRecordingFinishesTheNoteAndMakesTheTunerCopy) {
  writeData("settings.txt", "openport=" + cable_.path() + "\nsensor_search=no\n");
  SuiteModels models(QString::fromStdString((home_.path() / "defaults.ini").string()),
                     QStringList{QStringLiteral("vantrel-log")}, fakes_.services());
  models.log.connect();
  const auto live = [&] { return models.log.state().status.phase.kind == LoggerEngine::Phase::Kind::live; };
  ASSERT_TRUE(pumpUntil(live, 30));
  models.log.state().engine->setRecord(true);
  ASSERT_TRUE(pumpUntil([&] { return models.log.recording() && models.log.state().status.rows >= 5; }, 30));
  const fs::path recorded = *models.log.state().status.recording;

  // As the program wires it: the signal asks for the quit that the menu's Quit asks for.
  const QuitSignals quitSignals([] { QCoreApplication::quit(); });
  QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
  ASSERT_TRUE(runUntilQuit());

  EXPECT_FALSE(models.log.state().engine->isRunning());
  const std::string note = PullNote::read(recorded).value_or("");
  EXPECT_NE(note.find("\r\nended: "), std::string::npos) << note;
  EXPECT_EQ(note.find("ended: not yet"), std::string::npos) << note;
  const fs::path copy = recorded.parent_path() / "for-tuner" / (recorded.stem().string() + "-accessport.csv");
  EXPECT_TRUE(fs::exists(copy)) << "made before the quit returned: nothing runs after it";
}

}  // namespace
}  // namespace vantrel::test
