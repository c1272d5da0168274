/*
 * Checks how the logger and LISTEN affect each other once they are joined: CONNECT is refused
 * while LISTEN starts or listens, a disconnect stops a LISTEN that taps the logger's cable, and
 * quitting stops both. The order in a test matters: settings are written first, then startModels()
 * builds the models, then wire() joins them, which with the simulator on starts a session at once.
 * Phases that take time are awaited with pumpUntil(). A small second fixture at the end checks the
 * opening of bundled documents.
 */
#include <gtest/gtest.h>

#include "appmodel/AppModelFixture.h"
#include "model/SuiteModels.h"
#include "support/FakeOpenport.h"
#include "support/FakeUSBNodes.h"

namespace vantrel::test {
namespace {

class SuiteModelsTest : public AppModelFixture, public testing::Test {
 protected:
  // Builds the models over the fixture's folder and fake services without joining them, so a test
  // can look at them before wire(). The reference is good until the next call, which replaces the
  // object that models_ owns.
  SuiteModels& startModels() {
    models_ = std::make_unique<SuiteModels>(QString::fromStdString((home_.path() / "defaults.ini").string()),
                                            QStringList{QStringLiteral("vantrel-log")}, fakes_.services());
    return *models_;
  }

  /// Joins the models; a session it started is stopped at the end of the test.
  void wire() {
    models_->wireModels();
    // Read after the joining, since that is what may start a session. Without the simulator there
    // is no engine, hence the null check. Noting it now matters because disconnect() empties
    // state().engine.
    if (const std::shared_ptr<LoggerEngine>& engine = models_->log.state().engine) engines_.push_back(engine);
  }

  /// Starts LISTEN on the fake Openport, which sends nothing unless told to.
  void listenOnTheFakeCable(SuiteModels& models) {
    // The path goes into the logger's state before start(), so that LISTEN uses the fake cable.
    // Callers have run wire() by then, which gives LISTEN its logger.
    AppModelProbe::state(models.log).openportPath = cable_.path();
    models.listen.start();
  }

  // Declared before models_, so it is destroyed after it: the cable outlasts the models that may
  // still have it open.
  FakeOpenport cable_;
  std::unique_ptr<SuiteModels> models_;
};

TEST_F(SuiteModelsTest, WiringGivesListenTheLogger) {
  SuiteModels& models = startModels();
  EXPECT_EQ(models.listen.log, nullptr);
  wire();
  EXPECT_EQ(models.listen.log, &models.log);
}

TEST_F(SuiteModelsTest, ConnectIsRefusedOnlyWhileListenStartsOrListens) {
  // An empty list of USB nodes makes the first start() fail whatever is plugged into the machine.
  // The later start gets through because it is given the fake cable's path.
  const FakeUSBNodes noCable({});
  SuiteModels& models = startModels();
  wire();
  const std::optional<std::string> refusal =
      "LISTEN is on. CONNECT would ask the ECU after all, with the Accessport on the cable: stop listening first.";
  // An empty optional is the go-ahead. A LISTEN that failed gives it just as one that was never
  // started does.
  EXPECT_EQ(models.log.connectRefusal(), std::nullopt);
  models.listen.start();  // no Openport: failed
  ASSERT_EQ(models.listen.phase(), ListenModel::Phase::failed);
  EXPECT_EQ(models.log.connectRefusal(), std::nullopt);

  listenOnTheFakeCable(models);
  // start() returns before LISTEN listens. The refusal has to hold in this phase already, or a
  // CONNECT could slip in between.
  ASSERT_EQ(models.listen.phase(), ListenModel::Phase::starting);
  EXPECT_EQ(models.log.connectRefusal(), refusal);
  ASSERT_TRUE(pumpUntil([&] { return models.listen.phase() == ListenModel::Phase::listening; }));
  EXPECT_EQ(models.log.connectRefusal(), refusal);
  models.listen.stop("stopped");
  EXPECT_EQ(models.log.connectRefusal(), std::nullopt);
}

TEST_F(SuiteModelsTest, DisconnectingStopsAListenThatTapsTheLoggersCable) {
  writeData("settings.txt", "simulate=yes\n");
  SuiteModels& models = startModels();
  wire();
  ASSERT_TRUE(pumpUntil([&] { return models.log.state().status.phase.kind == LoggerEngine::Phase::Kind::live; }, 30));
  // With the logger live, LISTEN taps its cable instead of opening a source of its own, and so
  // cannot outlast the logger's session.
  models.listen.start();
  ASSERT_TRUE(models.listen.tapping());
  models.log.disconnect();
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::off);
  EXPECT_FALSE(models.listen.tapping());
  EXPECT_EQ(models.listen.statusLine(), "Stopped: the logger was disconnected");
}

TEST_F(SuiteModelsTest, DisconnectingLeavesAListenOnItsOwnCableAlone) {
  SuiteModels& models = startModels();
  wire();
  listenOnTheFakeCable(models);
  ASSERT_TRUE(pumpUntil([&] { return models.listen.phase() == ListenModel::Phase::listening; }));
  // This test has no logger session to disconnect, so the hook is called directly.
  models.log.beforeDisconnect();
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::listening);
  EXPECT_EQ(models.listen.said(), "");
}

