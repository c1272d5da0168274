// The phone dashboard's own page and manual in a real browser (headless Chromium), against the simulator.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "support/FakeUSBNodes.h"
#include "support/WebDriver.h"
#include "support/app/ForwardingDashboard.h"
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
    // The model's display tick sends the frames, so they stop when the session ends.
    fakes_.ownDashboard = std::make_unique<ForwardingDashboard>(server_);
    serve();
  }

  /// The main thread's work and the display tick, as the running program does them.
  void pump() {
    fakes_.executor.runPending();
    model_->onTick();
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

  /// A simulated session, live, and its paired page on a phone 360 x 740 CSS pixels once the page's
  /// tiles have come; none, with the step that failed reported, when the session or the browser
  /// did not get that far.
  std::unique_ptr<WebDriver> livePhone() {
    if (!connectedLive()) {
      ADD_FAILURE() << "the simulated session did not go live";
      return nullptr;
    }
    auto browser = std::make_unique<WebDriver>([this] { pump(); });
    if (!browser->ready()) {
      ADD_FAILURE() << "no browser session";
      return nullptr;
    }
    sizePage(*browser, 360, 740);
    if (HasFatalFailure()) return nullptr;
    openLivePage(*browser, 30);
    if (HasFatalFailure()) return nullptr;
    return browser;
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
  const std::unique_ptr<WebDriver> phone = livePhone();
  ASSERT_TRUE(phone);
  WebDriver& browser = *phone;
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

// The page's own clock (milliseconds) at the last frame it was handed and when it first dimmed its
// figures, and whether it ever did while frames still came.
constexpr const char* watchStaleness =
    "window.watched = {lastFrame: null, staleAt: null};"
    " const shown = show;"
    " show = (frame) => { watched.lastFrame = performance.now(); shown(frame); };"
    " new MutationObserver(() => {"
    "  if (document.body.classList.contains('stale') && watched.staleAt === null) watched.staleAt = performance.now();"
    " }).observe(document.body, {attributes: true, attributeFilter: ['class']});"
    " return 0;";

// What a person sees of the page's freshness: the rate beside the link, and how strongly the
// engine speed and one small tile are drawn.
constexpr const char* freshness =
    "const opacity = (element) => getComputedStyle(element).opacity;"
    " return {rate: document.getElementById('state').textContent,"
    "  lit: document.getElementById('state').className,"
    "  big: opacity(document.getElementById('tile-rpm')),"
    "  small: opacity(tiles['boost']),"
    "  rpm: document.getElementById('rpm').textContent};";

bool showsARate(const nlohmann::json& seen) {
  const std::string rate = seen.value("rate", "");
  return rate.size() > 3 && rate.ends_with(" Hz") && seen.value("lit", "") == "live";
}

// After a disconnect the computer sends nothing, so the page itself must notice that its figures
// are old: 2 s after the last frame (they come some 8 a second), and not before.
TEST_F(DashboardBrowser, TheFiguresGoStaleTwoSecondsAfterTheFramesStopAndLiveAgainWhenTheyReturn) {
  const std::unique_ptr<WebDriver> phone = livePhone();
  ASSERT_TRUE(phone);
  WebDriver& browser = *phone;
  browser.run(watchStaleness);

  // Frames keep coming for longer than the page waits: it stays live all along.
  const double watchFrom = browser.run("return performance.now();").get<double>();
  EXPECT_TRUE(eventually([&] {
    pump();
    return browser.run("return performance.now();").get<double>() - watchFrom > 3000;
  }, 30));
  EXPECT_NE(browser.run("return watched.lastFrame;"), nullptr);
  EXPECT_EQ(browser.run("return watched.staleAt;"), nullptr) << "stale while frames came";
  nlohmann::json seen = browser.run(freshness);
  EXPECT_TRUE(showsARate(seen)) << seen;
  EXPECT_EQ(seen["big"], "1") << seen;
  EXPECT_EQ(seen["small"], "1") << seen;
  saveBrowserShot(browser, "live");

  model_->disconnect();
  ASSERT_TRUE(eventually([&] {
    pump();
    return browser.run("return watched.staleAt !== null;") == true;
  }, 15)) << browser.run(freshness);
  const double quiet = browser.run("return watched.staleAt - watched.lastFrame;").get<double>();
  EXPECT_GE(quiet, 1990) << "went stale after " << quiet << " ms without a frame";
  EXPECT_LE(quiet, 2750) << "went stale after " << quiet << " ms without a frame";
  seen = browser.run(freshness);
  // The rate reads as it does when nothing runs; the last figures stay, drawn faintly.
  EXPECT_EQ(seen["rate"], "idle") << seen;
  EXPECT_EQ(seen["lit"], "") << seen;
  EXPECT_EQ(seen["big"], "0.4") << seen;
  EXPECT_EQ(seen["small"], "0.4") << seen;
  EXPECT_NE(seen["rpm"], "-") << seen;
  saveBrowserShot(browser, "stale");

  connect();
  ASSERT_TRUE(goesLive());
  EXPECT_TRUE(eventually([&] {
    pump();
    seen = browser.run(freshness);
    return showsARate(seen) && seen["big"] == "1" && seen["small"] == "1";
  }, 30)) << seen;
  saveBrowserShot(browser, "again");
}

// Gears and counts are whole numbers; every other figure keeps the page's decimals.
TEST_F(DashboardBrowser, AGearOrACountShowsAsAWholeNumber) {
  const std::unique_ptr<WebDriver> phone = livePhone();
  ASSERT_TRUE(phone);
  WebDriver& browser = *phone;
  // The simulated car's ECU reports third gear.
  nlohmann::json shown;
  EXPECT_TRUE(eventually([&] {
    pump();
    shown = browser.run("return tiles['gear_ecu'] ? tiles['gear_ecu'].querySelector('.value').textContent : null;");
    return shown == "3";
  }, 30)) << shown;
  browser.run("tiles['gear_ecu'].scrollIntoView({block: 'center'}); return 0;");
  saveBrowserShot(browser, "gear");

  model_->disconnect();
  struct Case {
    const char* key;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"gear", 3, "3"},         {"gear", 2.5, "3"},      {"gear", 0.5, "1"},         {"gear", 0.4, "N"},
      {"gear_ecu", 0, "N"},     {"gear_ecu", 6, "6"},    {"sidrive", 2, "2"},        {"gps_sats", 7, "7"},
      {"gps_fix", 3, "3"},      {"rpm", 0, "0"},         {"rpm", 812.5, "813"},      {"rpm", -0.4, "0"},
      {"boost", 14, "14.00"},   {"boost", -0.5, "-0.50"}, {"coolant", 190, "190"},   {"inj_pw", 3, "3.00"},
  };
  for (const Case& shownCase : cases) {
    const std::string key = shownCase.key;
    const nlohmann::json frame = {{"rec", false}, {"hz", 8},      {"shift", false},   {"danger", nlohmann::json::array()},
                                  {"held", nlohmann::json::array()}, {"afr", 14.7}, {"afr_name", "AFR"},
                                  {"afr_status", "ok"}, {"v", {{key, shownCase.value}}},
                                  {"min", {{key, shownCase.value}}}, {"max", {{key, shownCase.value}}}};
    const std::string where = key == "rpm" ? "document.getElementById('rpm')" : "tiles['" + key + "'].querySelector('.value')";
    EXPECT_EQ(browser.run("show(" + frame.dump() + "); return " + where + ".textContent;"), nlohmann::json(shownCase.text))
        << key << " " << shownCase.value;
  }
}

// How a tile shows danger: its edge colour and what follows its label's name.
constexpr const char* markings =
    "const marks = (tile) => ({edge: getComputedStyle(tile).borderTopColor,"
    "  after: getComputedStyle(tile.querySelector('.label'), '::after').content});"
    " return {rpm: marks(document.getElementById('tile-rpm')), afr: marks(document.getElementById('tile-afr')),"
    "  marked: marks(tiles['boost']), calm: tiles['coolant'] ? marks(tiles['coolant']) : null};";

// The two big tiles carry the red edge and the "!" as every small tile does, from the car's own
// danger rules, and lose them again one by one.
TEST_F(DashboardBrowser, EngineSpeedAndAirFuelShowDangerAndHeldLikeEveryOtherTile) {
  // Rules that hold all the time on the simulated car, idling or pulling.
  writeData("danger.txt", "rpm > 100\nafr > 5\nboost > -100\n");
  const std::unique_ptr<WebDriver> phone = livePhone();
  ASSERT_TRUE(phone);
  WebDriver& browser = *phone;

  nlohmann::json seen;
  ASSERT_TRUE(eventually([&] {
    pump();
    seen = browser.run(markings);
    const bool read = seen.is_object() && seen["marked"].is_object() && seen["calm"].is_object();
    return read && seen["marked"].value("after", "").find('!') != std::string::npos;
  }, 30)) << seen;
  EXPECT_NE(seen["marked"]["edge"], seen["calm"]["edge"]) << seen;
  for (const char* big : {"rpm", "afr"}) {
    EXPECT_EQ(seen[big], seen["marked"]) << big << " " << seen;
  }
  browser.run("window.scrollTo(0, 0); return 0;");
  saveBrowserShot(browser, "danger");

  // Frames of our own from here on: each big tile in danger, held, both or neither, beside one
  // small tile marked both ways and one calm.
  model_->disconnect();
  struct Case {
    std::vector<std::string> danger;
    std::vector<std::string> held;
  };
  const Case cases[] = {
      {{}, {}},
      {{"rpm"}, {"afr"}},
      {{"afr"}, {"rpm"}},
      {{"rpm", "afr"}, {}},
      {{}, {"rpm", "afr"}},
  };
  for (const Case& marked : cases) {
    nlohmann::json danger = marked.danger, held = marked.held;
    danger.push_back("boost");
    held.push_back("boost");
    const nlohmann::json frame = {{"rec", false},  {"hz", 25},          {"shift", false}, {"danger", danger},
                                  {"held", held},  {"afr", 11.5},       {"afr_name", "AFR"}, {"afr_status", "ok"},
                                  {"v", {{"rpm", 6000}, {"boost", 18}, {"coolant", 190}}},
                                  {"min", nlohmann::json::object()}, {"max", nlohmann::json::object()}};
    seen = browser.run("show(" + frame.dump() + "); " + markings);
    ASSERT_NE(seen["marked"], seen["calm"]) << seen;
    for (const std::string big : {"rpm", "afr"}) {
      const auto has = [&](const std::vector<std::string>& keys) { return std::ranges::find(keys, big) != keys.end(); };
      EXPECT_EQ(seen[big]["edge"], seen[has(marked.danger) ? "marked" : "calm"]["edge"]) << big << " " << frame.dump();
      EXPECT_EQ(seen[big]["after"], seen[has(marked.held) ? "marked" : "calm"]["after"]) << big << " " << frame.dump();
    }
  }
}

// The freshness of the page as a person sees it, and whether it dimmed at once on the first frame
// that came without values, while such frames kept coming.
constexpr const char* watchEmptyFrames =
    "window.empty = {frames: 0, staleAtOnce: null};"
    " const shown = show;"
    " show = (frame) => { shown(frame);"
    "  if (Object.keys(frame.v).length > 0 || frame.afr !== null) return;"
    "  if (empty.frames++ === 0) empty.staleAtOnce = document.body.classList.contains('stale'); };"
    " return 0;";

// A CONNECT that finds no cable leaves a failed session that still sends frames, each without
// values: the page must not go on showing the last figures as the car's.
TEST_F(DashboardBrowser, FramesWithoutValuesDimTheFiguresAtOnceAndValuesBrightenThemAgain) {
  const std::unique_ptr<WebDriver> phone = livePhone();
  ASSERT_TRUE(phone);
  WebDriver& browser = *phone;
  browser.run(watchEmptyFrames);
  nlohmann::json seen = browser.run(freshness);
  ASSERT_TRUE(showsARate(seen)) << seen;

  {
    const FakeUSBNodes noCable({});
    state().simulate = false;
    state().openportPath.reset();
    connect();
    ASSERT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == LoggerEngine::Phase::Kind::failed; }, 30));
  }
  ASSERT_TRUE(eventually([&] {
    pump();
    return browser.run("return empty.frames;").get<int>() >= 5;
  }, 30)) << browser.run("return empty;");
  EXPECT_EQ(browser.run("return empty.staleAtOnce;"), true);
  seen = browser.run(freshness);
  EXPECT_EQ(seen["rate"], "idle") << seen;
  EXPECT_EQ(seen["lit"], "") << seen;
  EXPECT_EQ(seen["big"], "0.4") << seen;
  EXPECT_EQ(seen["small"], "0.4") << seen;
  // The last figures stay to be read, faintly.
  EXPECT_NE(seen["rpm"], "-") << seen;
  saveBrowserShot(browser, "no-values");

  state().simulate = true;
  connect();
  ASSERT_TRUE(goesLive());
  EXPECT_TRUE(eventually([&] {
    pump();
    seen = browser.run(freshness);
    return showsARate(seen) && seen["big"] == "1" && seen["small"] == "1";
  }, 30)) << seen;
}

