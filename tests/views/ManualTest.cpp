// The manual that comes with the program ("help.html"), read as a person reads it: it names what the
// window shows, its links stay inside it when it is opened as a file, and it reads at phone and
// desktop width.

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include "model/HelpTab.h"
#include "model/ListenControls.h"
#include "model/MenuCommands.h"
#include "platform/ResourceFolder.h"
#include "replay/LogSet.h"
#include "settings/ParamSet.h"
#include "support/ManualSource.h"
#include "support/TempFolder.h"
#include "support/WebDriver.h"
#include "support/app/AppModelProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/WindowTest.h"
#include "views/perf/PerfPage.h"
#include "views/shell/SectionPicker.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/Footer.h"

namespace vantrel::test {
namespace {

using Kind = AppModel::Panel::Kind;
using Phase = LoggerEngine::Phase::Kind;

/// The manual's table of channel keys: each row's key and the title beside it, as a reader sees them.
std::map<std::string, std::string> channelKeyTable(const std::string& html) {
  std::map<std::string, std::string> table;
  const std::size_t from = html.find("id=\"channelkeys\"");
  if (from == std::string::npos) return table;
  const std::string section = html.substr(from, html.find("</table>", from) - from);
  const std::regex row(R"(<tr><td><code>([^<]*)</code></td><td>([^<]*)</td></tr>)");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), row); it != std::sregex_iterator(); ++it) {
    table[visibleText((*it)[1].str())] = visibleText((*it)[2].str());
  }
  return table;
}

/// Every channel a data-folder file may name, with the title a pull gives its column: the catalogue
/// of log columns over the standard and the car-specific parameter tables.
std::map<std::string, std::string> channelCatalogue() {
  std::map<std::string, std::string> titles;
  for (const bool extended : {true, false}) {
    for (const LogSet::Row& row : LogSet::catalog(ParamSet::all(extended, {}))) titles.emplace(row.key, row.label);
  }
  return titles;
}

/// The table row the manual should hold for a channel, to paste when the catalogue has changed.
std::string manualRow(const std::string& key, const std::string& title) {
  std::string escaped;
  for (const char c : title) {
    if (c == '&') escaped += "&amp;";
    else if (c == '<') escaped += "&lt;";
    else if (c == '>') escaped += "&gt;";
    else escaped += c;
  }
  return "<tr><td><code>" + key + "</code></td><td>" + escaped + "</td></tr>";
}

/// The values of every attribute `name` of the manual.
std::vector<std::string> attributeValues(const std::string& html, const std::string& name) {
  std::vector<std::string> values;
  const std::regex attribute("\\s" + name + R"(\s*=\s*["']([^"']*)["'])", std::regex::icase);
  for (auto it = std::sregex_iterator(html.begin(), html.end(), attribute); it != std::sregex_iterator(); ++it) {
    values.push_back((*it)[1].str());
  }
  return values;
}

/// A title without the key named after three blanks at its end ("Record Pull   F5").
std::string withoutKey(const std::string& title) { return title.substr(0, title.find("   ")); }

/// A caption without the number it carries at its end ("SHIFT 7,200").
std::string withoutNumber(const std::string& caption) {
  return collapsed(std::regex_replace(caption, std::regex(R"(\s*[\d,]+$)"), ""));
}