TEST_F(SuiteModelsTest, WithTheSimulatorOnTheSimulatedSessionStartsAtOnce) {
  writeData("settings.txt", "simulate=yes\n");
  SuiteModels& models = startModels();
  // Building the models connects nothing, even with the simulator on; the joining does.
  EXPECT_EQ(models.log.state().engine, nullptr);
  wire();
  ASSERT_NE(models.log.state().engine, nullptr);
  EXPECT_TRUE(models.log.state().sessionSimulated);
  EXPECT_TRUE(pumpUntil([&] { return models.log.state().status.phase.kind == LoggerEngine::Phase::Kind::live; }, 30))
      << models.log.state().status.message;

  // Joined once: showing the window again starts nothing new.
  const std::shared_ptr<LoggerEngine> first = models.log.state().engine;
  wire();
  // Compares pointers, so a fresh session that looks the same would fail. Holding `first` keeps
  // the old engine alive, so a new one could not turn up at its address.
  EXPECT_EQ(models.log.state().engine, first);
}

TEST_F(SuiteModelsTest, WithoutTheSimulatorNothingConnects) {
  SuiteModels& models = startModels();
  wire();
  EXPECT_EQ(models.log.state().engine, nullptr);
  EXPECT_EQ(models.log.state().status.phase.kind, LoggerEngine::Phase::Kind::idle);
}

TEST_F(SuiteModelsTest, ConnectWhileListeningOnlySaysWhy) {
  writeData("settings.txt", "simulate=yes\n");
  SuiteModels& models = startModels();
  wire();
  // Ends the session that wire() started. With no engine left, a null engine after connect() shows
  // that no new session began.
  models.log.disconnect();
  const LoggerEngine::Status before = models.log.state().status;
  models.listen.start();
  ASSERT_EQ(models.listen.phase(), ListenModel::Phase::starting);
  models.log.connect();
  EXPECT_EQ(models.log.state().engine, nullptr);
  EXPECT_EQ(models.log.state().status.message, before.message);
  // Comparing the whole list also rules out a second prompt.
  EXPECT_EQ(fakes_.prompter.asked, (std::vector<std::string>{"alert: LISTEN is on. CONNECT would ask the ECU after "
                                                             "all, with the Accessport on the cable: stop listening "
                                                             "first."}));
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::starting);
}