// Opened while the computer sends nothing, the page has nothing current to show: it says so from
// its first moment, and brightens once the first values come.
TEST_F(DashboardBrowser, BeforeTheFirstValuesThePageReadsIdleAndIsDimmed) {
  WebDriver browser([this] { pump(); });
  ASSERT_TRUE(browser.ready()) << "no browser session";
  ASSERT_NO_FATAL_FAILURE(sizePage(browser, 360, 740));
  browser.open("http://127.0.0.1:" + std::to_string(port()) + "/?token=" + token);
  const std::string opening =
      "return {rate: document.getElementById('state').textContent, lit: document.getElementById('state').className,"
      " big: getComputedStyle(document.getElementById('tile-rpm')).opacity,"
      " afr: getComputedStyle(document.getElementById('tile-afr')).opacity};";
  nlohmann::json seen = browser.run(opening);
  EXPECT_EQ(seen, nlohmann::json({{"rate", "idle"}, {"lit", ""}, {"big", "0.4"}, {"afr", "0.4"}}));
  saveBrowserShot(browser, "opened");

  ASSERT_TRUE(connectedLive());
  EXPECT_TRUE(eventually([&] {
    pump();
    seen = browser.run(opening);
    return seen["big"] == "1" && seen["afr"] == "1" && seen["lit"] == "live";
  }, 30)) << seen;
}

