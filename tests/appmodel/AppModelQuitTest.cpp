// Quitting while a pull is open or its copy for the tuner is being written: what the pull's closing
// writes reaches the disk, on a slow one too, before the program ends; a quit with nothing to save
// ends at once.

#include <gtest/gtest.h>

#include <filesystem>

#include <QCoreApplication>

#include "appmodel/AppModelFixture.h"
#include "engine/PullNote.h"
#include "support/SimulatedCable.h"
#include "support/SlowSync.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

/// A model on a simulated car behind the fake cable: its pulls are real ones, which get a copy for
/// the tuner.
class AppModelQuit : public AppModelFixture, public testing::Test {
 protected:
  AppModelQuit() {
    writeData("settings.txt", "openport=" + cable_.path() + "\nsensor_search=no\n");
    start();
  }

  /// A live session writing a pull: its file once a few rows are in it.
  fs::path recordingPull() {
    connect();
    EXPECT_TRUE(goesLive());
    model_->state().engine->setRecord(true);
    EXPECT_TRUE(pumpUntil([&] { return model_->recording() && model_->state().status.rows >= 5; }, 30));
    return model_->state().status.recording.value_or(fs::path());
  }

  /// Quits as the window does, with something to save: the quit must not go on at once, the
  /// window must be told, and the quit must go on within a minute of the event loop running, as the
  /// program runs it while the quit waits.
  ::testing::AssertionResult quitWaitsThenGoesOn() {
    model_->quitWhenSaved([this] { quitGoesOn_ = true; });
    if (quitGoesOn_) return ::testing::AssertionFailure() << "the quit went on at once";
    if (!model_->state().savingForQuit) return ::testing::AssertionFailure() << "the window is not told";
    const bool wentOn = eventually(
        [&] {
          QCoreApplication::processEvents();
          return quitGoesOn_;
        },
        60);
    if (!wentOn) return ::testing::AssertionFailure() << "the quit never went on";
    return ::testing::AssertionSuccess();
  }

  static fs::path tunerCopy(const fs::path& pull) {
    return pull.parent_path() / "for-tuner" / (pull.stem().string() + "-accessport.csv");
  }

  /// The pull's note is finished: its end lines are no longer the placeholders.
  static ::testing::AssertionResult finished(const fs::path& pull) {
    const std::string note = PullNote::read(pull).value_or("");
    if (note.find("\r\nended: ") == std::string::npos || note.find("ended: not yet") != std::string::npos) {
      return ::testing::AssertionFailure() << note;
    }
    return ::testing::AssertionSuccess();
  }

  SimulatedCable cable_;
  bool quitGoesOn_ = false;
};

TEST_F(AppModelQuit, WithNothingToSaveTheQuitGoesOnAtOnceAndConnectsNoMore) {
  const std::shared_ptr<LoggerEngine> engine = connect();
  ASSERT_TRUE(goesLive());
  model_->quitWhenSaved([this] { quitGoesOn_ = true; });
  EXPECT_TRUE(quitGoesOn_);
  EXPECT_FALSE(model_->state().savingForQuit);
  EXPECT_FALSE(engine->isRunning());
  model_->connect();
  EXPECT_EQ(model_->state().engine, engine);
}

TEST_F(AppModelQuit, OnASlowDiskTheQuitWaitsForTheNoteAndTheCopyForTheTuner) {
  const fs::path pull = recordingPull();
  const SlowSync slowDisk(1);
  ASSERT_TRUE(quitWaitsThenGoesOn());
  EXPECT_TRUE(finished(pull));
  EXPECT_TRUE(fs::exists(tunerCopy(pull)));
  EXPECT_NE(readData("session.log").find("  saved " + pull.filename().string() + ", "), std::string::npos);
  EXPECT_GT(slowDisk.syncs(), 0);
}

TEST_F(AppModelQuit, ACopyForTheTunerStillBeingWrittenIsWaitedFor) {
  const fs::path pull = recordingPull();
  model_->state().engine->setRecord(false);
  const SlowSync slowDisk(1);
  // The saved pull's status starts its copy, whose sync takes a second.
  ASSERT_TRUE(pumpUntil([&] { return model_->state().exportedForTuner == pull; }, 30));
  ASSERT_TRUE(quitWaitsThenGoesOn());
  EXPECT_TRUE(fs::exists(tunerCopy(pull)));
}

TEST_F(AppModelQuit, APullADisconnectLeftClosingIsWaitedFor) {
  const fs::path pull = recordingPull();
  const SlowSync slowDisk(1);
  model_->disconnect();
  ASSERT_TRUE(quitWaitsThenGoesOn());
  EXPECT_TRUE(finished(pull));
  EXPECT_TRUE(fs::exists(tunerCopy(pull)));
}

TEST_F(AppModelQuit, AQuitWithoutItsFirstStepStillWaitsForASlowDisk) {
  const fs::path pull = recordingPull();
  const SlowSync slowDisk(1);
  // The pull's file and note take three syncs of a second: more than the session's own wait.
  model_->prepareForTermination();
  EXPECT_TRUE(finished(pull));
  EXPECT_TRUE(fs::exists(tunerCopy(pull)));
}

// A save that hangs (a stuck stick, a lost network share) keeps the quit no longer than its bound:
// the window goes on quitting although the note's save never ends.
TEST_F(AppModelQuit, ASaveThatHangsHoldsTheQuitNoLongerThanItsBound) {
  const fs::path pull = recordingPull();
  SlowSync stuck(SlowSync::Held{".note.txt"});
  model_->quitWhenSaved([this] { quitGoesOn_ = true; }, 0.5);
  EXPECT_FALSE(quitGoesOn_);
  EXPECT_TRUE(model_->state().savingForQuit);
  ASSERT_TRUE(stuck.waitForHeld(20));
  EXPECT_TRUE(eventually(
      [&] {
        QCoreApplication::processEvents();
        return quitGoesOn_;
      },
      20));
  // The bound ended the wait, not the save: it is still held.
  EXPECT_FALSE(finished(pull));
  stuck.release();
}

}  // namespace
}  // namespace vantrel::test
