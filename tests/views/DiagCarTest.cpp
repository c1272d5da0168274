// The DIAG panel's CAR card: the car's identity in every phase, the definitions line read away from
// the main thread, the definitions buttons, the COBB mark over the simulated car and the ROM image
// rows.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <string>
#include <vector>

#include "definitions/LoggerFixture.h"
#include "definitions/RomRaiderLogger.h"
#include "support/TempFolder.h"
#include "support/app/Screenshot.h"
#include "views/LogSectionFixture.h"
#include "views/diag/DiagView.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/SectionTitle.h"

namespace vantrel::test {
namespace {

using Phase = LoggerEngine::Phase;
using RomFinder::Verdict;

QStringList texts(const std::vector<QLabel*>& labels) {
  QStringList shown;
  for (const QLabel* label : labels) shown << label->text();
  return shown;
}

// The colour a QLabel paints its text in, taken from the palette rather than from pixels.
QColor textColor(const QLabel& label) { return label.palette().color(QPalette::WindowText); }

// A live session that has something to say in every row.
LoggerEngine::Status talkative() {
  LoggerEngine::Status status;
  status.phase = Phase::live();
  status.firmware = "1.17.4877";
  status.ecuID = "A62A904097";
  // The volts and the rate carry more digits than the card shows, so the rounding can be seen:
  // 12.3456 becomes "12.35 V" and 24.96 becomes "25.0 Hz".
  status.volts = 12.3456;
  status.hz = 24.96;
  status.fingerprint = RomFingerprint{.ecuID = "A62A904097", .calID = "A2WC522N", .cvn = "1A2B3C4D"};
  status.romKind = "stock";
  status.carChannels = "7 car channels";
  // The sources are added to the channel text in brackets, in this order: "7 car channels (5 from
  // A, 2 from b)".
  status.definitionSources = {{"A", 5}, {"b", 2}};
  // These are channel keys. The card shows the channels' names instead, "Manifold Rel Pressure,
  // Oil pressure".
  status.unconfirmed = {"boost", "oil_psi"};
  status.extendedNote = "Two car channels come from the built-in profile.";
  status.switchedOff = {"a", "b"};
  status.twinVerdict = "COBB DAM and the ECU's DAM read the same.";
  status.discardedReplies = 1;
  status.unsupported = {"a", "b"};
  return status;
}

RomFinder::Finding finding(const std::string& key, const std::string& name, Verdict verdict, int votes) {
  RomFinder::Finding made;
  made.channel.key = key;
  made.channel.name = name;
  // The address is filled in even for a finding with the verdict none, so the test can show that
  // such a line leaves it out.
  made.channel.address = "FF1234";
  made.votes = votes;
  made.total = 5;
  made.verdict = verdict;
  return made;
}

class DiagCarTest : public LogSectionTest {
 protected:
  DiagView& shown(int width = 1280) {
    // A test that needs files in the data folder writes them and calls start() itself; for the
    // others the model is started here, once.
    if (!model_) start();
    return make<DiagView>(width, 900);
  }
  bool live() const { return model_->state().status.phase.kind == Phase::Kind::live; }
  // Waits for the definitions line to read `expected`, as the background reading brings it.
  void expectDefinitionsLine(const DiagView& diag, const std::string& expected) {
    // The wait ends on the expected text or at its limit, and the comparison after it prints what
    // the line really says when the wait has failed.
    pumpUntil([&] { return diag.definitionsLine().text().toStdString() == expected; }, 10);
    EXPECT_EQ(diag.definitionsLine().text().toStdString(), expected);
    EXPECT_TRUE(diag.definitionsLine().isVisibleTo(&diag));
  }

  // The panel scrolled to the CAR card, as a grab for the reviewer.
  static QImage grabCar(DiagView& diag) {
    // Show the rows drawn anew and lay them out, as the event loop does before it paints.
    settle();
    // Laying out one widget can post a request to the widget around it, so a single pass need not
    // reach the outermost layout.
    for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The CAR card's title is the fourth heading. Stopping 12 pixels short of it leaves a small
    // margin above.
    diag.sectionArea().verticalScrollBar()->setValue(diag.headings().at(3)->y() - 12);
    settle();
    return diag.grab().toImage();
  }