// Two halves: with no logger session LISTEN has its own source and survives disconnect(); with a
// live one it taps the cable and goes down with it.
TEST_F(SuiteModelsTest, DisconnectStopsListenOnlyWhenItTapsTheLoggersCable) {
  writeData("settings.txt", "simulate=yes\n");
  SuiteModels& models = startModels();
  wire();
  models.log.disconnect();
  models.listen.start();  // the simulator: LISTEN's own source
  ASSERT_FALSE(models.listen.tapping());
  models.log.disconnect();
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::starting);

  models.listen.stop("stopped");
  models.log.connect();
  ASSERT_NE(models.log.state().engine, nullptr);
  // This engine came from connect() and not from wire(), so the test has to add it to the list
  // itself.
  engines_.push_back(models.log.state().engine);
  ASSERT_TRUE(pumpUntil([&] { return models.log.state().status.phase.kind == LoggerEngine::Phase::Kind::live; }, 30));
  models.listen.start();
  ASSERT_TRUE(models.listen.tapping());
  models.log.disconnect();
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::off);
  EXPECT_EQ(models.listen.statusLine(), "Stopped: the logger was disconnected");
}

TEST_F(SuiteModelsTest, StopSaysWhyAndDoesNothingWhenOff) {
  writeData("settings.txt", "simulate=yes\n");
  SuiteModels& models = startModels();
  wire();
  models.log.disconnect();
  ListenModel& listen = models.listen;
  // LISTEN is off here, so the reason is dropped and not kept for the status line.
  listen.stop("the logger was disconnected");
  EXPECT_EQ(listen.said(), "");

  // No reason and the plain "stopped" both lead back to the neutral line; another reason is shown
  // after "Stopped: ".
  const std::pair<std::optional<std::string>, std::string> reasons[] = {
      {std::nullopt, "Not listening. LISTEN opens the Openport to receive only: nothing is sent to the car."},
      {"stopped", "Not listening. LISTEN opens the Openport to receive only: nothing is sent to the car."},
      {"the logger let go of the adapter", "Stopped: the logger let go of the adapter"},
  };
  for (const auto& [reason, status] : reasons) {
    // Starting again in each round also shows that a stop, whatever its reason, leaves LISTEN able
    // to start.
    listen.start();
    ASSERT_EQ(listen.phase(), ListenModel::Phase::starting);
    listen.stop(reason);
    EXPECT_EQ(listen.phase(), ListenModel::Phase::off);
    EXPECT_EQ(listen.recording(), nullptr);
    EXPECT_EQ(listen.statusLine(), status);
  }
}

TEST_F(SuiteModelsTest, QuittingStopsListenBeforeTheLogger) {
  writeData("settings.txt", "simulate=yes\n");
  SuiteModels& models = startModels();
  wire();
  ASSERT_TRUE(pumpUntil([&] { return models.log.state().status.phase.kind == LoggerEngine::Phase::Kind::live; }, 30));
  models.listen.start();
  ASSERT_TRUE(pumpUntil([&] { return models.listen.phase() == ListenModel::Phase::listening; }, 30));
  models.prepareForTermination();
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::off);
  // The neutral line proves the order. Had the logger gone first, its disconnect would have
  // stopped the tapping LISTEN and the line would read "Stopped: the logger was disconnected".
  EXPECT_EQ(models.listen.statusLine(), "Not listening. LISTEN opens the Openport to receive only: nothing is sent to the car.");
  // The engine is still in the state after this, stopped but not dropped, whereas disconnect()
  // leaves a null one.
  EXPECT_FALSE(models.log.state().engine->isRunning());
}

class BundledText : public AppModelFixture, public testing::Test {};

TEST_F(BundledText, OpensTheDocumentOfThatNameOrNothing) {
  const TempFolder resources;
  resources.write("LICENSE.txt", "licence\n");
  // The folder bears the full file name, so a check for mere existence would take it for the
  // document.
  std::filesystem::create_directory(resources / "NOTICE.txt");
  fakes_.resources = resources.path();
  AppModel& model = start();

  model.openBundledText("MISSING");
  model.openBundledText("NOTICE");  // a folder is no document
  EXPECT_TRUE(fakes_.desktop.opened.empty());
  EXPECT_TRUE(fakes_.prompter.asked.empty()) << "a document the program lacks is not reported";

  model.openBundledText("LICENSE");
  EXPECT_EQ(fakes_.desktop.opened, std::vector<std::filesystem::path>{resources / "LICENSE.txt"});
  EXPECT_TRUE(fakes_.prompter.asked.empty());
}

}  // namespace
}  // namespace vantrel::test
