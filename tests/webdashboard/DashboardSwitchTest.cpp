// Logger > Phone Dashboard over the real server, when another socket holds the port.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appmodel/AppModelFixture.h"
#include "dashboard/DashboardServer.h"
#include "support/HeldPort.h"
#include "support/LoopbackClient.h"
#include "support/TempFolder.h"

namespace vantrel::test {
namespace {

// Ends in a newline, so it can be the whole settings file or follow another setting.
constexpr const char* tokenLine = "web_token=0123456789abcdef0123456789abcdef\n";

class DashboardSwitch : public AppModelFixture, public testing::Test {
 protected:
  DashboardSwitch() {
    // The members are built before this body runs, so the port is already held and the folder
    // exists. The real server goes in here because each test calls start() later.
    fakes_.ownDashboard = std::make_unique<DashboardServer>(fakes_.executor, resources_.path(), held_.port(), "127.0.0.1");
  }

  // The cast to a reference throws if the model runs on some other dashboard, so no test can pass
  // against a fake.
  DashboardServer& server() { return dynamic_cast<DashboardServer&>(model_->dashboard()); }

  /// The alert that tells why the dashboard is off, for a port held by another socket.
  std::string portTakenAlert() const {
    return "alert: The phone dashboard is off. / Cannot listen on port " + std::to_string(held_.port()) +
           ": Address already in use. Another program may hold the port, perhaps Vantrel Log running twice. Once it "
           "is free, turn on Logger \u25B8 Phone Dashboard.";
  }

  HeldPort held_;
  TempFolder resources_;
};

TEST_F(DashboardSwitch, TurnedOnWhileThePortIsTakenItStaysOffAndSaysWhyThenWorksOnceThePortIsFree) {
  writeData("settings.txt", tokenLine);
  start();
  // Keeps what the failing start prints out of the test output; the text itself is not checked.
  testing::internal::CaptureStderr();
  model_->setDashboardOn(true);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(model_->state().dashboardOn);
  EXPECT_EQ(server().listeningPort(), 0);
  EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{portTakenAlert()});
  // A switch that failed is not stored, unlike the successful one below, which writes "on".
  EXPECT_EQ(model_->settings().string("web_dashboard"), std::nullopt);

  held_.release();
  model_->setDashboardOn(true);
  EXPECT_TRUE(model_->state().dashboardOn);
  EXPECT_EQ(server().listeningPort(), held_.port());
  EXPECT_TRUE(LoopbackClient::accepts(held_.port()));
  EXPECT_EQ(model_->settings().string("web_dashboard"), "on");
  // Still the one alert from the failed try: success adds none.
  EXPECT_EQ(fakes_.prompter.asked.size(), 1u);
}

TEST_F(DashboardSwitch, SwitchedOnAtStartWhileThePortIsTakenItStartsOffAndSaysWhyOnceTheWindowIsUp) {
  writeData("settings.txt", std::string("web_dashboard=on\n") + tokenLine);
  testing::internal::CaptureStderr();
  // Here start() itself tries to listen, because the stored setting is on.
  start();
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(model_->state().dashboardOn);
  EXPECT_EQ(server().listeningPort(), 0);
  EXPECT_TRUE(fakes_.prompter.asked.empty());  // not before the event loop runs
  // The alert waits as a task on the executor, so it shows only when that work is run.
  fakes_.executor.runPending();
  EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{portTakenAlert()});
  // The choice stays for the next start.
  EXPECT_EQ(model_->settings().string("web_dashboard"), "on");
}

TEST_F(DashboardSwitch, SwitchedOnAtStartWithThePortFreeItIsOnWithoutAnAlert) {
  writeData("settings.txt", std::string("web_dashboard=on\n") + tokenLine);
  // Has to come before start(), which would otherwise find the port taken as in the test above.
  held_.release();
  start();
  // Runs the queued work first, since an alert would show up only then and the empty check below
  // would prove nothing.
  fakes_.executor.runPending();
  EXPECT_TRUE(model_->state().dashboardOn);
  EXPECT_EQ(server().listeningPort(), held_.port());
  EXPECT_TRUE(fakes_.prompter.asked.empty());
}

}  // namespace
}  // namespace vantrel::test