// What the top right says and whether the tiles are dimmed, for each kind of frame: only values
// at a rate, or of a replay, are the car's now; a replay says so in place of a rate.
TEST_F(DashboardBrowser, TheTopRightSaysReplayDuringAReplayAndIdleOnlyOverDimmedFigures) {
  WebDriver browser([this] { pump(); });
  ASSERT_TRUE(browser.ready()) << "no browser session";
  browser.open("http://127.0.0.1:" + std::to_string(port()) + "/?token=" + token);
  struct Case {
    const char* name;
    bool rec;
    double hz;
    std::optional<bool> replay;  // none: a frame from a computer that does not say
    bool values;
    const char* rate;
    const char* lit;
    bool dimmed;
  };
  const Case cases[] = {
      {"live", false, 24.02, false, true, "24.0 Hz", "live", false},
      {"rate not measured yet", false, 0, false, true, "idle", "", true},
      {"rate not said", false, 0, std::nullopt, true, "idle", "", true},
      {"replay", false, 0, true, true, "REPLAY", "replay", false},
      {"replay without values", false, 0, true, false, "REPLAY", "replay", true},
      {"no values", false, 24.02, false, false, "idle", "", true},
      {"recording", true, 24.02, false, true, "REC", "rec", false},
      {"recording, no rate", true, 0, false, true, "REC", "rec", true},
  };
  for (const Case& shownCase : cases) {
    nlohmann::json frame = {{"rec", shownCase.rec},  {"hz", shownCase.hz},  {"shift", false},
                            {"danger", nlohmann::json::array()}, {"held", nlohmann::json::array()},
                            {"afr", nullptr},        {"afr_name", "AFR"},   {"afr_status", "ok"},
                            {"v", nlohmann::json::object()}, {"min", nlohmann::json::object()},
                            {"max", nlohmann::json::object()}, {"poll_ms", nullptr}};
    if (shownCase.replay) frame["replay"] = *shownCase.replay;
    if (shownCase.values) frame["v"] = {{"rpm", 3000}, {"boost", 12}};
    const nlohmann::json seen = browser.run(
        "show(" + frame.dump() + ");"
        " return {rate: document.getElementById('state').textContent, lit: document.getElementById('state').className,"
        "  dimmed: getComputedStyle(document.getElementById('tile-rpm')).opacity === '0.4'};");
    EXPECT_EQ(seen, nlohmann::json({{"rate", shownCase.rate}, {"lit", shownCase.lit}, {"dimmed", shownCase.dimmed}}))
        << shownCase.name;
  }
}