/// What each panel over the board shows, as the manual must name it: its title and its buttons.
std::vector<std::string> panelNames(Kind kind) {
  switch (kind) {
    case Kind::none: return {"MAIN", "PERF", "+ PAGE", "ENGINE SPEED / RPM", "GEAR", "SI-DRIVE", "DISCARD RUN",
                             "RESET BESTS"};
    case Kind::logs: return {"RECORDED PULLS", "VIEW", "REPLAY", "OPEN WITH...", "FOR TUNER", "FOLDER", "DELETE",
                             "LOG COLUMNS", "CLOSE"};
    case Kind::logView: return {"REPLAY", "OPEN WITH...", "CLOSE"};
    case Kind::diag: return {"01 / DEVICES", "RESCAN", "SAVE AND RECONNECT", "WIDEBAND SCAN", "USE AS WIDEBAND",
                             "HUNT A VALUE / THE ETHANOL ADDRESS", "HUNT", "USE AS", "02 / CAR",
                             "GET SUBARU DEFINITIONS", "IMPORT DEFINITION…", "IMPORT PATCH DEFINITION…",
                             "THIS CAR HAS A COBB FLASH", "COBB FLASH: MARKED (UNMARK)", "FIND FROM A ROM IMAGE…",
                             "SAVE PROFILE FOR", "03 / VERIFY — OBD2 AGAINST SSM2", "RUN VERIFY", "04 / FILES",
                             "OPEN THE DATA FOLDER", "WIRE TRACE / HANDSHAKE AND VERIFY"};
    case Kind::codes: return {"TROUBLE CODES", "READ CODES", "CLEAR CODES", "CLOSE"};
    case Kind::logColumns: return {"LOG COLUMNS", "ALL", "NONE", "DEFAULTS", "CLOSE"};
  }
  return {};
}

class ManualTest : public WindowTest {
 protected:
  void SetUp() override { text_ = visibleText(manualSource()); }

  /// Expects the manual to name `name` word for word (runs of blanks as one).
  void expectNamed(const std::string& name, const std::string& what) const {
    EXPECT_NE(text_.find(collapsed(name)), std::string::npos) << what << " \"" << name << "\" is not in the manual";
  }

  /// The footer's captions while the logger is idle, connecting, live, recording and replaying.
  std::set<std::string> footerCaptions() {
    Footer* footer = window_->findChild<Footer*>();
    EXPECT_NE(footer, nullptr);
    if (!footer) return {};
    AppModel::State& state = AppModelProbe::state(models_->log);
    struct Situation {
      Phase phase;
      bool recording;
      bool replay;
    };
    const Situation situations[] = {
        {Phase::idle, false, false}, {Phase::connecting, false, false}, {Phase::live, false, false},
        {Phase::live, true, false},  {Phase::idle, false, true},
    };
    std::set<std::string> captions;
    for (const Situation& s : situations) {
      state.status.phase.kind = s.phase;
      state.status.recording.reset();
      if (s.recording) state.status.recording = home_.path() / "pull.csv";
      state.replay.reset();
      if (s.replay) {
        home_.folder().write("replayed.csv", "Time (sec),RPM (rpm)\n0,3000\n1,3100\n");
        state.replay = std::make_shared<ReplaySource>(home_.path() / "replayed.csv", std::vector<ParamDef>{});
      }
      emit models_->log.changed(AppModel::Aspect::status | AppModel::Aspect::replay | AppModel::Aspect::board);
      for (int i = 0; i < Footer::buttonCount; ++i) captions.insert(footer->button(i).fields().caption.toStdString());
    }
    state.replay.reset();
    state.status = {};
    return captions;
  }

  std::string text_;
};

TEST_F(ManualTest, NamesEverySectionOfTheWindow) {
  const SectionPicker picker;
  for (const SuiteSection section : SuiteState::sections) {
    expectNamed(picker.segment(section).text().toStdString(), "the section");
  }
}

TEST_F(ManualTest, NamesEveryButtonOfTheFooterInEveryStateOfTheLogger) {
  open();
  const std::set<std::string> captions = footerCaptions();
  // CONNECT, CONNECTING…, RECORD PULL, STOP RECORDING, the replay notice, CODES, LOGS, DIAG, GPS,
  // SHIFT and the two steps.
  EXPECT_GE(captions.size(), 12u);
  for (const std::string& caption : captions) expectNamed(withoutNumber(caption), "the footer button");
}

TEST_F(ManualTest, NamesEveryPanelWithItsButtons) {
  for (const Kind kind : {Kind::logView, Kind::none, Kind::logs, Kind::diag, Kind::codes, Kind::logColumns}) {
    for (const std::string& name : panelNames(kind)) expectNamed(name, "the panel item");
  }
}

