// The phone dashboard's own page and manual in a real browser (headless Chromium), against the simulator.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/WebDriver.h"
#include "webdashboard/DashboardFixture.h"

namespace vantrel::test {
namespace {

std::string shipped(const char* name) {
  std::ifstream file(std::filesystem::path(VANTREL_RESOURCES) / name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class DashboardBrowser : public DashboardFixture, public testing::Test {
 protected:
  void SetUp() override {
    if (!WebDriver::available()) GTEST_SKIP() << "chromium and chromium-driver are not installed";
    resources_.write("index.html", shipped("index.html"));
    resources_.write("help.html", shipped("help.html"));
    writeData("settings.txt", "simulate=yes\n");
    serve();
  }

  /// The main thread's work and the display tick, as the running program does them.
  void pump() {
    fakes_.executor.runPending();
    model_->onTick();
    server_.broadcast(*model_);
  }
};

TEST_F(DashboardBrowser, ThePairedPageShowsLiveRpmRecordsAPullAndKeepsTheCookieFromScripts) {
  ASSERT_TRUE(connectedLive());
  WebDriver browser([this] { pump(); });
  ASSERT_TRUE(browser.ready()) << "no browser session";
  browser.open("http://127.0.0.1:" + std::to_string(port()) + "/?token=" + token);

  std::string rpm;
  EXPECT_TRUE(eventually([&] {
    pump();
    const nlohmann::json shown = browser.run("return document.getElementById('rpm').textContent;");
    rpm = shown.is_string() ? shown.get<std::string>() : "";
    return !rpm.empty() && rpm != "-";
  }, 30)) << "rpm reads \"" << rpm << "\"";
  EXPECT_NE(rpm.find_first_of("0123456789"), std::string::npos) << rpm;

  EXPECT_EQ(browser.run("return document.cookie;"), "");

  ASSERT_TRUE(browser.click("#record"));
  ASSERT_TRUE(pumpUntil([&] { return model_->recording(); }, 15));
  EXPECT_TRUE(pumpUntil([&] { return model_->state().status.rows > 2; }, 15));
}

TEST_F(DashboardBrowser, TheServedManualLeadsBackToTheGauges) {
  WebDriver browser([this] { pump(); });
  ASSERT_TRUE(browser.ready()) << "no browser session";
  browser.open("http://127.0.0.1:" + std::to_string(port()) + "/help.html");
  EXPECT_EQ(browser.run("return document.getElementById('gauges-link').hidden;"), false);
  ASSERT_TRUE(browser.click("#gauges-link a"));
  EXPECT_TRUE(eventually([&] {
    pump();
    return browser.run("return document.getElementById('rpm') !== null;") == true;
  }, 30)) << browser.run("return location.href;");
}

}  // namespace
}  // namespace vantrel::test
