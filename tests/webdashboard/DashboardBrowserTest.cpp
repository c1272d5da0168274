// The phone dashboard's own page and manual in a real browser (headless Chromium), against the simulator.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QByteArray>
#include <QDir>
#include <QFile>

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

/// Saves what the browser shows as "<suite>_<test>_<step>.png" in $VANTREL_SCREENSHOT_DIR when that
/// is set, beside the widget tests' grabs, for a reviewer to look at.
void saveBrowserShot(WebDriver& browser, const QString& step) {
  const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QString::fromUtf8(test->test_suite_name()) + "_" + QString::fromUtf8(test->name()) + "_" + step;
  QDir().mkpath(folder);
  QFile file(QDir(folder).filePath(name + ".png"));
  const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(browser.screenshotBase64()));
  EXPECT_TRUE(!png.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(png) == png.size()) << name.toStdString();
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

  /// Sizes the window so that the page itself, not the window around it, is `width` x `height`.
  static void sizePage(WebDriver& browser, int width, int height) {
    ASSERT_TRUE(browser.resize(width, height));
    const nlohmann::json inner = browser.run("return [window.innerWidth, window.innerHeight];");
    ASSERT_TRUE(inner.is_array() && inner.size() == 2) << inner;
    ASSERT_TRUE(browser.resize(width + (width - inner[0].get<int>()), height + (height - inner[1].get<int>())));
    ASSERT_EQ(browser.run("return [window.innerWidth, window.innerHeight];"), nlohmann::json({width, height}));
  }

  /// Opens the paired page on a live session and waits until its tiles have come.
  void openLivePage(WebDriver& browser, int tiles) {
    browser.open("http://127.0.0.1:" + std::to_string(port()) + "/?token=" + token);
    nlohmann::json count;
    ASSERT_TRUE(eventually([&] {
      pump();
      count = browser.run("return document.querySelectorAll('#tiles .tile').length;");
      return count.is_number() && count.get<int>() >= tiles;
    }, 30)) << count;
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

// A phone held upright: the controls stay in reach above some forty tiles, each titled in words.
TEST_F(DashboardBrowser, OnAPhoneScreenRecordAndResetStayInReachAndNoTileShowsARawKey) {
  ASSERT_TRUE(connectedLive());
  WebDriver browser([this] { pump(); });
  ASSERT_TRUE(browser.ready()) << "no browser session";
  ASSERT_NO_FATAL_FAILURE(sizePage(browser, 390, 844));
  ASSERT_NO_FATAL_FAILURE(openLivePage(browser, 30));
  // The page is far longer than the screen, so only a bar that stays keeps the buttons in reach.
  EXPECT_GT(browser.run("return document.documentElement.scrollHeight;").get<int>(), 2 * 844);

  const std::string inReach =
      "const inside = (id) => { const r = document.getElementById(id).getBoundingClientRect();"
      " return r.top >= 0 && r.bottom <= window.innerHeight && r.height > 0; };"
      "return inside('record') && inside('reset');";
  EXPECT_EQ(browser.run(inReach), true) << "at the top";
  saveBrowserShot(browser, "top");
  browser.run("window.scrollTo(0, document.documentElement.scrollHeight / 2); return 0;");
  EXPECT_EQ(browser.run(inReach), true) << "half way down";
  browser.run("window.scrollTo(0, document.documentElement.scrollHeight); return 0;");
  EXPECT_EQ(browser.run(inReach), true) << "at the end";
  saveBrowserShot(browser, "end");

  // Every tile's title is words from the description, never the key it stands for.
  const nlohmann::json untitled = browser.run(
      "return Object.keys(tiles).filter((key) => {"
      " const label = tiles[key].querySelector('.label').textContent.trim();"
      " return label === '' || label.toLowerCase() === key.toLowerCase() || label.includes('_'); });");
  EXPECT_EQ(untitled, nlohmann::json::array()) << untitled;
  EXPECT_EQ(browser.run("return tiles['run_s'].querySelector('.label').textContent;"), "Engine run time (s)");
  // Nothing covers the bar's buttons: a click at the end of the page reaches them.
  EXPECT_TRUE(browser.click("#reset"));
}

// A narrow phone held upright, 360 CSS pixels across: the page never scrolls sideways and every
// figure lies whole inside its tile, with the live figures and with the widest the page writes.
TEST_F(DashboardBrowser, OnA360PixelPhoneNothingScrollsSidewaysAndNoFigureIsCut) {
  ASSERT_TRUE(connectedLive());
  WebDriver browser([this] { pump(); });
  ASSERT_TRUE(browser.ready()) << "no browser session";
  ASSERT_NO_FATAL_FAILURE(sizePage(browser, 360, 740));
  ASSERT_NO_FATAL_FAILURE(openLivePage(browser, 30));
  ASSERT_TRUE(eventually([&] {
    pump();
    return browser.run("return document.getElementById('afr').textContent;") != "-";
  }, 30));

  // Figures that stick out of their tile, or tiles that stick out of the page, by id or label.
  const std::string cut =
      "const out = [];"
      " for (const value of document.querySelectorAll('.value')) {"
      "  const tile = value.closest('.tile'); const box = value.getBoundingClientRect();"
      "  const room = tile.getBoundingClientRect();"
      "  if (value.scrollWidth > value.clientWidth || box.right > room.right || room.right > 360 || room.left < 0)"
      "   out.push((value.id || tile.querySelector('.label').textContent) + ' ' + value.textContent); }"
      " return out;";
  // The widest figures the page writes: five digits of engine speed, a negative figure with two
  // decimals, six-digit figures in the small tiles, each meter name and status at their longest.
  const std::string widest =
      "const frame = {rec: true, hz: 25, shift: true, v: {}, min: {}, max: {}, danger: [], held: [],"
      " afr: -99.99, afr_name: 'Innovate LC-2 / LM-2 wideband', afr_status: 'sensor warming up 78 %'};"
      " for (const key of Object.keys(tiles).concat(['rpm'])) {"
      "  frame.v[key] = -99999; frame.min[key] = -99999; frame.max[key] = -99999; frame.danger.push(key); }"
      " frame.v.rpm = 19999; frame.max.rpm = 19999;"
      " show(frame); show = () => {};";  // the stream's next frames leave it standing for the grab
  struct Case {
    const char* name;
    std::string before;
  };
  for (const Case& shown : {Case{"live", ""}, Case{"widest", widest}}) {
    browser.run(shown.before + "; return 0;");
    EXPECT_EQ(browser.run(cut), nlohmann::json::array()) << shown.name;
    EXPECT_LE(browser.run("return document.documentElement.scrollWidth;").get<int>(), 360) << shown.name;
    EXPECT_LE(browser.run("return document.body.scrollWidth;").get<int>(), 360) << shown.name;
    // Nor wider than what the page shows beside a scroll bar of its own.
    EXPECT_EQ(browser.run("const page = document.documentElement; return page.scrollWidth <= page.clientWidth;"), true)
        << shown.name;
    saveBrowserShot(browser, QString::fromUtf8(shown.name));
  }
}

}  // namespace
}  // namespace vantrel::test