TEST_F(ManualTest, NamesEveryButtonOfTheListenBar) {
  using ListenPhase = ListenModel::Phase;
  std::set<std::string> captions;
  for (const ListenPhase phase : {ListenPhase::off, ListenPhase::starting, ListenPhase::listening, ListenPhase::failed}) {
    for (const bool recording : {false, true}) {
      for (const bool loggerRunning : {false, true}) {
        const ListenControls bar =
            ListenControls::of({.phase = phase, .recording = recording, .loggerRunning = loggerRunning});
        captions.insert({bar.listen.caption, bar.record.caption, bar.logs.caption});
        if (bar.disconnect) captions.insert(bar.disconnect->caption);
      }
    }
  }
  EXPECT_GE(captions.size(), 7u);
  for (const std::string& caption : captions) expectNamed(caption, "the LISTEN button");
  for (const char* button : {"LISTEN RECORDINGS", "VIEW", "NOTE", "VIDEO", "OPEN WITH...", "FOLDER", "DELETE", "CLOSE",
                             "BACK TO LOG"}) {
    expectNamed(button, "the button");
  }
}

TEST_F(ManualTest, NamesEveryMenuItemAndItsKey) {
  open();
  MenuCommands commands(models_->log, models_->suite, models_->listen, {});
  for (const bool help : {false, true}) {
    models_->suite.setShowHelp(help);
    for (const Menu& menu : commands.menus()) {
      expectNamed(menu.title, "the menu");
      for (const MenuItem& item : menu.items) {
        if (item.kind == MenuItem::Kind::divider) continue;
        expectNamed(withoutKey(item.title()), "the " + menu.title + " menu's item");
        if (!item.shortcut.empty()) expectNamed(item.shortcut, "the key of " + item.title());
      }
    }
  }
}

TEST_F(ManualTest, ListsEveryKeyOfTheCheatSheetUnderKeys) {
  const std::string keysChapter = visibleText(chapter(manualSource(), "keys"));
  ASSERT_FALSE(keysChapter.empty());
  std::vector<const HelpSection*> sections;
  for (const SuiteSection section : SuiteState::sections) {
    for (const HelpSection& part : HelpTab::of(section).sections) sections.push_back(&part);
  }
  sections.push_back(&HelpTab::editionSection());
  int keys = 0;
  for (const HelpSection* section : sections) {
    for (const HelpItem& item : section->items) {
      if (item.kind != HelpItem::Kind::key) continue;
      ++keys;
      EXPECT_NE(keysChapter.find(collapsed(item.text)), std::string::npos)
          << "the cheat sheet's key \"" << item.text << "\" is not listed under Keys";
    }
  }
  EXPECT_GE(keys, 15);
}

TEST_F(ManualTest, ListsEveryChannelKeyWithTheTitleAPullGivesIt) {
  const std::map<std::string, std::string> manual = channelKeyTable(manualSource());
  const std::map<std::string, std::string> catalogue = channelCatalogue();
  ASSERT_GE(catalogue.size(), 40u);
  for (const auto& [key, title] : catalogue) {
    const auto found = manual.find(key);
    EXPECT_TRUE(found != manual.end() && found->second == title)
        << "the manual's channel keys should hold " << manualRow(key, title);
  }
  for (const auto& [key, title] : manual) {
    EXPECT_TRUE(catalogue.contains(key)) << "the manual lists \"" << key << "\", which no file accepts";
  }
  // A page may show any channel the gauge picker offers.
  open();
  for (const ChannelPickerRow& row : models_->log.channelPickerList()) {
    EXPECT_TRUE(manual.contains(row.key)) << "the gauge picker's \"" << row.key << "\" is not among the channel keys";
  }
}

/// The text of `text` from `from` up to `to`; empty when `from` is not there.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  return text.substr(start, text.find(to, start) - start);
}

/// The words in bold in `html`, in order.
std::vector<std::string> boldWords(const std::string& html) {
  static const std::regex bold(R"(<b>([^<]*)</b>)");
  std::vector<std::string> words;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), bold); it != std::sregex_iterator(); ++it) {
    words.push_back(visibleText((*it)[1].str()));
  }
  return words;
}

