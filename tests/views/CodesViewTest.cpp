/*
 * Builds the trouble-codes page over a model whose state the tests write by hand, then checks its
 * label texts, colours and button fields. A test puts a report and the ECU id it belongs to into
 * the state, announces the codes aspect and makes a page, which may itself ask for a read as it
 * appears. The hand-written live phase has no session behind it, so such a read ends in a note,
 * and that note is the sign that a read was tried. A second fixture runs the simulated car
 * instead, for the way from the clear button through the prompter. Pages already made follow later
 * changes only once changed() has announced them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QTest>

#include "LogSectionFixture.h"
#include "link/DTC.h"
#include "model/AppModel.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/codes/CodesView.h"
#include "views/shell/LogRootView.h"
#include "views/widgets/BigButton.h"

namespace vantrel::test {
namespace {

const char* const amber = "#ffb84d";
const std::string thisCar = "4A12785207";
// The model's answer to a read without a session: how a read shows here without a car.
const char* const readTried = "Connect to the car first.";

/// The page over a model that believes it is live on `thisCar`, without a session.
class CodesViewTest : public LogSectionTest {
 protected:
  // start() comes first, as the lines after it write into the state of the model it sets up. Only
  // the phase and the id are set and nothing is connected, so the page takes the car for live
  // while a read has nothing to talk to.
  CodesViewTest() {
    start();
    state().status.phase = LoggerEngine::Phase::live();
    state().status.ecuID = thisCar;
  }

  // The report and its id are both in place before the change is announced, so a page never sees a
  // new report under the old id.
  void hold(DTC::Report report, const std::string& ecuID = thisCar) {
    state().codes = std::move(report);
    state().codesEcuID = ecuID;
    changed(AppModel::Aspect::codes);
  }

  /// Every label text on the page, top to bottom.
  static std::vector<std::string> texts(const CodesView& page) {
    std::vector<std::string> found;
    for (const QLabel* label : page.content().findChildren<QLabel*>()) {
      // Labels without text are left out, which lets CompletenessLines count exactly the texts it
      // expects. Visibility is not looked at: findChildren() returns hidden labels too.
      if (!label->text().isEmpty()) found.push_back(label->text().toStdString());
    }
    return found;
  }
  static bool shows(const CodesView& page, const std::string& text) {
    const std::vector<std::string> all = texts(page);
    return std::ranges::find(all, text) != all.end();
  }
  // The first label whose whole text matches, or null. colour() reads through the pointer
  // unchecked, so a text has to be on the page before its colour is asked for.
  static const QLabel* label(const CodesView& page, const std::string& text) {
    for (const QLabel* found : page.content().findChildren<QLabel*>()) {
      if (found->text().toStdString() == text) return found;
    }
    return nullptr;
  }
  // A QLabel paints its text in the palette's WindowText colour. name() gives lower-case
  // "#rrggbb", so the shades compared with it have to be written that way.
  static QString colour(const QLabel* label) { return label->palette().color(QPalette::WindowText).name(); }
};

TEST_F(CodesViewTest, ReadsOnAppearOnlyWithoutThisCarsReport) {
  CodesView& page = make<CodesView>(1100, 700);
  EXPECT_EQ(model_->state().codesNote, readTried) << "no report: one read";

  // Clearing the note first means that a note found after the next page is made can only be a new
  // one.
  state().codesNote.reset();
  hold(DTC::Report{});
  CodesView& again = make<CodesView>(1100, 700);
  EXPECT_EQ(model_->state().codesNote, std::nullopt) << "this car's report is held";
  EXPECT_TRUE(again.clearButton().fields().enabled);

  // The first page is still alive and live on thisCar. The report now belongs to another id, so
  // its clear button goes dead although a report is held.
  hold(DTC::Report{}, "4B00000000");
  EXPECT_FALSE(page.clearButton().fields().enabled) << "another car's report is not offered for clearing";
  make<CodesView>(1100, 700);
  EXPECT_EQ(model_->state().codesNote, readTried) << "another car's report: read again";
}

TEST_F(CodesViewTest, ACompleteReportWithoutCodes) {
  state().codesNote = "ECU acknowledged the clear (44).  Read back afterwards, below.";
  // With read set, the three status values show as words and figures: a lamp that is not lit is
  // "off", a count of zero "0" and an empty monitor list "none".
  hold({.status = {.read = true, .milOn = false, .count = 0, .monitorsIncomplete = {}}, .codes = {}, .complete = true, .notes = {}});
  CodesView& page = make<CodesView>(1100, 700);
  saveScreenshot(page.grab().toImage());
  EXPECT_TRUE(shows(page, "No trouble codes."));
  const QLabel* title = label(page, "TROUBLE CODES   /   0");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(colour(title), Shade::cyan);
  EXPECT_TRUE(shows(page, "off"));
  EXPECT_TRUE(shows(page, "0"));
  EXPECT_TRUE(shows(page, "none"));
  EXPECT_EQ(colour(label(page, "ECU acknowledged the clear (44).  Read back afterwards, below.")), Shade::cyan);
  EXPECT_FALSE(shows(page, "Connect to the car to read codes."));
  EXPECT_EQ(page.readButton().fields().caption, "READ CODES");
  EXPECT_TRUE(page.readButton().fields().enabled);
}

TEST_F(CodesViewTest, CompletenessLines) {
  // Notes are joined with "; ", so a and b become "a; b". An incomplete report wraps them in a
  // warning, or has a fixed warning when there are no notes; a complete one shows them bare and
  // dim.
  const struct {
    bool complete;
    std::vector<std::string> notes;
    const char* line;
    const char* colour;
  } cases[] = {
      {false, {"a", "b"}, "THE LIST BELOW IS INCOMPLETE - a; b. Read again.", Shade::bad},
      {false, {},
       "THE ECU DID NOT ANSWER EVERY REQUEST - the list below is incomplete. Check the adapter and the key, then read "
       "again.",
       Shade::bad},
      {true, {"a", "b"}, "a; b", Shade::dim},
  };
  for (const auto& c : cases) {
    hold({.status = {}, .codes = {}, .complete = c.complete, .notes = c.notes});
    CodesView& page = make<CodesView>(1100, 700);
    const QLabel* line = label(page, c.line);
    ASSERT_NE(line, nullptr) << c.line;
    EXPECT_EQ(colour(line), c.colour);
    // An empty list means no codes only when the ECU answered everything, so the incomplete cases
    // must not say so.
    EXPECT_EQ(shows(page, "No trouble codes."), c.complete) << c.line;
    EXPECT_EQ(line->font().bold(), !c.complete);
  }
  // Complete and without notes there is no extra line at all, which leaves 3 + 3 + 1 + 1 + 1 = 9
  // labels.
  hold({.status = {}, .codes = {}, .complete = true, .notes = {}});
  CodesView& plain = make<CodesView>(1100, 700);
  EXPECT_EQ(texts(plain).size(), 3u + 3u + 1u + 1u + 1u) << "captions, values, title, no-codes line, source note";
}

TEST_F(CodesViewTest, CodesInTheirKindsColours) {
  // The status counts 2 while four codes are listed, which tells the two figures apart: the value
  // shows the status's 2, the title the list's 4.
  hold({.status = {.read = true, .milOn = true, .count = 2, .monitorsIncomplete = {"catalyst", "EVAP"}},
        .codes = {{"P0301", "stored"}, {"P0420", "pending"}, {"P0301", "permanent"}, {"P1999", "stored"}},
        .complete = true,
        .notes = {}});
  CodesView& page = make<CodesView>(1100, 800);
  saveScreenshot(page.grab().toImage());

  EXPECT_EQ(colour(label(page, "ON")), Shade::bad);
  EXPECT_EQ(label(page, "ON")->font().pointSizeF(), label(page, "2")->font().pointSizeF());
  EXPECT_GT(label(page, "ON")->font().pointSizeF(), label(page, "catalyst, EVAP")->font().pointSizeF());
  EXPECT_EQ(colour(label(page, "catalyst, EVAP")), Shade::text);
  EXPECT_EQ(colour(label(page, "TROUBLE CODES   /   4")), Shade::pink);
  EXPECT_EQ(colour(label(page, "STORED")), Shade::bad);
  EXPECT_EQ(colour(label(page, "PENDING")), amber);
  EXPECT_EQ(colour(label(page, "PERMANENT")), Shade::pink);
  EXPECT_FALSE(shows(page, "No trouble codes."));
  EXPECT_TRUE(shows(page,
                    "Permanent codes cannot be cleared by any tool. The ECU erases them itself once the fault has stayed "
                    "away over a full drive cycle."));
  const QLabel* unknown = label(page, "not in the 2015 STI manual's list - look it up");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(colour(unknown), Shade::dim);
  const std::vector<std::string> all = texts(page);
  // P0301 is listed as stored and as permanent, and each entry has its own manual line. With P0420
  // that makes three, and P1999 adds none.
  EXPECT_EQ(std::ranges::count_if(all, [](const std::string& text) { return text.starts_with("manual "); }), 3)
      << "the unknown code has no page";
}

TEST_F(CodesViewTest, NotLive) {
  state().status.phase = LoggerEngine::Phase::idle();
  // The report is this car's and complete, so the phase alone is what disables reading and
  // clearing here. Closing does not depend on it.
  hold({.status = {}, .codes = {{"P0301", "stored"}}, .complete = true, .notes = {}});
  CodesView& page = make<CodesView>(1100, 700);
  EXPECT_EQ(model_->state().codesNote, std::nullopt) << "no read while not live";
  EXPECT_EQ(colour(label(page, "Connect to the car to read codes.")), Shade::bad);
  EXPECT_TRUE(shows(page, "P0301")) << "the earlier report stays";
  EXPECT_TRUE(shows(page, "-"));
  EXPECT_FALSE(page.readButton().fields().enabled);
  EXPECT_FALSE(page.clearButton().fields().enabled);
  EXPECT_TRUE(page.closeButton().fields().enabled);
  // The panel is set to codes first, so that the click has something to close and none is a real
  // change.
  model_->setPanel({.kind = AppModel::Panel::Kind::codes});
  QTest::mouseClick(&page.closeButton(), Qt::LeftButton);
  EXPECT_EQ(model_->state().panel.kind, AppModel::Panel::Kind::none);
}

TEST_F(CodesViewTest, BusyReads) {
  // This car's report is held and the phase is live, which would enable the clear button;
  // codesBusy is the one thing holding it back.
  hold({});
  state().codesBusy = true;
  changed(AppModel::Aspect::codes);
  CodesView& page = make<CodesView>(1100, 700);
  EXPECT_EQ(page.readButton().fields().caption, "READING…");
  EXPECT_FALSE(page.readButton().fields().enabled);
  EXPECT_FALSE(page.clearButton().fields().enabled);
}

/// The page over the simulated car, live.
class CodesViewLiveTest : public LogSectionTest {
 protected:
  CodesViewLiveTest() {
    // The setting is on disk before start(), so the model is set up with it and connect() reaches
    // the simulated car.
    writeData("settings.txt", "simulate=yes\n");
    start();
    model_->connect();
  }
};

TEST_F(CodesViewLiveTest, NoToTheClearPromptChangesNothing) {
  ASSERT_TRUE(until([&] { return model_->state().status.phase.kind == LoggerEngine::Phase::Kind::live; }));
  CodesView& page = make<CodesView>(1100, 700);
  // Both conditions are needed: the clear button stays disabled while a read is under way, even
  // when a report is already held.
  ASSERT_TRUE(until([&] { return model_->codesOfThisCar() && !model_->state().codesBusy; })) << "read on appear";
  const std::optional<DTC::Report> before = model_->state().codes;
  ASSERT_TRUE(page.clearButton().fields().enabled);

  // The answer is queued before the click, because the prompt is asked and answered within it:
  // asked is checked straight afterwards.
  fakes_.prompter.yesNoAnswers = {false};
  QTest::mouseClick(&page.clearButton(), Qt::LeftButton);
  ASSERT_EQ(fakes_.prompter.asked.size(), 1u);
  EXPECT_TRUE(fakes_.prompter.asked.front().starts_with("yes/no: Clear the trouble codes?"));
  for (int tick = 0; tick < 5; ++tick) until([] { return true; });
  EXPECT_FALSE(model_->state().codesBusy);
  EXPECT_EQ(model_->state().codes, before);
  EXPECT_EQ(model_->state().codesNote, std::nullopt);
  EXPECT_EQ(page.readButton().fields().caption, "READ CODES");
}

TEST_F(CodesViewTest, TheLogSectionShowsItForTheCodesPanel) {
  LogRootView& root = make<LogRootView>(1280, 900);
  // The root is made before the panel is chosen, so this covers switching a section that is
  // already up.
  model_->setPanel({.kind = AppModel::Panel::Kind::codes});
  settle();
  EXPECT_NE(qobject_cast<CodesView*>(&root.content()), nullptr);
}

}  // namespace
}  // namespace vantrel::test