  // Files offered for import lie here, apart from the data folder that writeData() fills, so
  // nothing counts as imported before a button is pressed.
  TempFolder files_;
};

struct PhaseCase {
  // Named in the failure messages, and used for the screenshot of each live case.
  const char* name;
  LoggerEngine::Status status;
  QStringList shown;  // each row's label and value, each note
};

TEST_F(DiagCarTest, TheIdentityRowsFollowThePhase) {
  LoggerEngine::Status disagreeing = talkative();
  disagreeing.twinDisagrees = true;
  // With no replies passed over the row goes away altogether, rather than showing a 0.
  disagreeing.discardedReplies = 0;
  LoggerEngine::Status unsettled = talkative();
  // While live, a missing verdict reads "not settled yet", not a dash. The emptied lists and the
  // missing note take their rows with them.
  unsettled.twinVerdict.reset();
  unsettled.extendedNote.reset();
  unsettled.unconfirmed.clear();
  unsettled.switchedOff.clear();
  // The status still holds everything; only the phase differs. Firmware, ECU, voltage and the
  // unsupported channels stay readable after the session, while the rate, ROM, channel and twin
  // rows fall back to a dash and the other optional rows disappear.
  LoggerEngine::Status ended = talkative();
  ended.phase = Phase::idle();
  const PhaseCase cases[] = {
      {"never connected",
       {},
       {"FIRMWARE", "-", "ECU", "-", "PIN 16", "-", "RATE", "-", "ROM", "-", "CAR CHANNELS", "-", "COBB TWIN CHECK",
        "-"}},
      {"live",
       talkative(),
       {"FIRMWARE", "1.17.4877", "ECU", "A62A904097", "PIN 16", "12.35 V", "RATE", "25.0 Hz", "ROM",
        "calibration A2WC522N · checksum 1A2B3C4D · stock", "CAR CHANNELS", "7 car channels (5 from A, 2 from b)",
        "UNCONFIRMED", "Manifold Rel Pressure, Oil pressure", "Two car channels come from the built-in profile.",
        "SWITCHED OFF", "a; b", "COBB TWIN CHECK", "agree", "COBB DAM and the ECU's DAM read the same.",
        "REPLIES PASSED OVER", "1 (another tester on the bus)", "NOT ON THIS ECU", "a, b"}},
      {"live, the twins disagreeing, no reply passed over",
       disagreeing,
       {"FIRMWARE", "1.17.4877", "ECU", "A62A904097", "PIN 16", "12.35 V", "RATE", "25.0 Hz", "ROM",
        "calibration A2WC522N · checksum 1A2B3C4D · stock", "CAR CHANNELS", "7 car channels (5 from A, 2 from b)",
        "UNCONFIRMED", "Manifold Rel Pressure, Oil pressure", "Two car channels come from the built-in profile.",
        "SWITCHED OFF", "a; b", "COBB TWIN CHECK", "DISAGREE", "COBB DAM and the ECU's DAM read the same.",
        "NOT ON THIS ECU", "a, b"}},
      {"live, no verdict yet",
       unsettled,
       {"FIRMWARE", "1.17.4877", "ECU", "A62A904097", "PIN 16", "12.35 V", "RATE", "25.0 Hz", "ROM",
        "calibration A2WC522N · checksum 1A2B3C4D · stock", "CAR CHANNELS", "7 car channels (5 from A, 2 from b)",
        "COBB TWIN CHECK", "not settled yet", "REPLIES PASSED OVER", "1 (another tester on the bus)",
        "NOT ON THIS ECU", "a, b"}},
      {"ended",
       ended,
       {"FIRMWARE", "1.17.4877", "ECU", "A62A904097", "PIN 16", "12.35 V", "RATE", "-", "ROM", "-", "CAR CHANNELS",
        "-", "COBB TWIN CHECK", "-", "NOT ON THIS ECU", "a, b"}},
  };
  // One panel goes through all the cases in turn, so a row left over from an earlier status would
  // show up in the next comparison.
  DiagView& diag = shown();
  for (const PhaseCase& c : cases) {
    state().status = c.status;
    changed(AppModel::Aspect::status);
    EXPECT_EQ(texts(diag.carTexts()), c.shown) << c.name;
    EXPECT_EQ(diag.cobbButton().isVisibleTo(&diag), c.status.phase.kind == Phase::Kind::live) << c.name;
    if (c.status.phase.kind == Phase::Kind::live) saveScreenshot(grabCar(diag), QString::fromUtf8(c.name));
  }
}

TEST_F(DiagCarTest, RowLabelsAreDimAndValuesSelectableInTheTextColour) {
  DiagView& diag = shown();
  state().status = talkative();
  changed(AppModel::Aspect::status);
  const std::vector<QLabel*> shownTexts = diag.carTexts();
  ASSERT_GE(shownTexts.size(), 2u);
  const QLabel& label = *shownTexts[0];
  const QLabel& value = *shownTexts[1];
  EXPECT_EQ(textColor(label), QColor(Shade::dim));
  EXPECT_TRUE(label.font().bold());
  // The label's fixed width is what lines the values up, whatever the label says.
  EXPECT_EQ(label.width(), 160);
  EXPECT_EQ(textColor(value), QColor(Shade::text));
  EXPECT_TRUE(value.textInteractionFlags() & Qt::TextSelectableByMouse);
  // Labels and values alternate, so index 3 is the second row's value.
  EXPECT_EQ(value.x(), shownTexts[3]->x()) << "the values line up";
}

TEST_F(DiagCarTest, TheDefinitionsLineIsReadWhenThePanelShowsAndAfterEachImport) {
  // A profile that cannot be parsed is named as unreadable and not counted, hence "0 profiles"
  // beside its name.
  writeData("definitions/profiles/broken.json", "{");
  start();
  DiagView& diag = shown();
  expectDefinitionsLine(diag,
                        "Definitions: no RomRaider list imported yet · 0 profiles on this computer · unreadable: "
                        "broken.json");

  // The choice is queued before the click, because the file panel is answered from it during the
  // click.
  fakes_.desktop.choices.push_back(files_.write("mylist.xml", std::string(loggerFixture)));
  diag.importButton().click();
  // The note is there as soon as the click returns. The line below comes from the background
  // reading, so it is waited for.
  EXPECT_EQ(diag.definitionsNote().text(), QStringLiteral("Imported mylist.xml. It is read at the next CONNECT."));
  expectDefinitionsLine(diag, "Definitions: mylist.xml · 0 profiles on this computer · unreadable: broken.json");

  fakes_.desktop.choices.push_back(files_.write("merp.xml", std::string(loggerFixture)));
  // The patch list joins the one already imported instead of replacing it, and is marked as a
  // patch and named first.
  diag.importPatchButton().click();
  ASSERT_EQ(fakes_.desktop.panels.size(), 2u);
  EXPECT_EQ(fakes_.desktop.panels[1].title,
            "Choose an open-source ROM patch's logger definition (MerpMod and the like)");
  expectDefinitionsLine(diag,
                        "Definitions: merp.xml (patch), mylist.xml · 0 profiles on this computer · unreadable: "
                        "broken.json");
  saveScreenshot(grabCar(diag));
}

TEST_F(DiagCarTest, TheSameListImportedAgainIsReadAgainToo) {
  start();
  DiagView& diag = shown();
  const std::filesystem::path list = files_.write("mylist.xml", std::string(loggerFixture));
  fakes_.desktop.choices.push_back(list);
  diag.importButton().click();
  // The first reading has to be finished before the folder changes. Otherwise it could pick up
  // broken.json itself, and the second import would prove nothing.
  expectDefinitionsLine(diag, "Definitions: mylist.xml · 0 profiles on this computer");
  // The model's status stays the same: only the panel's own action says the folder changed.
  writeData("definitions/profiles/broken.json", "{");
  fakes_.desktop.choices.push_back(list);
  diag.importButton().click();
  expectDefinitionsLine(diag, "Definitions: mylist.xml · 0 profiles on this computer · unreadable: broken.json");
}

TEST_F(DiagCarTest, PaintingNeverRereadsTheDefinitionsFolder) {
  start();
  DiagView& diag = shown();
  const std::string before = "Definitions: no RomRaider list imported yet · 0 profiles on this computer";
  expectDefinitionsLine(diag, before);
  // Put straight into the folder of imported lists, without the model being told, so the line goes
  // out of date unless something rereads the folder.
  writeData("definitions/imported/mylist.xml", std::string(loggerFixture));
  for (int i = 0; i < 3; ++i) {
    diag.repaint();
    // The rate differs each time round, so every announcement carries a real change of status and
    // not a repeat.
    state().status.hz = 20 + i;
    changed(AppModel::Aspect::status);
    settle();
  }
  // The line still leaves out mylist.xml: neither three repaints nor three status changes have led
  // to a reading.
  EXPECT_EQ(diag.definitionsLine().text().toStdString(), before);
  // A definitions action, here one of the model's own, reads it again.
  state().definitionsStatus = "Imported mylist.xml. It is read at the next CONNECT.";
  // The definitions aspect with a new status text is what sets off a reading; the status aspect
  // above did not.
  changed(AppModel::Aspect::definitions);
  expectDefinitionsLine(diag, "Definitions: mylist.xml · 0 profiles on this computer");
}

TEST_F(DiagCarTest, GetSubaruDefinitionsOpensRomRaidersPageAndSaysWhatToDoNext) {
  DiagView& diag = shown();
  // The note takes no place on the card until an action has something to say.
  EXPECT_FALSE(diag.definitionsNote().isVisibleTo(&diag));
  EXPECT_EQ(diag.getDefinitionsButton().fields().caption, QStringLiteral("GET SUBARU DEFINITIONS"));
  EXPECT_EQ(diag.getDefinitionsButton().size(), QSize(220, 30));
  EXPECT_EQ(diag.importButton().fields().caption, QStringLiteral("IMPORT DEFINITION…"));
  EXPECT_EQ(diag.importPatchButton().fields().caption, QStringLiteral("IMPORT PATCH DEFINITION…"));
  diag.getDefinitionsButton().click();
  // Comparing the whole list shows that one click opens exactly one page.
  EXPECT_EQ(fakes_.desktop.openedPages, std::vector<std::string>{RomRaiderLogger::definitionsPage()});
  EXPECT_TRUE(diag.definitionsNote().isVisibleTo(&diag));
  EXPECT_EQ(diag.definitionsNote().text().toStdString(),
            "RomRaider's post with the latest logger definitions is open in your browser. Download its logger zip "
            "(logger_v370.zip or newer), then press IMPORT DEFINITION… and choose the zip.");
  EXPECT_EQ(textColor(diag.definitionsNote()), QColor(Shade::dim));
}

TEST_F(DiagCarTest, TheCobbMarkFlipsAfterEachReconnectMatchingTheIdLoosely) {
  // The id is written in lower case with blanks around it, yet it has to match the simulated car's
  // A62A904097.
  writeData("settings.txt", "simulate=yes\ncobb_ecu_id= a62a904097 \n");
  start();
  DiagView& diag = shown();
  EXPECT_FALSE(diag.cobbButton().isVisibleTo(&diag)) << "only while live";
  model_->connect();
  ASSERT_TRUE(pumpUntil([&] { return live(); }));
  EXPECT_TRUE(diag.cobbButton().isVisibleTo(&diag));
  EXPECT_EQ(diag.cobbButton().fields().caption, QStringLiteral("COBB FLASH: MARKED (UNMARK)"));

  // The mark is on to begin with, so the first press takes it off and the second puts it back.
  const QString captions[] = {QStringLiteral("THIS CAR HAS A COBB FLASH"), QStringLiteral("COBB FLASH: MARKED (UNMARK)")};
  for (const QString& caption : captions) {
    // The engine is noted before the click, as the reconnect that follows may put another one into
    // the state.
    sessions_.push_back(model_->state().engine);
    diag.cobbButton().click();
    // Checked before any events are pumped: the click itself ends the live phase, and the button
    // goes with it until the new session is live.
    EXPECT_FALSE(diag.cobbButton().isVisibleTo(&diag)) << "reconnecting";
    ASSERT_TRUE(pumpUntil([&] { return live(); }));
    EXPECT_EQ(diag.cobbButton().fields().caption, caption);
  }
  // The second press stored the id as the ECU gives it, so the blanks and lower case from the file
  // are gone.
  EXPECT_EQ(model_->settings().string("cobb_ecu_id"), "A62A904097");
}

TEST_F(DiagCarTest, TheRomImageRowsFollowTheAnalysis) {
  DiagView& diag = shown();
  EXPECT_EQ(diag.romButton().fields().caption, QStringLiteral("FIND FROM A ROM IMAGE…"));
  EXPECT_EQ(diag.romButton().size(), QSize(220, 30));
  EXPECT_FALSE(diag.saveProfileButton().isVisibleTo(&diag));
  EXPECT_FALSE(diag.romStatusNote().isVisibleTo(&diag));
  EXPECT_TRUE(diag.romFindingTexts().empty());

  // The flag and the text are set together and announced once. The flag changes the button's
  // caption, the text fills the note.
  state().romBusy = true;
  state().romStatus = "Reading car.bin…";
  changed(AppModel::Aspect::definitions);
  EXPECT_EQ(diag.romButton().fields().caption, QStringLiteral("READING…"));
  EXPECT_TRUE(diag.romButton().isEnabled()) << "a press while reading does nothing, and says so by nothing";
  EXPECT_EQ(diag.romStatusNote().text(), QStringLiteral("Reading car.bin…"));

  state().romBusy = false;
  // A profile alone is not enough for the save button. It appears once the profile has a
  // calibration id, which then becomes part of its caption.
  state().romProfile = Profile();
  changed(AppModel::Aspect::definitions);
  EXPECT_FALSE(diag.saveProfileButton().isVisibleTo(&diag)) << "no calibration id, nothing to file it under";
  state().romProfile->calID = "A2WC522N";
  changed(AppModel::Aspect::definitions);
  EXPECT_TRUE(diag.saveProfileButton().isVisibleTo(&diag));
  EXPECT_EQ(diag.saveProfileButton().fields().caption, QStringLiteral("SAVE PROFILE FOR A2WC522N"));
  EXPECT_TRUE(diag.saveProfileButton().fields().primary);
}

TEST_F(DiagCarTest, EachFindingIsOneLineDimUnlessStrong) {
  // Narrow on purpose, so that the longest finding does not fit on its line.
  DiagView& diag = shown(700);
  state().romFindings = {finding("fbk", "Feedback knock", Verdict::strong, 5),
                         finding("dam_ext", "DAM", Verdict::weak, 2), finding("iam", "IAM", Verdict::none, 0)};
  // An address is given for fbk only, and it differs from the one found (FF5678 against FF1234),
  // so the first line alone gets the RomRaider remark.
  state().romRaiderAddress = {{"fbk", "FF5678"}};
  changed(AppModel::Aspect::definitions);
  settle();
  const std::vector<QLabel*> lines = diag.romFindingTexts();
  ASSERT_EQ(lines.size(), 3u);
  // Names are filled up to 26 characters so that the addresses line up: "DAM" gets 23 blanks. A
  // name must not be longer than that, because the unsigned difference would wrap round to a huge
  // count.
  const auto padded = [](const std::string& name) { return name + std::string(26 - name.size(), ' '); };
  EXPECT_EQ(lines[0]->text().toStdString(),
            padded("Feedback knock") + " 0xFF1234  5 of 5 sites  strong   RomRaider has 0xFF5678");
  EXPECT_EQ(lines[1]->text().toStdString(), padded("DAM") + " 0xFF1234  2 of 5 sites  weak, off");
  // Without a find the line leaves out the address and the votes, though the finding carries both.
  EXPECT_EQ(lines[2]->text().toStdString(), padded("IAM") + " not found in this ROM");
  EXPECT_EQ(textColor(*lines[0]), QColor(Shade::text));
  EXPECT_EQ(textColor(*lines[1]), QColor(Shade::dim));
  EXPECT_EQ(textColor(*lines[2]), QColor(Shade::dim));
  // The card is narrower than the longest line: it is cut, not wrapped.
  EXPECT_LT(lines[0]->width(), QFontMetrics(lines[0]->font()).horizontalAdvance(lines[0]->text()));
  // A height below two line spacings shows that the long text has not wrapped.
  EXPECT_LT(lines[0]->height(), 2 * QFontMetrics(lines[0]->font()).lineSpacing());
  EXPECT_LE(diag.sectionArea().width(), 720);
  saveScreenshot(grabCar(diag));
}

TEST_F(DiagCarTest, FindFromARomImageAsksForTheImage) {
  DiagView& diag = shown();
  // No choice has been queued, so the file panel comes back without a file, as when the user
  // cancels. It is still recorded, which lets its title be checked.
  diag.romButton().click();
  ASSERT_EQ(fakes_.desktop.panels.size(), 1u);
  EXPECT_EQ(fakes_.desktop.panels[0].title,
            "Choose the car's stock ROM image (.bin or .hex, 512 KB or 1 MB, or a zip holding one)");
  EXPECT_FALSE(model_->state().romBusy) << "cancelled";
}

}  // namespace
}  // namespace vantrel::test