TEST(ManualPerf, NamesEveryCardOfThePageAmongTheStandingStartOrTheRollingCards) {
  const TempFolder folder;
  const PerfMeter meter(folder.path(), std::nullopt, 75, 0);
  const PerfMeter::Snapshot snapshot = meter.snapshot();
  std::set<std::string> rollKeys;
  for (const PerfMeter::Roll& roll : snapshot.rolls) rollKeys.insert(roll.key);

  std::vector<std::string> standing;
  std::vector<std::string> rolling;
  for (const PerfPage::Card& card : PerfPage::makeCards(snapshot)) {
    (rollKeys.contains(card.key.toStdString()) ? rolling : standing).push_back(card.caption.toStdString());
  }
  ASSERT_FALSE(standing.empty());
  ASSERT_FALSE(rolling.empty());

  // The manual names the standing-start cards in one sentence and the rolling ones in the next,
  // each card in bold: a card added, dropped, renamed or moved between the two fails here.
  const std::string perf = section(manualSource(), "perf");
  const std::string standingSentence = between(perf, "standing-start cards:", "rolling cards");
  const std::string rollingSentence = between(perf, "rolling cards", "</p>");
  const auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(sorted(boldWords(standingSentence)), sorted(standing)) << "the manual's standing-start cards (left)";
  EXPECT_EQ(sorted(boldWords(rollingSentence)), sorted(rolling)) << "the manual's rolling cards (left)";
}

TEST(ManualPerf, GivesTheRunLogsHeaderAsTheProgramWritesIt) {
  const std::string perf = visibleText(section(manualSource(), "perf"));
  EXPECT_NE(perf.find(std::string(PerfMeter::csvHeader)), std::string::npos)
      << "the PERF section should give perf.csv's header: " << PerfMeter::csvHeader;
}

TEST(ManualLinks, EveryLinkStaysInTheManualOrBesideItWhenOpenedAsAFile) {
  const std::string html = manualSource();
  const std::vector<std::string> ids = attributeValues(html, "id");
  const std::set<std::string> anchors(ids.begin(), ids.end());
  EXPECT_EQ(anchors.size(), ids.size()) << "an id is used twice";

  std::vector<std::string> targets = attributeValues(html, "href");
  const std::vector<std::string> sources = attributeValues(html, "src");
  targets.insert(targets.end(), sources.begin(), sources.end());
  ASSERT_GE(targets.size(), 20u);
  for (const std::string& target : targets) {
    ASSERT_FALSE(target.empty());
    // "/" is the file system's root when the manual is opened from the disk.
    EXPECT_NE(target.front(), '/') << target;
    EXPECT_EQ(target.find(':'), std::string::npos) << target << " leaves the manual";
    if (target.front() == '#') {
      EXPECT_TRUE(anchors.contains(target.substr(1))) << target << " has no anchor";
    } else {
      EXPECT_TRUE(std::filesystem::is_regular_file(resourceFile(target))) << target << " is not beside the manual";
    }
  }
}

TEST(ManualLinks, TheBareTextTestsSeeWhatAReaderSees) {
  struct Case {
    std::string html;
    std::string seen;
  };
  const Case cases[] = {
      {"<p>a <b>b</b>\n  c</p>", "a b c"},
      {"<kbd>|&lt;  ‹  ›</kbd>", "|< ‹ ›"},
      {"x<!-- hidden -->y", "x y"},
      {"<style>p { color: red }</style>seen<script>let x = 1;</script>", "seen"},
      {"&amp;lt;", "&lt;"},
  };
  for (const Case& c : cases) EXPECT_EQ(visibleText(c.html), c.seen) << c.html;
}

/// The manual in a real browser, opened from the disk as Help ▸ Full Help (manual) opens it.
class ManualBrowser : public testing::Test {
 protected:
  void SetUp() override {
    if (!WebDriver::available()) GTEST_SKIP() << "chromium and chromium-driver are not installed";
    browser_ = std::make_unique<WebDriver>([] {});
    ASSERT_TRUE(browser_->ready()) << "no browser session";
    folderURL_ = "file://" + resourceFolder().string() + "/";
    browser_->open(folderURL_ + "help.html");
  }