// A replay opened over a live session: the page says REPLAY, not the ended session's rate, shows
// the replayed figures brightly, and RECORD says why it does nothing.
TEST_F(DashboardBrowser, DuringAReplayThePageSaysReplayAndRecordSaysWhy) {
  const std::unique_ptr<WebDriver> phone = livePhone();
  ASSERT_TRUE(phone);
  WebDriver& browser = *phone;
  nlohmann::json seen;
  ASSERT_TRUE(eventually([&] {
    pump();
    seen = browser.run(freshness);
    return showsARate(seen);
  }, 30)) << seen;

  browser.run("const shown = show; show = (frame) => { window.lastFrame = frame; shown(frame); }; return 0;");
  ASSERT_TRUE(replaying());
  EXPECT_TRUE(eventually([&] {
    pump();
    seen = browser.run(freshness);
    return seen["rpm"] == "3000";
  }, 30)) << seen;
  EXPECT_EQ(seen["rate"], "REPLAY") << seen;
  EXPECT_EQ(seen["lit"], "replay") << seen;
  EXPECT_EQ(seen["big"], "1") << seen;
  // The file has no boost: its tile keeps the live session's last figure, faintly, while the
  // replayed channels are bright.
  EXPECT_EQ(seen["small"], "0.4") << seen;
  const nlohmann::json bright = browser.run(
      "return {bright: Object.keys(tiles).filter((key) => getComputedStyle(tiles[key]).opacity === '1').sort(),"
      " replayed: Object.keys(lastFrame.v).filter((key) => key !== 'rpm').sort()};");
  EXPECT_FALSE(bright["replayed"].empty()) << bright;
  EXPECT_EQ(bright["bright"], bright["replayed"]) << bright;
  saveBrowserShot(browser, "replay");

  ASSERT_TRUE(browser.click("#record"));
  nlohmann::json message;
  EXPECT_TRUE(eventually([&] {
    pump();
    message = browser.run("return document.getElementById('message').textContent;");
    return message != "";
  }, 15)) << message;
  EXPECT_EQ(message, "replaying - not recording: exit the replay on the computer and connect to the car to record");
  EXPECT_FALSE(model_->recording());
  EXPECT_EQ(browser.run("return document.getElementById('record').textContent;"), "RECORD");
  saveBrowserShot(browser, "record");
}

