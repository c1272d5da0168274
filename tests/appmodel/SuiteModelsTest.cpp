#include <gtest/gtest.h>

#include "appmodel/AppModelFixture.h"
#include "model/SuiteModels.h"

namespace vantrel::test {
namespace {

class SuiteModelsTest : public AppModelFixture, public testing::Test {
 protected:
  SuiteModels& startModels() {
    models_ = std::make_unique<SuiteModels>(QString::fromStdString((home_.path() / "defaults.ini").string()),
                                            QStringList{QStringLiteral("vantrel-log")}, fakes_.services());
    return *models_;
  }

  /// Joins the models; a session it started is stopped at the end of the test.
  void wire() {
    models_->wireModels();
    if (const std::shared_ptr<LoggerEngine>& engine = models_->log.state().engine) engines_.push_back(engine);
  }

  std::unique_ptr<SuiteModels> models_;
};

TEST_F(SuiteModelsTest, WiringGivesListenTheLogger) {
  SuiteModels& models = startModels();
  EXPECT_EQ(models.listen.log, nullptr);
  wire();
  EXPECT_EQ(models.listen.log, &models.log);
}

TEST_F(SuiteModelsTest, ConnectIsRefusedOnlyWhileListenStartsOrListens) {
  SuiteModels& models = startModels();
  wire();
  const std::string refusal =
      "LISTEN is on. CONNECT would ask the ECU after all, with the Accessport on the cable: stop listening first.";
  const std::pair<ListenModel::Phase, std::optional<std::string>> cases[] = {
      {ListenModel::Phase::off, std::nullopt},
      {ListenModel::Phase::starting, refusal},
      {ListenModel::Phase::listening, refusal},
      {ListenModel::Phase::failed, std::nullopt},
  };
  for (const auto& [phase, expected] : cases) {
    models.listen.setPhase(phase);
    EXPECT_EQ(models.log.connectRefusal(), expected) << static_cast<int>(phase);
  }
}

TEST_F(SuiteModelsTest, DisconnectingStopsAListenThatTapsTheLoggersCable) {
  SuiteModels& models = startModels();
  wire();
  models.listen.setPhase(ListenModel::Phase::listening);
  models.listen.setTapping(true);
  models.log.beforeDisconnect();
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::off);
  EXPECT_FALSE(models.listen.tapping());
  EXPECT_EQ(models.listen.status(), "Stopped: the logger was disconnected");
}

TEST_F(SuiteModelsTest, DisconnectingLeavesAListenOnItsOwnCableAlone) {
  SuiteModels& models = startModels();
  wire();
  models.listen.setPhase(ListenModel::Phase::listening);
  models.log.beforeDisconnect();
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::listening);
  EXPECT_EQ(models.listen.status(), "");
}

TEST_F(SuiteModelsTest, WithTheSimulatorOnTheSimulatedSessionStartsAtOnce) {
  writeData("settings.txt", "simulate=yes\n");
  SuiteModels& models = startModels();
  EXPECT_EQ(models.log.state().engine, nullptr);
  wire();
  ASSERT_NE(models.log.state().engine, nullptr);
  EXPECT_TRUE(models.log.state().sessionSimulated);
  EXPECT_TRUE(pumpUntil([&] { return models.log.state().status.phase.kind == LoggerEngine::Phase::Kind::live; }, 30))
      << models.log.state().status.message;

  // Joined once: showing the window again starts nothing new.
  const std::shared_ptr<LoggerEngine> first = models.log.state().engine;
  wire();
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
  models.log.disconnect();
  const LoggerEngine::Status before = models.log.state().status;
  models.listen.setPhase(ListenModel::Phase::starting);
  models.log.connect();
  EXPECT_EQ(models.log.state().engine, nullptr);
  EXPECT_EQ(models.log.state().status.message, before.message);
  EXPECT_EQ(fakes_.prompter.asked, (std::vector<std::string>{"alert: LISTEN is on. CONNECT would ask the ECU after "
                                                             "all, with the Accessport on the cable: stop listening "
                                                             "first."}));
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::starting);
}

TEST_F(SuiteModelsTest, DisconnectStopsListenOnlyWhenItTapsTheLoggersCable) {
  writeData("settings.txt", "simulate=yes\n");
  SuiteModels& models = startModels();
  wire();
  ASSERT_NE(models.log.state().engine, nullptr);
  models.listen.setPhase(ListenModel::Phase::listening);
  models.log.disconnect();
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::listening);

  models.listen.setPhase(ListenModel::Phase::off);
  models.log.connect();
  ASSERT_NE(models.log.state().engine, nullptr);
  engines_.push_back(models.log.state().engine);
  models.listen.setPhase(ListenModel::Phase::listening);
  models.listen.setTapping(true);
  models.log.disconnect();
  EXPECT_EQ(models.listen.phase(), ListenModel::Phase::off);
  EXPECT_EQ(models.listen.status(), "Stopped: the logger was disconnected");
}

TEST(ListenModel, StopSaysWhyAndDoesNothingWhenOff) {
  ListenModel listen;
  listen.stop("the logger was disconnected");
  EXPECT_EQ(listen.status(), "");

  const std::pair<std::optional<std::string>, std::string> reasons[] = {
      {std::nullopt, "Stopped: "},
      {"stopped", "Stopped: "},
      {"the logger let go of the adapter", "Stopped: the logger let go of the adapter"},
  };
  for (const auto& [reason, status] : reasons) {
    listen.setPhase(ListenModel::Phase::starting);
    listen.setRecording(true);
    listen.stop(reason);
    EXPECT_EQ(listen.phase(), ListenModel::Phase::off);
    EXPECT_FALSE(listen.recording());
    EXPECT_EQ(listen.status(), status);
  }
}

class BundledText : public AppModelFixture, public testing::Test {};

TEST_F(BundledText, OpensTheDocumentOfThatNameOrNothing) {
  const TempFolder resources;
  resources.write("LICENSE.txt", "licence\n");
  std::filesystem::create_directory(resources / "NOTICE.txt");
  fakes_.resources = resources.path();
  fakes_.desktop.openSucceeds = false;  // an answer the model ignores
  AppModel& model = start();

  model.openBundledText("MISSING");
  model.openBundledText("NOTICE");  // a folder is no document
  EXPECT_TRUE(fakes_.desktop.opened.empty());

  model.openBundledText("LICENSE");
  EXPECT_EQ(fakes_.desktop.opened, std::vector<std::filesystem::path>{resources / "LICENSE.txt"});
  EXPECT_TRUE(fakes_.prompter.asked.empty());
}

}  // namespace
}  // namespace vantrel::test