  /// Grabs the window at `width` by `height` CSS pixels, scrolled to `anchor` (none: the top).
  QImage grab(int width, int height, const std::string& anchor, const QString& step) {
    EXPECT_TRUE(browser_->resize(width, height));
    browser_->run(anchor.empty() ? "window.scrollTo(0, 0);"
                                 : "document.getElementById('" + anchor + "').scrollIntoView();");
    const QImage image =
        QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(browser_->screenshotBase64())), "PNG");
    EXPECT_FALSE(image.isNull()) << step.toStdString();
    saveScreenshot(image, step);
    return image;
  }

  /// Whether the page is wider than the window, which a phone shows as a sideways scroll.
  bool overflowsSideways() {
    return browser_->run("return document.documentElement.scrollWidth > window.innerWidth;") == true;
  }

  std::unique_ptr<WebDriver> browser_;
  std::string folderURL_;
};

TEST_F(ManualBrowser, OpenedAsAFileEveryLinkStaysBesideItAndTheGaugesLinkIsHidden) {
  const nlohmann::json links = browser_->run("return Array.from(document.links, link => link.href);");
  ASSERT_TRUE(links.is_array());
  ASSERT_GE(links.size(), 20u);
  for (const nlohmann::json& link : links) {
    const std::string href = link.get<std::string>();
    EXPECT_TRUE(href.starts_with(folderURL_)) << href << " is not beside the manual";
  }
  EXPECT_EQ(browser_->run("return document.getElementById('gauges-link').hidden;"), true);
}

TEST_F(ManualBrowser, ReadsAtPhoneWidthWithoutASidewaysScroll) {
  const QImage top = grab(390, 844, "", "phone_top");
  EXPECT_EQ(browser_->run("return window.innerWidth;"), 390);
  EXPECT_FALSE(overflowsSideways());
  grab(390, 844, "settings", "phone_settings");
  EXPECT_FALSE(overflowsSideways());
  grab(390, 844, "keys", "phone_keys");
  grab(390, 844, "channelkeys", "phone_channel_keys");
  EXPECT_FALSE(overflowsSideways());
}

TEST_F(ManualBrowser, KeyCaptionsKeepTheirBlanksAndCodeWordsStayWhole) {
  // The menus name an item's key after three blanks; a reader must see all three.
  const nlohmann::json caption = browser_->run(
      "return Array.from(document.querySelectorAll('code'), c => c.innerText)"
      ".find(t => t.startsWith('Record Pull')) || '';");
  EXPECT_EQ(caption, std::string("Record Pull   F5"));
  // A code word split at its hyphen ("--no-" / "intro") reads as two words: one without blanks
  // never wraps.
  const nlohmann::json breakable = browser_->run(
      "return Array.from(document.querySelectorAll('code'))"
      ".filter(c => !/\\s/.test(c.textContent))"
      ".filter(c => !['pre', 'nowrap'].includes(getComputedStyle(c).whiteSpace))"
      ".map(c => c.textContent);");
  EXPECT_EQ(breakable, nlohmann::json::array());
}

TEST_F(ManualBrowser, ReadsAtDesktopWidthInOneMeasuredColumn) {
  grab(1280, 900, "", "desktop_top");
  EXPECT_FALSE(overflowsSideways());
  // The text keeps a readable measure instead of running across the whole window.
  const nlohmann::json width = browser_->run("return document.body.getBoundingClientRect().width;");
  ASSERT_TRUE(width.is_number());
  EXPECT_LT(width.get<double>(), 1000);
  EXPECT_GT(width.get<double>(), 600);
  grab(1280, 900, "trouble", "desktop_trouble");
  grab(1280, 900, "files", "desktop_files");
  grab(1280, 900, "words", "desktop_words");
}

}  // namespace
}  // namespace vantrel::test
