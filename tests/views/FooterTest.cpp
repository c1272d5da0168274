#include <gtest/gtest.h>

#include <array>
#include <set>

#include <QRegularExpression>
#include <QTest>

#include "link/TwinCheck.h"
#include "support/HeldGpsSource.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/LogSectionFixture.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/Footer.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/WrappedText.h"

namespace vantrel::test {
namespace {

using Kind = AppModel::Panel::Kind;
using Phase = LoggerEngine::Phase::Kind;

enum Button { slot, codes, logs, diag, gps, down, shift, up };

// The bar as wide as the window, at the smallest window, two laptops' and a full-HD screen's.
constexpr int barWidths[] = {1100, 1280, 1366, 1920};

// The words of `text`, as blanks and line breaks part them.
QStringList spaced(const QString& text) {
  return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The width the footer's lines have.
double textRoom(const Footer& f) { return f.textArea().width() - 8; }

class FooterTest : public LogSectionTest {
 protected:
  Footer& footer(int width = 1600) {
    if (!model_) start();
    return make<Footer>(width, Footer::barHeight);
  }
  void click(Footer& f, Button b) { QTest::mouseClick(&f.button(b), Qt::LeftButton); }
  void openReplay() {
    state().replay = std::make_shared<ReplaySource>(
        home_.folder().write("pull.csv", "Time (sec),RPM (rpm)\n0,3000\n1,3100\n"), std::vector<ParamDef>{});
  }
};

// The look of one button: caption, enabled, primary, on, armed.
struct Look {
  QString caption;
  bool enabled = true;
  bool primary = false;
  bool on = false;
  bool armed = false;

  bool operator==(const Look&) const = default;
};

Look lookOf(const BigButton& b) {
  const BigButton::Fields& f = b.fields();
  return {f.caption, f.enabled, f.primary, f.on, f.armed};
}

std::ostream& operator<<(std::ostream& out, const Look& l) {
  return out << l.caption.toStdString() << " enabled " << l.enabled << " primary " << l.primary << " on " << l.on
             << " armed " << l.armed;
}

TEST_F(FooterTest, TheButtonsFollowReplayPhaseRecordingAndPanel) {
  struct Case {
    bool replay;
    Phase phase;
    bool recording;
    Kind panel;
    Look first;
    Look codes;
    Look logs;
    Look diag;
    Look gps;
  };
  const QString record = QStringLiteral("RECORD PULL  /  F5");
  const QString stop = QStringLiteral("STOP RECORDING  /  F5");
  const Case cases[] = {
      {false, Phase::idle, false, Kind::none, {"CONNECT", true, true}, {"CODES", false}, {"LOGS"}, {"DIAG"}, {"GPS"}},
      {false, Phase::failed, false, Kind::diag, {"CONNECT", true, true}, {"CODES", false}, {"LOGS"}, {"DIAG", true, true},
       {"GPS"}},
      {false, Phase::connecting, false, Kind::logs, {"CONNECTING…", false, true}, {"CODES", false}, {"LOGS", true, true},
       {"DIAG"}, {"GPS"}},
      {false, Phase::live, false, Kind::codes, {record, true, true}, {"CODES", true, true}, {"LOGS"}, {"DIAG"}, {"GPS"}},
      {false, Phase::live, true, Kind::logColumns, {stop, true, true, true}, {"CODES"}, {"LOGS", true, true}, {"DIAG"},
       {"GPS"}},
      {false, Phase::live, false, Kind::logView, {record, true, true}, {"CODES"}, {"LOGS", true, true}, {"DIAG"}, {"GPS"}},
      {true, Phase::idle, false, Kind::none, {"REPLAYING - NOT RECORDING", false}, {"CODES", false}, {"LOGS"}, {"DIAG"},
       {"GPS", false}},
      // A replay notice wins over a live phase.
      {true, Phase::live, false, Kind::codes, {"REPLAYING - NOT RECORDING", false}, {"CODES", false, true}, {"LOGS"},
       {"DIAG"}, {"GPS", false}},
  };
  Footer& f = footer();
  for (const Case& c : cases) {
    state().replay.reset();
    if (c.replay) openReplay();
    state().status.phase.kind = c.phase;
    state().status.recording.reset();
    if (c.recording) state().status.recording = "/tmp/pull.csv";
    state().panel = {c.panel, c.panel == Kind::logView ? "/tmp/pull.csv" : ""};
    changed(AppModel::Aspect::status | AppModel::Aspect::board | AppModel::Aspect::replay);
    const std::string at = "case " + std::to_string(&c - cases);
    EXPECT_EQ(lookOf(f.button(slot)), c.first) << at;
    EXPECT_EQ(lookOf(f.button(codes)), c.codes) << at;
    EXPECT_EQ(lookOf(f.button(logs)), c.logs) << at;
    EXPECT_EQ(lookOf(f.button(diag)), c.diag) << at;
    EXPECT_EQ(lookOf(f.button(gps)), c.gps) << at;
  }
  saveScreenshot(f.grab().toImage());
}

TEST_F(FooterTest, TheBarsSizesAndOrder) {
  Footer& f = footer();
  EXPECT_EQ(f.height(), 78);
  const int widths[] = {280, 120, 120, 120, 110, 56, 190, 56};
  int x = 12;
  for (int i = 0; i < Footer::buttonCount; ++i) {
    if (i == down) x += 4;
    EXPECT_EQ(f.button(i).geometry(), QRect(x, 11, widths[i], 56)) << i;
    EXPECT_EQ(f.button(i).fields().size, 12) << i;
    x += widths[i] + 10;
  }
  EXPECT_EQ(f.textArea().x(), x);
  EXPECT_EQ(f.textArea().geometry().right(), 1600 - 12 - 1);
  const QImage image = f.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(colorAt(image, {5, 40}), Shade::panel);
}

// Too narrow for every button at its own width and 300 for the text: at 1280, at the smallest
// window (1100) and at the smallest window with the cheat sheet open (1100 - 380 - 1). The buttons
// give way to their whole captions before the text gives up any of its 300; there, while
// recording, they are at their least and the text has the rest.
TEST_F(FooterTest, InANarrowBarTheButtonsNarrowAndTheTextKeepsItsRoom) {
  const int widths[] = {280, 120, 120, 120, 110, 56, 190, 56};
  for (const int barWidth : {1280, 1100, 719}) {
    for (const bool live : {false, true}) {
      Footer& f = footer(barWidth);
      state().status.phase.kind = live ? Phase::live : Phase::idle;
      state().status.recording.reset();
      if (live) state().status.recording = "/tmp/pull.csv";
      changed(AppModel::Aspect::status);
      const std::string at = std::to_string(barWidth) + (live ? " recording" : " idle");
      int left = 12;
      for (int i = 0; i < Footer::buttonCount; ++i) {
        if (i == down) left += 4;
        const BigButton& b = f.button(i);
        EXPECT_EQ(b.geometry().left(), left) << at << ", button " << i;
        EXPECT_EQ(b.geometry().top(), 11) << at << ", button " << i;
        EXPECT_EQ(b.height(), 56) << at << ", button " << i;
        EXPECT_LT(b.width(), widths[i]) << at << ", button " << i;
        // Shrunk, never cut; at full size while the bar has room for it.
        const BigButton::FittedCaption caption = BigButton::fitCaption(b.fields().caption, 16, b.width() - 12);
        EXPECT_EQ(caption.text, b.fields().caption) << at << ", button " << i;
        if (barWidth > 719) {
          EXPECT_DOUBLE_EQ(caption.pixels, 16) << at << ", button " << i;
        }
        left += b.width() + 10;
      }
      EXPECT_EQ(f.textArea().x(), left) << at;
      EXPECT_EQ(f.textArea().geometry().right(), barWidth - 12 - 1) << at;
      // Each button's width is rounded down on its own, which leaves the text a few points more.
      const int least = barWidth == 719 && live ? 240 : 300;
      EXPECT_GE(f.textArea().width(), least) << at;
      if (least == 300) {
        EXPECT_LE(f.textArea().width(), 300 + Footer::buttonCount) << at;
      }
      saveScreenshot(f.grab().toImage(), QString::fromStdString(at).replace(' ', '_'));
    }
  }
}

TEST_F(FooterTest, TheButtonsWidenAgainWithTheBar) {
  Footer& f = footer(719);
  EXPECT_LT(f.button(slot).width(), 280);
  f.resize(1600, Footer::barHeight);
  settle();
  EXPECT_EQ(f.button(slot).width(), 280);
  EXPECT_EQ(f.button(up).width(), 56);
  EXPECT_EQ(f.textArea().width(), 1600 - 12 - 1148);
}

TEST_F(FooterTest, TheWholeTextIsTheTextsHoverHelp) {
  start();
  std::string fault = "the card";
  for (int i = 0; i < 40; ++i) fault += " would not take row " + std::to_string(i);
  state().status.recordFault = fault;
  Footer& f = footer(719);
  const QString whole = QStringLiteral("NOT RECORDING - ") + QString::fromStdString(fault) + QStringLiteral("\nF5 tries again");
  EXPECT_NE(f.shownText(), whole);
  EXPECT_EQ(f.textArea().toolTip(), whole);
  state().status.recordFault.reset();
  changed(AppModel::Aspect::status);
  EXPECT_EQ(f.textArea().toolTip(), QString::fromStdString(model_->footerText().text()));
}

TEST_F(FooterTest, ConnectRunsTheModelsConnectAndTheRefusalIsShown) {
  start();
  model_->connectRefusal = [] { return std::optional<std::string>("not now"); };
  Footer& f = footer();
  click(f, slot);
  ASSERT_EQ(fakes_.prompter.asked.size(), 1u);
  EXPECT_EQ(fakes_.prompter.asked[0], "alert: not now");
}

TEST_F(FooterTest, TheGpsHelpIsTheSourcesStatusOrOff) {
  Footer& f = footer();
  EXPECT_EQ(f.button(gps).toolTip(), QStringLiteral("GPS: off"));
  state().gps = std::make_shared<HeldGpsSource>();
  state().gpsLight = AppModel::GpsLight::looking;
  changed(AppModel::Aspect::switches);
  EXPECT_EQ(f.button(gps).toolTip(), QStringLiteral("GPS: held"));
  EXPECT_EQ(lookOf(f.button(gps)), (Look{"GPS", true, false, false, true}));
  state().gpsLight = AppModel::GpsLight::connected;
  changed(AppModel::Aspect::switches);
  EXPECT_EQ(lookOf(f.button(gps)), (Look{"GPS", true, true}));
}

TEST_F(FooterTest, ThePanelButtonsOpenAndCloseTheirPanels) {
  Footer& f = footer();
  state().status.phase.kind = Phase::live;
  changed(AppModel::Aspect::status);
  const auto panel = [&] { return model_->state().panel.kind; };
  click(f, codes);
  EXPECT_EQ(panel(), Kind::codes);
  click(f, codes);
  EXPECT_EQ(panel(), Kind::none);
  click(f, diag);
  EXPECT_EQ(panel(), Kind::diag);
  click(f, logs);  // from DIAG to the list
  EXPECT_EQ(panel(), Kind::logs);
  click(f, logs);
  EXPECT_EQ(panel(), Kind::none);
  for (const AppModel::Panel& from : {AppModel::Panel{Kind::logView, "/tmp/pull.csv"}, AppModel::Panel{Kind::logColumns}}) {
    model_->setPanel(from);
    click(f, logs);
    EXPECT_EQ(panel(), Kind::logs);
  }
  click(f, diag);
  click(f, diag);
  EXPECT_EQ(panel(), Kind::none);
}

TEST_F(FooterTest, AReplayLeavesItsNoticeAndCodesInert) {
  Footer& f = footer();
  openReplay();
  changed(AppModel::Aspect::replay);
  click(f, slot);
  click(f, codes);
  click(f, gps);
  EXPECT_EQ(model_->state().panel.kind, Kind::none);
  EXPECT_EQ(fakes_.gpsRequests, 0);
  EXPECT_FALSE(model_->state().gps);
  click(f, logs);
  EXPECT_EQ(model_->state().panel.kind, Kind::logs);
}

TEST_F(FooterTest, TheShiftSpeedStepsByAHundredWithinItsRange) {
  Footer& f = footer();
  model_->setShiftRpm(6500);
  EXPECT_EQ(f.button(shift).fields().caption, QStringLiteral("SHIFT 6,500"));
  click(f, up);
  EXPECT_EQ(model_->state().shiftRpm, 6600);
  EXPECT_EQ(f.button(shift).fields().caption, QStringLiteral("SHIFT 6,600"));
  click(f, down);
  click(f, down);
  EXPECT_EQ(model_->state().shiftRpm, 6400);
  model_->setShiftRpm(1000);
  click(f, down);
  EXPECT_EQ(model_->state().shiftRpm, 1000);
  EXPECT_EQ(f.button(shift).fields().caption, QStringLiteral("SHIFT 1,000"));
  model_->setShiftRpm(9000);
  click(f, up);
  EXPECT_EQ(model_->state().shiftRpm, 9000);
  EXPECT_NE(readData("settings.txt").find("shift_rpm=9000"), std::string::npos);
}

TEST_F(FooterTest, TheShiftPromptTakesAWholeNumberAndClampsIt) {
  struct Case {
    std::optional<std::string> answer;  // none: Cancel, or an empty answer
    std::int64_t expected;
  };
  const Case cases[] = {
      {"7200", 7200}, {"99999", 9000}, {"6,800 rpm", 6800}, {"12", 1000}, {"rpm", 6500},
      {std::nullopt, 6500}, {"123456789012345678901234567890", 6500},
  };
  Footer& f = footer();
  for (const Case& c : cases) {
    model_->setShiftRpm(6500);
    fakes_.prompter.asked.clear();
    fakes_.prompter.initialTexts.clear();
    fakes_.prompter.textAnswers = {c.answer};
    click(f, shift);
    EXPECT_EQ(model_->state().shiftRpm, c.expected) << c.answer.value_or("(cancel)");
    ASSERT_EQ(fakes_.prompter.asked.size(), 1u);
    EXPECT_EQ(fakes_.prompter.asked[0], "text: Shift light");
    EXPECT_EQ(fakes_.prompter.informativeTexts.at(0), "Flash the screen at (rpm):");
    EXPECT_EQ(fakes_.prompter.initialTexts.at(0), "6500");
  }
}

TEST_F(FooterTest, TheFooterTextIsDimOrRedOnTwoLines) {
  Footer& f = footer();
  EXPECT_EQ(f.shownText(), QString::fromStdString(model_->footerText().text()));
  QImage image = f.grab().toImage();
  const QRect text = f.textArea().geometry();
  EXPECT_GT(pixelsNear(image, text, Shade::dim, 24), 20);
  EXPECT_EQ(pixelsNear(image, text, Shade::bad, 24), 0);

  state().status.recordFault = "the disk is full";
  changed(AppModel::Aspect::status);
  image = f.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(f.shownText(), QStringLiteral("NOT RECORDING - the disk is full\nF5 tries again"));
  EXPECT_GT(pixelsNear(image, text, Shade::bad, 24), 20);
}

// The system's usual reasons for a recording that failed or stopped, and the footer's fixed texts,
// at the bar of every window from the smallest: every word shown, none cut, on the footer's two
// lines; the hover the whole fault.
TEST_F(FooterTest, TheUsualFaultsAndTheFixedTextsShowEveryWordAtEveryWindow) {
  start();
  const char* const reasons[] = {"No space left on device", "File too large",      "Permission denied",
                                 "Read-only file system",   "Disk quota exceeded", "Input/output error",
                                 "Not a directory",         "No such file or directory"};
  struct Case {
    std::string name;
    std::string fault;  // none: the fixed text of the phase
    bool replay = false;
    std::string shown;
  };
  std::vector<Case> cases;
  for (const char* reason : reasons) {
    cases.push_back({reason, std::string("writing sim-20261217-151726.csv failed: ") + reason, false,
                     std::string("NOT RECORDING - ") + reason + "\nF5 tries again"});
  }
  cases.push_back({"how to connect", "", false,
                   "Plug the Openport into the computer and the car,\nkey on, then press CONNECT."});
  cases.push_back({"replay", "", true, "Space play/pause   left/right 5 s\nNot recording - no car is being read."});
  for (const int width : barWidths) {
    Footer& f = footer(width);
    for (const Case& c : cases) {
      state().replay.reset();
      if (c.replay) openReplay();
      state().status.recordFault.reset();
      if (!c.fault.empty()) state().status.recordFault = c.fault;
      changed(AppModel::Aspect::status | AppModel::Aspect::replay);
      const QString shown = f.shownText();
      const std::string at = std::to_string(width) + ", " + c.name + ": " + shown.toStdString();
      EXPECT_EQ(spaced(shown), spaced(QString::fromStdString(c.shown))) << at;
      EXPECT_LE(shown.count('\n'), 1) << at;
      EXPECT_EQ(WrappedText::lineCount(shown, systemFont(38.0 / 3.0), textRoom(f)), shown.count('\n') + 1) << at;
      const std::string hover = c.fault.empty() ? c.shown : "NOT RECORDING - " + c.fault + "\nF5 tries again";
      EXPECT_EQ(f.textArea().toolTip().toStdString(), hover) << at;
      if (width == 1100) {
        saveScreenshot(f.grab().toImage(), QString::fromStdString(c.name).replace(' ', '_'));
      }
    }
  }
}

// The COBB channels' warning is longer than the footer of any but the widest window: its start, cut
// after a whole word, and the pointer to DIAG whole; the hover has the whole warning.
TEST_F(FooterTest, TheTwinWarningKeepsItsStartAndThePointerToDiag) {
  start();
  const QString warning = QString::fromStdString("COBB CHANNELS: " + TwinCheck::disagreeWarning());
  const QStringList all = spaced(warning);
  const QStringList diag = spaced(QStringLiteral("DIAG has the numbers"));
  for (const int width : barWidths) {
    Footer& f = footer(width);
    state().status.phase.kind = Phase::live;
    state().status.twinDisagrees = true;
    changed(AppModel::Aspect::status);
    const QString shown = f.shownText();
    const std::string at = std::to_string(width) + ": " + shown.toStdString();
    QStringList words = spaced(shown);
    ASSERT_GT(words.size(), diag.size() + 3) << at;
    EXPECT_EQ(words.mid(words.size() - diag.size()), diag) << at;
    words = words.mid(0, words.size() - diag.size());
    // Whole where two lines hold it (the bar of a full-HD window), else cut.
    if (words.last().endsWith(QChar(0x2026))) {
      words.last().chop(1);
      EXPECT_EQ(words, all.mid(0, words.size())) << at;
    } else {
      EXPECT_EQ(words, all) << at;
    }
    EXPECT_EQ(words.size() == all.size(), width == 1920) << at;
    EXPECT_EQ(WrappedText::lineCount(shown, systemFont(38.0 / 3.0), textRoom(f)), 2) << at;
    EXPECT_EQ(f.textArea().toolTip(), warning + QStringLiteral("\nDIAG has the numbers")) << at;
    saveScreenshot(f.grab().toImage(), QString::number(width));
  }
}

// The saved pull's footer and the recording's keep the file's name and the rows whole and let its
// folders give way from their start; the hover has the whole path.
TEST_F(FooterTest, TheSavedAndRecordingFootersKeepTheFileNameWhole) {
  start();
  const std::string folders = "/home/someone/Documents/Vantrel Log/pulls/";
  const std::string name = "sim-20261217-151726.csv";
  // The text of `shown` with the blanks a line break took and "…/" put back, against `whole`:
  // what remains of the folders is their end, everything else is whole.
  const auto checkPath = [&](const QString& shown, const std::string& before, const std::string& after,
                             const std::string& at) {
    QString compact = shown;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    const auto bare = [](std::string text) {
      return QString::fromStdString(text).remove(QRegularExpression(QStringLiteral("\\s")));
    };
    ASSERT_TRUE(compact.startsWith(bare(before))) << at;
    ASSERT_TRUE(compact.endsWith(bare(name + after))) << at;
    const QString kept = compact.mid(bare(before).size(), compact.size() - bare(before + name + after).size());
    if (kept != bare(folders)) {
      EXPECT_TRUE(kept.startsWith(QStringLiteral("…/"))) << at;
      EXPECT_TRUE(bare(folders).endsWith(kept.mid(1))) << at;
    }
    EXPECT_TRUE(shown.contains(QString::fromStdString(name))) << at;
  };
  for (const int width : barWidths) {
    Footer& f = footer(width);
    state().status.phase.kind = Phase::live;
    state().status.lastSaved = folders + name;
    state().status.rows = 28800;
    changed(AppModel::Aspect::status);
    QString shown = f.shownText();
    std::string at = std::to_string(width) + " saved: " + shown.toStdString();
    checkPath(shown, "saved ", "   (28800 rows)", at);
    EXPECT_TRUE(shown.contains(QStringLiteral("(28800 rows)"))) << at;
    // The folder that holds the pulls shows at every window.
    EXPECT_TRUE(shown.contains(QStringLiteral("pulls/"))) << at;
    EXPECT_EQ(f.textArea().toolTip().toStdString(), "saved " + folders + name + "   (28800 rows)") << at;
    saveScreenshot(f.grab().toImage(), QStringLiteral("saved_%1").arg(width));

    state().status.recording = folders + name;
    state().status.recordStarted = fakes_.clock.wall - std::chrono::seconds(754);
    changed(AppModel::Aspect::status);
    shown = f.shownText();
    at = std::to_string(width) + " recording: " + shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("recording 12:34   28800 rows\n"))) << at;
    checkPath(shown, "recording 12:34   28800 rows", "", at);
    EXPECT_EQ(f.textArea().toolTip().toStdString(), "recording 12:34   28800 rows\n" + folders + name) << at;
    EXPECT_LE(WrappedText::lineCount(shown, systemFont(38.0 / 3.0), textRoom(f)), 2) << at;
    saveScreenshot(f.grab().toImage(), QStringLiteral("recording_%1").arg(width));
    state().status.recording.reset();
    state().status.recordStarted.reset();
  }
}

// A fault's reason that grows word by word: first "F5 tries again" gives way, then the reason is
// cut at its end, never in its middle; the hover has the whole fault.
TEST_F(FooterTest, ALongerFaultGivesUpF5ThenTheEndOfItsReason) {
  start();
  const std::array<std::string, 4> phrase{"would", "not", "take", "row"};
  for (const int width : barWidths) {
    Footer& f = footer(width);
    enum class Seen { whole, withoutF5, cut } seen = Seen::whole;
    std::set<Seen> met;
    // "the card would not take row 0 would not take row 1 …", a word more each time.
    std::string reason = "the card";
    for (int word = 0; word < 400 && seen != Seen::cut; ++word) {
      reason += " " + (word % 5 < 4 ? phrase[word % 5] : std::to_string(word / 5));
      const std::string fault = "writing sim-20261217-151726.csv failed: " + reason;
      state().status.recordFault = fault;
      changed(AppModel::Aspect::status);
      const QString shown = f.shownText();
      const std::string at = std::to_string(width) + ", word " + std::to_string(word) + ": " + shown.toStdString();
      const Seen now = shown.contains(QChar(0x2026))                        ? Seen::cut
                       : shown.contains(QStringLiteral("F5 tries again")) ? Seen::whole
                                                                            : Seen::withoutF5;
      EXPECT_GE(now, seen) << at;
      seen = now;
      met.insert(now);
      EXPECT_LE(WrappedText::lineCount(shown, systemFont(38.0 / 3.0), textRoom(f)), 2) << at;
      EXPECT_EQ(f.textArea().toolTip(), QString::fromStdString("NOT RECORDING - " + fault + "\nF5 tries again")) << at;
      const QStringList words = spaced(shown);
      const QStringList all = spaced(QString::fromStdString("NOT RECORDING - " + reason));
      if (now == Seen::cut) {
        // The reason's words from its start, the last of them whole before the "…".
        ASSERT_TRUE(words.last().endsWith(QChar(0x2026))) << at;
        EXPECT_EQ(words.mid(0, words.size() - 1), all.mid(0, words.size() - 1)) << at;
        EXPECT_EQ(words.last().chopped(1), all.value(words.size() - 1)) << at;
      } else {
        EXPECT_EQ(words, all + (now == Seen::whole ? spaced(QStringLiteral("F5 tries again")) : QStringList())) << at;
      }
    }
    EXPECT_EQ(met, (std::set<Seen>{Seen::whole, Seen::withoutF5, Seen::cut})) << width;
    saveScreenshot(f.grab().toImage(), QString::number(width));
  }
}

// The key hints of a live session in the bar of a full-HD window, a laptop's, the smallest window
// and the smallest with the cheat sheet open: whole hints from the first, never a cut one.
TEST_F(FooterTest, TheKeyHintsGiveWayByWholeHints) {
  const QString three = QStringLiteral("   ");
  const QStringList hints = {"F5 rec", "F6 min/max", "F7 layout", "F8 logs", "F9 diag", "F11 full", "1-9 pages", "Esc close"};
  for (const int width : {1920, 1366, 1280, 1100, 720}) {
    Footer& f = footer(width);
    state().status.phase.kind = Phase::live;
    changed(AppModel::Aspect::status);
    ASSERT_TRUE(model_->footerText().hints);
    saveScreenshot(f.grab().toImage(), QString::number(width));
    QStringList shown;
    for (const QString& line : f.shownText().split('\n')) shown += line.split(three);
    EXPECT_GE(shown.size(), 2) << width << ": " << f.shownText().toStdString();
    EXPECT_EQ(shown, hints.mid(0, shown.size())) << width << ": " << f.shownText().toStdString();
    if (width == 1920) {
      EXPECT_EQ(shown, hints);
    }
  }
}

}  // namespace
}  // namespace vantrel::test