// On a reconnect the first values come before the session has measured its rate: no frame of it
// reads "idle" over bright figures, and the rate and bright figures come back together.
TEST_F(DashboardBrowser, AReconnectNeverShowsIdleOverBrightFigures) {
  const std::unique_ptr<WebDriver> phone = livePhone();
  ASSERT_TRUE(phone);
  WebDriver& browser = *phone;
  browser.run(
      "window.seenFrames = []; const shown = show;"
      " show = (frame) => { shown(frame); seenFrames.push({hz: frame.hz, values: Object.keys(frame.v).length,"
      "  rate: document.getElementById('state').textContent,"
      "  dimmed: document.body.classList.contains('stale')}); };"
      " return 0;");

  model_->disconnect();
  connect();
  // Ticks as fast as the program's, not slowed by asking the browser, so that the frames of the
  // first values, before the rate, go out as they do from the program.
  ASSERT_TRUE(eventually([&] {
    pump();
    return model_->state().status.hz > 0;
  }, 30));
  nlohmann::json seen;
  EXPECT_TRUE(eventually([&] {
    pump();
    seen = browser.run(freshness);
    return showsARate(seen) && seen["big"] == "1";
  }, 30)) << seen;
  const nlohmann::json frames = browser.run("return seenFrames;");
  ASSERT_TRUE(frames.is_array() && !frames.empty()) << frames;
  for (const nlohmann::json& frame : frames) {
    if (frame["rate"] == "idle") EXPECT_EQ(frame["dimmed"], true) << frame;
    if (frame["hz"] == 0) EXPECT_EQ(frame["dimmed"], true) << frame;
  }
}

// How many lines the header's title and rate take: each element's height inside its padding over
// the height of one of its lines (its line height, or where that is "normal" its first line's box).
constexpr const char* headerLines =
    "const lines = (element) => { const style = getComputedStyle(element);"
    "  const range = document.createRange(); range.selectNodeContents(element);"
    "  const line = parseFloat(style.lineHeight) || range.getClientRects()[0].height;"
    "  return (element.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)) / line; };"
    " return {title: lines(document.querySelector('header h1')), rate: lines(document.getElementById('state')),"
    "  rateText: document.getElementById('state').textContent, wide: document.documentElement.scrollWidth};";

// On a 360-pixel phone the header keeps "VANTREL LOG" and the rate on one line each, with the live
// link and rate and with the longest link and rate the page shows.
TEST_F(DashboardBrowser, OnA360PixelPhoneTheTitleAndTheRateKeepOneLineEach) {
  const std::unique_ptr<WebDriver> phone = livePhone();
  ASSERT_TRUE(phone);
  WebDriver& browser = *phone;
  ASSERT_TRUE(eventually([&] {
    pump();
    return showsARate(browser.run(freshness)) && browser.run("return document.getElementById('link').textContent;") != "-";
  }, 30)) << browser.run(freshness);

  const std::string widest =
      "text('link', 'Openport 2.0 (Linux) \u00b7 ECU 4B12785207 4B12785207');"
      " const frame = {rec: false, hz: 199.9, shift: false, v: {rpm: 3000}, min: {}, max: {}, danger: [], held: [],"
      " afr: 14.7, afr_name: 'Wideband', afr_status: 'ok'};"
      " show(frame); show = () => {};";  // the stream's next frames leave it standing
  struct Case {
    const char* name;
    std::string before;
    const char* rate;
  };
  for (const Case& shown : {Case{"live", "", nullptr}, Case{"widest", widest, "199.9 Hz"}}) {
    browser.run(shown.before + "; return 0;");
    const nlohmann::json seen = browser.run(headerLines);
    for (const char* part : {"title", "rate"}) {
      ASSERT_TRUE(seen[part].is_number()) << shown.name << " " << seen;
      EXPECT_GT(seen[part].get<double>(), 0.5) << shown.name << " " << part << " " << seen;
      EXPECT_LT(seen[part].get<double>(), 1.5) << shown.name << " " << part << " " << seen;
    }
    if (shown.rate) EXPECT_EQ(seen["rateText"], shown.rate) << seen;
    EXPECT_LE(seen["wide"].get<int>(), 360) << shown.name << " " << seen;
    saveBrowserShot(browser, QString::fromUtf8(shown.name));
  }
}

}  // namespace
}  // namespace vantrel::test
