/*
 * Checks the list of recorded pulls at three levels: the text of single cells, the list with its
 * buttons over a temporary folder, and the list inside the whole window. The list is read in the
 * background and lands through the event loop, so a test writes files, opens or reloads the list
 * and waits before it looks at rows or selection. Prompts and desktop calls go to fakes that
 * record them, which lets tests compare exact messages and also prove that nothing was asked or
 * opened. File ages are given in minutes and agree with the dates in the names, so the order of
 * the rows is known.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include "LogSectionFixture.h"
#include "model/AppModel.h"
#include "platform/LocalTime.h"
#include "replay/LogSummary.h"
#include "support/Eventually.h"
#include "support/ScopedTimeZone.h"
#include "support/app/DoubleClick.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/TableCells.h"
#include "support/app/WindowTest.h"
#include "views/desktop/OpenWithButton.h"
#include "views/logs/LogsView.h"
#include "views/shell/LogRootView.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/SystemFont.h"

namespace vantrel::test {
namespace {

using Kind = AppModel::Panel::Kind;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

/// A pull the Accessport-layout copy can be made of, with a knock of -2.46.
const std::string knockedPull =
    "Time (sec),RPM (rpm),Manifold Rel Pressure (psi),Feedback Knock (deg),AF Sensor #1 Ratio (AFR)\n"
    "10.0,3000,5.5,0,12.5\n"
    "22.5,6843.4,19.96,-2.46,11.234\n";

// The figures are picked to show rounding: 12.5 s reads 13, 6843.4 reads 6,843, 19.96 reads 20.0,
// 11.234 reads 11.23 and -2.46 reads -2.5.
TEST(LogsViewCells, ShowEachFigureAsTheListReadsIt) {
  // The date is built from local fields and shown as local time, so one fixed zone has to hold for
  // both steps.
  ScopedTimeZone utc("UTC");
  LogSummary summary{.url = "/pulls/pull-20240612-184501.csv",
                     .when = LocalTime::fromFields(2024, 6, 12, 18, 45, 1),
                     .rows = 1050,
                     .seconds = 12.5,
                     .maxRpm = 6843.4,
                     .maxBoost = 19.96,
                     .minAfr = 11.234,
                     .minKnock = -2.46};
  const struct {
    LogsView::Column column;
    const char* text;
  } cases[] = {
      {LogsView::recorded, "2024-06-12   18:45:01"}, {LogsView::length, "13 s"},   {LogsView::rows, "1050"},
      {LogsView::maxRpm, "6,843"},                    {LogsView::maxBoost, "20.0"}, {LogsView::minAfr, "11.23"},
      {LogsView::knock, "-2.5"},                      {LogsView::file, "pull-20240612-184501.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogsView::cellText(c.column, summary), c.text) << c.column;

  // With nothing but a path, the date column falls back to the file name. An absent measurement
  // reads as a dash, while absent knock reads "none", the same as a knock of zero.
  const LogSummary bare{.url = "/pulls/renamed.csv"};
  const struct {
    LogsView::Column column;
    const char* text;
  } bareCases[] = {
      {LogsView::recorded, "renamed.csv"}, {LogsView::length, "0 s"}, {LogsView::rows, "0"},
      {LogsView::maxRpm, "-"},             {LogsView::maxBoost, "-"}, {LogsView::minAfr, "-"},
      {LogsView::knock, "none"},           {LogsView::file, "renamed.csv"},
  };
  for (const auto& c : bareCases) EXPECT_EQ(LogsView::cellText(c.column, bare), c.text) << c.column;

  summary.source = "Accessport V3 (AP3-SUB-004)";
  EXPECT_EQ(LogsView::cellText(LogsView::file, summary), "pull-20240612-184501.csv   Accessport V3 (AP3-SUB-004)");
  // A source read from a megabyte of header shows its first 200 characters.
  summary.source = std::string(1'000'000, 'x');
  // The cut text is 200 characters and an ellipsis, 201 in all; the file name before it does not
  // count towards the limit.
  EXPECT_EQ(LogsView::cellText(LogsView::file, summary),
            "pull-20240612-184501.csv   " + QString(200, 'x') + QChar(0x2026));
  summary.minKnock = 0;
  EXPECT_EQ(LogsView::cellText(LogsView::knock, summary), "none");
  // Whether there was knock is decided on the value before rounding, so -0.04 is shown as "-0.0"
  // and not as "none".
  summary.minKnock = -0.04;
  EXPECT_EQ(LogsView::cellText(LogsView::knock, summary), "-0.0");
}

// Halves round away from zero: 12.5 gives 13 and -0.5 gives -1. The limits are those of a signed
// 64-bit integer: -2^63 fits and 2^63 does not, hence the lopsided cases. Converting a double
// outside that range, or one that is not a number, is undefined in C++, so such lengths must be
// turned into a dash before any conversion.
TEST(LogsViewCells, LengthIsAWholeSignedCountOrADash) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {12.5, "13 s"},
      {12.49, "12 s"},
      {-0.5, "-1 s"},
      {0.4, "0 s"},
      {9223372036854774784.0, "9223372036854774784 s"},  // the last double below 2^63
      {9223372036854775808.0, "-"},                      // 2^63
      {-9223372036854775808.0, "-9223372036854775808 s"},
      {-9223372036854777856.0, "-"},  // the first double below -2^63
      {nan, "-"},
      {infinity, "-"},
      {-infinity, "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogsView::lengthText(c.seconds), c.text) << c.seconds;
}

/// The pulls list over a fresh HOME, with its file-manager calls recorded.
class LogsViewTest : public LogSectionTest {
 protected:
  // The model has to exist before `open`, which hands it to the list. Files may still be written
  // afterwards, since the list reads the folder when it is made or reloaded.
  LogsViewTest() { start(); }

  // A larger `minutesAgo` makes an older file. It matters most for names without a date, which
  // give the list nothing else to sort by.
  std::filesystem::path pull(const std::string& name, const std::string& text, int minutesAgo = 0) const {
    return home_.folder().write("Documents/Vantrel Log/pulls/" + name, text,
                                std::chrono::system_clock::now() - std::chrono::minutes(minutesAgo));
  }

  /// A list made with `summarize` (by default the real one), shown, its first listing waited for.
  LogsView& open(LogsView::Hooks::Summarizer summarize = &LogsView::summarize, bool wait = true) {
    // `summarize` can be swapped to hold a listing back. `reveal` notes the path in `revealed_`,
    // so FOLDER and the tuner's copy never reach the fake desktop in tests that use this helper.
    LogsView::Hooks hooks{.summarize = std::move(summarize),
                          .reveal = [this](const std::filesystem::path& file) { revealed_.push_back(file); }};
    list_ = std::make_unique<LogsView>(*model_, std::move(hooks));
    list_->resize(1280, 640);
    list_->show();
    // A test that blocks its summarizer must pass false, or this wait would run until it times
    // out.
    if (wait) waitForListing(*list_);
    return *list_;
  }

  // Sees a listing that lands after this call and not one that landed before. Call it straight
  // after the step that starts the listing, without running events in between.
  static void waitForListing(LogsView& list) {
    bool listed = false;
    const QMetaObject::Connection connection = QObject::connect(&list, &LogsView::listed, [&] { listed = true; });
    ASSERT_TRUE(eventually([&] {
      QCoreApplication::processEvents();
      return listed;
    }));
    // The lambda writes to a local of this function and the list emits again on each later reload,
    // so the connection is cut once the listing has landed.
    QObject::disconnect(connection);
  }

  // Reads the text the table displays, through its model, so it covers what the view adds to a
  // cell, such as the REC mark.
  static QString cell(const LogsView& list, int row, LogsView::Column column) {
    return list.table().model()->index(row, column).data().toString();
  }

  static std::vector<std::string> names(const LogsView& list) {
    std::vector<std::string> listed;
    for (const LogsView::Entry& entry : list.logs()) listed.push_back(entry.summary.name());
    return listed;
  }

  ScriptedPrompter& prompter() { return fakes_.prompter; }

  // Destroyed before the base class's destructor runs, and so before the model it refers to.
  std::unique_ptr<LogsView> list_;
  std::vector<std::filesystem::path> revealed_;
};

// The two routes to the desktop, the file manager and a chosen application, must each end in an
// alert that names the file, the action and the reason.
TEST_F(LogsViewTest, FolderAndOpenWithSayWhyWhenTheDesktopCannot) {
  const std::filesystem::path file = pull("pull-20240612-184501.csv", "Time (sec),RPM (rpm)\n0,1000\n");
  fakes_.desktop.openSucceeds = false;
  // No hooks: FOLDER goes to the desktop through the model, as in the program.
  LogsView list(*model_, LogsView::Hooks{});
  list.resize(1280, 640);
  list.show();
  waitForListing(list);
  ASSERT_EQ(list.selected(), file);

  QTest::mouseClick(&list.folderButton(), Qt::LeftButton);
  list.openWithButton().open({"vantrel-fake-sheet.desktop", "Fake Sheet"});
  const std::string why = ": no application is set to open it";
  EXPECT_EQ(prompter().asked, (std::vector<std::string>{
                                  "alert: Could not show " + file.string() + " in the file manager" + why,
                                  "alert: Could not open " + file.string() + " with Fake Sheet" + why,
                              }));
  // The fake records a call even when it is told to fail, so this shows that the desktop was
  // really asked.
  EXPECT_EQ(fakes_.desktop.revealed, std::vector<std::filesystem::path>{file});
  EXPECT_EQ(fakes_.desktop.openedWith, (std::vector<std::pair<std::string, std::filesystem::path>>{
                                           {"vantrel-fake-sheet.desktop", file}}));
}

// A file removed behind the program's back: each action on it says which file and why, does
// nothing else, and the list is made again without it.
TEST_F(LogsViewTest, EachActionOnAFileThatIsGoneSaysSoAndTheListIsMadeAgain) {
  const struct {
    const char* action;
    std::function<void(LogsView&)> press;
    const char* verb;
  } cases[] = {
      {"VIEW", [](LogsView& list) { QTest::mouseClick(&list.viewButton(), Qt::LeftButton); }, "view"},
      {"REPLAY", [](LogsView& list) { QTest::mouseClick(&list.replayButton(), Qt::LeftButton); }, "replay"},
      {"OPEN WITH", [](LogsView& list) { list.openWithButton().open({"vantrel-fake-sheet.desktop", "Fake Sheet"}); },
       "open"},
      {"FOLDER", [](LogsView& list) { QTest::mouseClick(&list.folderButton(), Qt::LeftButton); }, "show"},
  };
  const auto older = pull("pull-20240612-184501.csv", knockedPull, 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // Written again in each round, because the round before removed it. Being the newer of the
    // two, it is the one selected at first.
    const auto gone = pull("pull-20240613-090000.csv", knockedPull, 10);
    // No hooks: FOLDER goes to the desktop through the model, as in the program.
    LogsView list(*model_, LogsView::Hooks{});
    list.resize(1280, 640);
    list.show();
    waitForListing(list);
    ASSERT_EQ(list.selected(), gone);
    // Removed after the listing, so the list still offers the file when the button is pressed.
    std::filesystem::remove(gone);
    prompter().asked.clear();
    // Taken before the press: a higher number afterwards proves that the action itself started a
    // new listing.
    const std::uint64_t listings = list.generation();

    c.press(list);
    EXPECT_EQ(prompter().asked, std::vector<std::string>{std::string("alert: Could not ") + c.verb + " " +
                                                         gone.string() + ": No such file or directory"});
    // Cuts off "alert: ", which is 7 characters; the trace must hold the same sentence the user
    // was shown.
    EXPECT_EQ(model_->state().trace.back(), prompter().asked.back().substr(7));
    EXPECT_GT(list.generation(), listings);
    waitForListing(list);
    EXPECT_EQ(names(list), std::vector<std::string>{"pull-20240612-184501.csv"});
    EXPECT_EQ(list.selected(), older);
    EXPECT_EQ(model_->state().panel.kind, Kind::none);
    EXPECT_EQ(model_->state().replay, nullptr);
    EXPECT_EQ(model_->state().replayError, std::nullopt);
    // The desktop fake also records calls that fail, so empty records mean the missing file was
    // noticed before the desktop was asked at all.
    EXPECT_TRUE(fakes_.desktop.revealed.empty());
    EXPECT_TRUE(fakes_.desktop.openedWith.empty());
  }
}

// The red line of a replay that could not be opened goes when the list is made again: the file
// may read by then.
TEST_F(LogsViewTest, AReplaysRefusalClearsWhenTheListIsMadeAgain) {
  // A header without any rows is listed like other pulls but cannot be replayed.
  const auto broken = pull("pull-20240613-090000.csv", "Time (sec),RPM (rpm)\n", 10);
  LogsView& list = open();
  QTest::mouseClick(&list.replayButton(), Qt::LeftButton);
  ASSERT_TRUE(model_->state().replayError.has_value());
  EXPECT_FALSE(list.replayError().isHidden());
  saveScreenshot(list.grab().toImage(), "refused");

  // The same name now holds two rows. Its path is unchanged, which is why the selection survives
  // the reload below.
  pull("pull-20240613-090000.csv", knockedPull, 10);
  list.reload();
  waitForListing(list);
  EXPECT_EQ(model_->state().replayError, std::nullopt);
  EXPECT_TRUE(list.replayError().isHidden());
  EXPECT_EQ(list.selected(), broken);
}

TEST_F(LogsViewTest, ListsNewestFirstWithTheNewestSelected) {
  const auto older = pull("pull-20240612-184501.csv", knockedPull, 20);
  // Has neither RPM, boost, air-fuel ratio nor knock, so its cells show what a missing channel
  // looks like.
  const auto newer = pull("pull-20240613-090000.csv", "Time (sec),Oil (F)\n0,180\n1,181\n", 10);
  // No date in the name, so the file's age of one minute dates it and puts it above the two pulls
  // from 2024.
  const auto renamed = pull("my best run.csv", "time,RPM (rpm)\n0,900\n", 1);
  pull("notes.csv", "a,b\n1,2\n");  // not a log

  LogsView& list = open();

  EXPECT_EQ(names(list), (std::vector<std::string>{"my best run.csv", "pull-20240613-090000.csv", "pull-20240612-184501.csv"}));
  EXPECT_EQ(list.selected(), renamed);
  EXPECT_EQ(list.title().text(), "RECORDED PULLS   /   3");
  EXPECT_EQ(list.folder().text().toStdString(), (home_.folder() / "Documents/Vantrel Log/pulls").string());
  EXPECT_FALSE(list.emptyText().isVisibleTo(&list));
  EXPECT_EQ(cell(list, 2, LogsView::recorded), "2024-06-12   18:45:01") << "dated by its name";
  EXPECT_EQ(cell(list, 1, LogsView::maxRpm), "-");
  EXPECT_EQ(cell(list, 1, LogsView::maxBoost), "-");
  EXPECT_EQ(cell(list, 1, LogsView::minAfr), "-");
  EXPECT_EQ(cell(list, 1, LogsView::knock), "none");
  // The length is a span and not the last time stamp: 22.5 - 10.0 = 12.5, shown as 13 s.
  EXPECT_EQ(cell(list, 2, LogsView::length), "13 s");
  EXPECT_EQ(cell(list, 2, LogsView::maxRpm), "6,843");
  EXPECT_EQ(cell(list, 2, LogsView::maxBoost), "20.0");
  EXPECT_EQ(cell(list, 2, LogsView::minAfr), "11.23");
  EXPECT_EQ(cell(list, 2, LogsView::knock), "-2.5");
  for (BigButton* button : {&list.viewButton(), &list.replayButton(), &list.forTunerButton(), &list.folderButton(),
                            &list.deleteButton(), &list.closeButton()}) {
    EXPECT_TRUE(button->isEnabled()) << button->fields().caption.toStdString();
  }
  EXPECT_EQ(list.openWithButton().url(), renamed);
  EXPECT_TRUE(list.openWithButton().isEnabled());

  const QImage image = list.grab().toImage();
  saveScreenshot(image);
  QTableView& table = list.table();
  // The table gives cell positions within its viewport while the image is of the whole list, so
  // the corner is mapped before pixels are counted.
  const auto cellRect = [&](int row, int column) {
    const QRect rect = table.visualRect(table.model()->index(row, column));
    return QRect(table.viewport()->mapTo(&list, rect.topLeft()), rect.size());
  };
  EXPECT_EQ(cellRect(0, 0).height(), 40);
  EXPECT_EQ(cellRect(0, LogsView::length).width(), 90);
  EXPECT_GT(pixelsOf(image, cellRect(0, LogsView::length), Shade::line), 0) << "the selected row";
  EXPECT_EQ(pixelsOf(image, cellRect(1, LogsView::length), Shade::line), 0);
  // Row 2 has knock of -2.46. Its RPM cell and the "none" in row 1 are the controls: the alarm
  // colour belongs to a knock figure alone, not to its row or column.
  EXPECT_GT(pixelsNear(image, cellRect(2, LogsView::knock), Shade::bad), 0) << "the knock in the alarm colour";
  EXPECT_EQ(pixelsNear(image, cellRect(2, LogsView::maxRpm), Shade::bad), 0);
  EXPECT_EQ(pixelsNear(image, cellRect(1, LogsView::knock), Shade::bad), 0);

  // Selects a row that is not the newest, so that keeping the selection can be told from falling
  // back to the default.
  list.select(older);
  list.reload();
  waitForListing(list);
  EXPECT_EQ(list.selected(), older) << "a selection still listed survives a reload";
  EXPECT_EQ(list.openWithButton().url(), older);
}

TEST_F(LogsViewTest, AnEmptyFolderOffersOnlyClose) {
  LogsView& list = open();
  EXPECT_EQ(list.title().text(), "RECORDED PULLS   /   0");
  EXPECT_EQ(list.emptyText().text(),
            "No pulls yet. Press RECORD PULL (F5) while connected, or drop an Accessport datalog (CSV) in this folder.");
  EXPECT_TRUE(list.emptyText().isVisibleTo(&list));
  EXPECT_EQ(list.selected(), std::nullopt);
  for (BigButton* button :
       {&list.viewButton(), &list.replayButton(), &list.forTunerButton(), &list.folderButton(), &list.deleteButton()}) {
    EXPECT_FALSE(button->fields().enabled) << button->fields().caption.toStdString();
  }
  EXPECT_TRUE(list.closeButton().fields().enabled);
  EXPECT_FALSE(list.openWithButton().isEnabled());
  saveScreenshot(list.grab().toImage());

  // Called directly, past the disabled buttons: each of these must do nothing by itself when no
  // pull is selected.
  list.deleteSelected();
  list.exportForTuner();
  list.reveal();
  EXPECT_TRUE(prompter().asked.empty());
  EXPECT_TRUE(revealed_.empty());

  // Gives CLOSE a panel to leave; without it the panel would be `none` before the click and the
  // check would prove nothing.
  model_->setPanel({.kind = Kind::logs});
  QTest::mouseClick(&list.closeButton(), Qt::LeftButton);
  EXPECT_EQ(model_->state().panel.kind, Kind::none);
}

TEST_F(LogsViewTest, ClicksSelectAndADoubleClickOpensTheViewer) {
  // Written out of order, so the rows must come from sorting. The list reads 0613, 0612, 0611,
  // which puts `older` in row 2.
  pull("pull-20240612-184501.csv", knockedPull, 20);
  const auto older = pull("pull-20240611-100000.csv", knockedPull, 30);
  pull("pull-20240613-090000.csv", knockedPull, 10);
  LogsView& list = open();
  QTableView& table = list.table();
  const QPoint third = table.visualRect(table.model()->index(2, LogsView::file)).center();

  // Mouse events go to the viewport, the widget that receives them in a Qt item view, and
  // `visualRect` is in its coordinates too.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, third);
  EXPECT_EQ(list.selected(), older);
  EXPECT_EQ(model_->state().panel.kind, Kind::none);

  const QPoint second = table.visualRect(table.model()->index(1, LogsView::rows)).center();
  doubleClick(*table.viewport(), second);
  EXPECT_EQ(list.selected(), list.logs()[1].summary.url);
  // The double click must both move the selection to row 1 and open that row, not the one selected
  // before it.
  EXPECT_EQ(model_->state().panel, (AppModel::Panel{.kind = Kind::logView, .pull = list.logs()[1].summary.url}));

  QTest::mouseClick(&list.viewButton(), Qt::LeftButton);
  EXPECT_EQ(model_->state().panel.pull, list.logs()[1].summary.url);
  QTest::mouseClick(&list.logColumnsButton(), Qt::LeftButton);
  EXPECT_EQ(model_->state().panel.kind, Kind::logColumns);
  QTest::mouseClick(&list.folderButton(), Qt::LeftButton);
  EXPECT_EQ(revealed_, std::vector<std::filesystem::path>{list.logs()[1].summary.url});
}

TEST_F(LogsViewTest, ThePullBeingRecordedIsMarkedAndCannotBeDeleted) {
  const auto recording = pull("pull-20240613-090000.csv", knockedPull);
  LogsView& list = open();
  EXPECT_EQ(cell(list, 0, LogsView::file), "pull-20240613-090000.csv");

  // The engine names it through another spelling of the same folder.
  state().status.recording = recording.parent_path() / "." / ".." / "pulls" / recording.filename();
  // Writing to the state is silent; this signal is what makes the list redraw its mark.
  changed(AppModel::Aspect::status);
  EXPECT_EQ(cell(list, 0, LogsView::file), "pull-20240613-090000.csv   REC");
  saveScreenshot(list.grab().toImage());

  list.deleteSelected();
  // The alert must be the sole prompt: the yes/no question is not put for a pull that is being
  // recorded.
  EXPECT_EQ(prompter().asked,
            std::vector<std::string>{"alert: That one is being recorded right now. Stop recording first (F5)."});
  EXPECT_TRUE(std::filesystem::exists(recording));

  QTest::mouseClick(&list.replayButton(), Qt::LeftButton);
  EXPECT_EQ(model_->state().panel.kind, Kind::none) << "the list was not a panel of the model here";
  EXPECT_EQ(list.replayError().text(), "Stop recording first (F5).");
  EXPECT_TRUE(list.replayError().isVisibleTo(&list));
  saveScreenshot(list.grab().toImage(), "replay refused");

  // The mark follows the state and leaves no trace in the cell once the recording ends.
  state().status.recording.reset();
  changed(AppModel::Aspect::status);
  EXPECT_EQ(cell(list, 0, LogsView::file), "pull-20240613-090000.csv");
}

TEST_F(LogsViewTest, DeleteAsksThenMovesThatPullAndItsNoteToTheTrash) {
  const auto older = pull("pull-20240612-184501.csv", knockedPull, 20);
  const auto newest = pull("pull-20240613-090000.csv", knockedPull, 10);
  const auto note = home_.folder().write("Documents/Vantrel Log/pulls/pull-20240613-090000.note.txt", "a note");
  const auto olderNote = home_.folder().write("Documents/Vantrel Log/pulls/pull-20240612-184501.note.txt", "older");
  // Shares the pull's stem but lacks ".note", so it must stay where it is.
  const auto stranger = home_.folder().write("Documents/Vantrel Log/pulls/pull-20240613-090000.txt", "not its note");
  const std::filesystem::path trash = LogsViewTest::trash();
  // Not even the folder above the Trash exists, so the move has to create the whole path.
  ASSERT_FALSE(std::filesystem::exists(trash.parent_path()));
  LogsView& list = open();
  const std::string question = "yes/no: Delete pull-20240613-090000.csv?\n\n" + list.logs()[0].summary.line() +
                               "\n\nIt goes to the Trash.";

  // The answer is no: the question is put, but the file and the selection stay as they were.
  prompter().yesNoAnswers = {false};
  list.deleteSelected();
  EXPECT_EQ(prompter().asked, std::vector<std::string>{question});
  EXPECT_TRUE(std::filesystem::exists(newest));
  EXPECT_EQ(list.selected(), newest);

  prompter().yesNoAnswers = {true};
  QTest::mouseClick(&list.deleteButton(), Qt::LeftButton);
  waitForListing(list);
  EXPECT_FALSE(std::filesystem::exists(newest));
  EXPECT_FALSE(std::filesystem::exists(note));
  // In the freedesktop layout the item lies under "files", and "info" holds a record of the same
  // name with ".trashinfo" added. A file manager needs both to offer a restore, so both are
  // checked for the pull and for its note.
  EXPECT_EQ(home_.folder().read(trash / "files/pull-20240613-090000.csv"), knockedPull);
  EXPECT_TRUE(std::filesystem::exists(trash / "info/pull-20240613-090000.csv.trashinfo"));
  EXPECT_EQ(home_.folder().read(trash / "files/pull-20240613-090000.note.txt"), "a note");
  EXPECT_TRUE(std::filesystem::exists(trash / "info/pull-20240613-090000.note.txt.trashinfo"));
  // Nothing else goes: not another pull's note, not a file that only shares the name's start.
  EXPECT_TRUE(std::filesystem::exists(olderNote));
  EXPECT_TRUE(std::filesystem::exists(stranger));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(trash / "files"), std::filesystem::directory_iterator()), 2);
  EXPECT_EQ(names(list), std::vector<std::string>{"pull-20240612-184501.csv"});
  EXPECT_EQ(list.selected(), older);
  // One question for the refusal and one for the consent; a move that worked is not announced.
  EXPECT_EQ(prompter().asked.size(), 2u);
}

// The footer names the last saved pull until that pull goes to the Trash.
TEST_F(LogsViewTest, DeletingThePullTheFooterNamesClearsThatLine) {
  const auto older = pull("pull-20240612-184501.csv", knockedPull, 20);
  const auto saved = pull("pull-20240613-090000.csv", knockedPull, 10);
  // Sets up the footer as it stands after a recording was saved, without running one. The row
  // count is part of the expected line.
  state().status.lastSaved = saved;
  state().status.rows = 2;
  changed(AppModel::Aspect::status);
  ASSERT_EQ(model_->footerText().text(), "saved " + saved.string() + "   (2 rows)");
  LogsView& list = open();

  // Another pull goes: the footer still names the saved one.
  list.select(older);
  prompter().yesNoAnswers = {true};
  list.deleteSelected();
  waitForListing(list);
  EXPECT_EQ(model_->footerText().text(), "saved " + saved.string() + "   (2 rows)");

  list.select(saved);
  // Set anew for the second deletion, as each one asks its own question.
  prompter().yesNoAnswers = {true};
  list.deleteSelected();
  waitForListing(list);
  ASSERT_FALSE(std::filesystem::exists(saved));
  // Looks for the "saved" wording and not for an empty footer, since the footer may have something
  // else to say.
  EXPECT_EQ(model_->footerText().text().find("saved "), std::string::npos) << model_->footerText().text();
}

// A missing note is the normal case and must not turn into an alert or a second entry in the
// Trash.
TEST_F(LogsViewTest, APullWithoutANoteGoesAloneAndNothingMoreIsSaid) {
  const auto only = pull("pull-20240613-090000.csv", knockedPull, 10);
  LogsView& list = open();
  prompter().yesNoAnswers = {true};
  list.deleteSelected();
  waitForListing(list);
  EXPECT_FALSE(std::filesystem::exists(only));
  EXPECT_EQ(prompter().asked.size(), 1u);  // the question only
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(trash() / "files"), std::filesystem::directory_iterator()), 1);
}

TEST_F(LogsViewTest, AFailedMoveKeepsListAndSelection) {
  const auto gone = pull("pull-20240613-090000.csv", knockedPull, 10);
  pull("pull-20240612-184501.csv", knockedPull, 20);
  LogsView& list = open();
  // Removed behind the list's back, so the question can still be asked and the move is what fails.
  std::filesystem::remove(gone);

  prompter().yesNoAnswers = {true};
  list.deleteSelected();
  ASSERT_EQ(prompter().asked.size(), 2u);
  // Checks just the fixed start of the alert; the reason that follows is left open.
  EXPECT_TRUE(prompter().asked[1].starts_with("alert: Could not delete it: ")) << prompter().asked[1];
  EXPECT_EQ(list.logs().size(), 2u);
  EXPECT_EQ(list.selected(), gone);
}

// Two listings overlap and the older one ends last. Its result must be thrown away, or the list
// would go back to an outdated state.
TEST_F(LogsViewTest, OnlyTheNewestListingIsKept) {
  const auto first = pull("pull-20240613-090000.csv", knockedPull, 10);
  pull("pull-20240612-184501.csv", knockedPull, 20);
  // The first listing is held until the second has landed.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The summarizer runs off the main thread while the test reads these from the main thread, hence
  // the atomics.
  std::atomic<int> calls = 0;
  std::atomic<bool> firstDone = false;
  auto slow = [&, released](const std::vector<std::filesystem::path>& files) {
    // The first call blocks and later ones go straight through, which fixes the order in which the
    // two listings end.
    if (calls++ == 0) {
      released.wait();
      auto entries = LogsView::summarize(files);
      firstDone = true;
      return entries;
    }
    return LogsView::summarize(files);
  };
  LogsView& list = open(slow, false);
  // Wait until the first listing is inside the summarizer. Otherwise the reload could take call 0
  // and be the one that blocks.
  ASSERT_TRUE(eventually([&] { return calls == 1; }));

  std::filesystem::remove(first);
  list.reload();
  waitForListing(list);
  EXPECT_EQ(names(list), std::vector<std::string>{"pull-20240612-184501.csv"});

  release.set_value();
  ASSERT_TRUE(eventually([&] {
    QCoreApplication::processEvents();
    return firstDone.load();
  }));
  // `firstDone` is set before the summarizer returns, so its result may be delivered a little
  // later. These rounds give it the chance to arrive and be refused.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(names(list), std::vector<std::string>{"pull-20240612-184501.csv"}) << "the older listing came last";
  EXPECT_EQ(list.selected(), list.logs()[0].summary.url);
}

TEST_F(LogsViewTest, AListingEndingAfterTheListIsGoneIsDropped) {
  pull("pull-20240613-090000.csv", knockedPull);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> done = false;
  open(
      [&, released](const std::vector<std::filesystem::path>& files) {
        released.wait();
        auto entries = LogsView::summarize(files);
        done = true;
        return entries;
      },
      false);
  // The summarizer is still blocked here and is released on the next line, so the list's
  // destructor must not wait for it: that would hang the test for good.
  list_.reset();
  release.set_value();
  // The summarizer uses locals of this test by reference, so the test has to outlast its last
  // write to `done`.
  ASSERT_TRUE(eventually([&] { return done.load(); }));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST_F(LogsViewTest, ForTunerWritesTheCopyAwayFromTheListThenReports) {
  const auto url = pull("pull-20240612-184501.csv", knockedPull);
  LogsView& list = open();
  bool exported = false;
  // Marks the end of an export, whether or not a copy was written; the second half of the test
  // relies on it after a failure.
  QObject::connect(&list, &LogsView::exported, [&] { exported = true; });

  QTest::mouseClick(&list.forTunerButton(), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] {
    QCoreApplication::processEvents();
    return exported;
  }));
  // The copy goes into a subfolder, and its name is the pull's stem with "-accessport.csv" added.
  const auto copy = url.parent_path() / "for-tuner" / "pull-20240612-184501-accessport.csv";
  EXPECT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(revealed_, std::vector<std::filesystem::path>{copy});
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_TRUE(prompter().asked[0].starts_with("alert: For the tuner: pull-20240612-184501-accessport.csv\n\nno "
                                              "Accessport datalog beside the pull"))
      << prompter().asked[0];

  const auto silent = pull("pull-wb.csv", "Time (sec),Wideband AFR (AFR)\n0,12.5\n", 60);
  list.reload();
  waitForListing(list);
  // The reload keeps the earlier selection, as that pull is still listed, so the new file has to
  // be picked by hand.
  list.select(silent);
  exported = false;
  list.exportForTuner();
  ASSERT_TRUE(eventually([&] {
    QCoreApplication::processEvents();
    return exported;
  }));
  EXPECT_EQ(prompter().asked.back(),
            "alert: Could not write the Accessport-layout copy: none of the Accessport's channels are in pull-wb.csv");
  // Still the one path from the first export: a failed copy reveals nothing in the file manager.
  EXPECT_EQ(revealed_.size(), 1u);
}

TEST_F(LogsViewTest, LogColumnsCountsFollowTheChooser) {
  LogsView& list = open();
  const QString before = list.logColumnsButton().fields().caption;
  EXPECT_TRUE(before.startsWith("LOG COLUMNS   ")) << before.toStdString();
  // Takes what follows the first " / ", so "LOG COLUMNS   12 / 40" would give "40". The test thus
  // holds for any number of columns on offer.
  const QString total = before.section(" / ", 1);
  model_->setAllLogColumns(false);
  EXPECT_EQ(list.logColumnsButton().fields().caption, "LOG COLUMNS   0 / " + total);
  model_->setAllLogColumns(true);
  EXPECT_EQ(list.logColumnsButton().fields().caption, "LOG COLUMNS   " + total + " / " + total);
}

TEST_F(LogsViewTest, TheLogSectionShowsItForTheLogsPanel) {
  pull("pull-20240613-090000.csv", knockedPull);
  LogRootView& root = make<LogRootView>(1280, 900);
  model_->setPanel({.kind = Kind::logs});
  settle();
  auto* list = qobject_cast<LogsView*>(&root.content());
  ASSERT_NE(list, nullptr);
  // Polls the row count and not the `listed` signal: the root made this list itself, and its
  // listing may already have landed during `settle`.
  ASSERT_TRUE(eventually([&] {
    QCoreApplication::processEvents();
    return list->logs().size() == 1;
  }));
  EXPECT_EQ(list->selected(), list->logs()[0].summary.url);
  saveScreenshot(root.grab().toImage());
}

// The pulls list in the window, as wide as the Log section gives it.
class LogsViewInWindow : public WindowTest {
 protected:
  // Looked up at each call, so no reference to a replaced view is kept. The casts are to
  // references: if the window shows something else they throw, and the test fails there and does
  // not go on with a null pointer.
  LogsView& list() { return dynamic_cast<LogsView&>(dynamic_cast<LogRootView&>(shell().content()).content()); }

  // Every FILE cell shows differently; a name cut short has its whole in its hover, a whole one
  // none. Gives how many of the cells of `hoverRows` were cut and how many whole.
  HoverCount checkFileCells(const std::string& at, std::size_t count, const std::vector<int>& hoverRows) {
    QTableView& table = list().table();
    const std::vector<QImage> cells = cellImages(table, LogsView::file);
    EXPECT_EQ(cells.size(), count) << at;
    // The newest is selected, so its line is drawn apart anyway.
    std::vector<std::string> alike;
    // Compares each pair of pictures once, leaving out the selected row 0. For 120 rows that is
    // 119 * 118 / 2 = 7021 pairs. The names themselves differ, so two equal pictures mean that
    // shortening has removed the part that told them apart.
    for (std::size_t a = 1; a < cells.size(); ++a) {
      for (std::size_t b = a + 1; b < cells.size(); ++b) {
        if (cells[a] != cells[b]) continue;
        alike.push_back(table.model()->index(int(a), LogsView::file).data().toString().toStdString() + " shows as " +
                        table.model()->index(int(b), LogsView::file).data().toString().toStdString() + " does");
      }
    }
    // The message is evaluated only when the check fails, and then `alike` has at least one entry
    // for `front()`.
    EXPECT_TRUE(alike.empty()) << at << ": " << alike.size() << " pairs alike, as " << alike.front();
    // The names stand 30 in from the cell's start and 14 from its end.
    return checkHovers(table, LogsView::file, hoverRows, systemFont(44.0 / 3.0), 30 + 14, at);
  }

  // Waits for the list to hold `count` files, read in the background.
  void waitForFiles(std::size_t count) {
    // Slow under ThreadSanitizer on a busy machine.
    ASSERT_TRUE(eventually(
        [&] {
          QCoreApplication::processEvents();
          return list().logs().size() == count;
        },
        60));
    // New rows can leave layout requests queued; sending them now means that pictures and
    // positions taken next are those of the finished layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
};

// A minute of simulated pulls and of LISTEN recordings, one a second, with names alike but for their
// kind and their seconds: at 1100 x 719 and larger every FILE cell shows differently, a name cut
// short has its whole in its hover and a whole one none; with the cheat sheet shut or open, the
// buttons below keep their gaps with their captions whole.
TEST_F(LogsViewInWindow, AMinuteOfPullsAndRecordingsAreToldApartAndTheButtonsKeepTheirGaps) {
  const std::string recording = "Time (sec),RPM (rpm),Wideband AFR (AFR),AFR valid\n0.000,3000,12.50,1\n1.000,3500,11.80,1\n";
  // Two files a second for 60 seconds make the 120 rows waited for below. Seconds are padded to
  // two digits: 7 gives the stamp "20261217-210007".
  for (int second = 0; second < 60; ++second) {
    const std::string stamp = "20261217-2100" + std::string(second < 10 ? "0" : "") + std::to_string(second);
    home_.folder().write("Documents/Vantrel Log/pulls/sim-" + stamp + ".csv", knockedPull);
    home_.folder().write("Documents/Vantrel Log/pulls/listen-sim-" + stamp + ".csv", recording);
  }
  open();
  models_->log.setPanel({.kind = Kind::logs});
  const std::pair<QSize, const char*> sizes[] = {
      {{1100, 719}, "1100x719"}, {{1280, 800}, "1280x800"}, {{1920, 1080}, "1920x1080"}};
  for (const bool help : {false, true}) {
    suite().setShowHelp(help);
    for (const auto& [size, sizeName] : sizes) {
      grabAt(size);
      // The first round waits for the folder to be read; in later rounds the rows are normally
      // there and this settles the layout after the resize.
      waitForFiles(120);
      const std::string at = std::string(sizeName) + (help ? " with the cheat sheet" : "");
      // With the cheat sheet open the names have too little room to be told apart, so just the
      // buttons are checked then.
      if (!help) {
        // Both ends of the list and its middle stand for the rest. At the smallest width all five
        // must be cut, at the largest all five whole; in between neither count is fixed.
        const HoverCount hovers = checkFileCells(at, 120, {0, 1, 59, 60, 119});
        if (size.width() == 1100) EXPECT_EQ(hovers.cut, 5) << at << ": the names are cut here";
        if (size.width() == 1920) EXPECT_EQ(hovers.whole, 5) << at << ": the names are whole here";
      }
      // The buttons stand 14 apart (CLOSE at least that far from DELETE), inside the list, each
      // caption whole.
      LogsView& shown = list();
      // In order from left to right, because the gaps are measured between neighbours.
      const std::vector<QWidget*> bar = {&shown.viewButton(),   &shown.replayButton(), &shown.openWithButton(),
                                         &shown.forTunerButton(), &shown.folderButton(), &shown.deleteButton(),
                                         &shown.closeButton()};
      const auto rect = [&](const QWidget* button) { return QRect(button->mapTo(&shown, QPoint(0, 0)), button->size()); };
      for (std::size_t i = 0; i + 1 < bar.size(); ++i) {
        // `QRect::right()` is the last column inside the rectangle, hence the extra 1. A button at
        // 20 that is 160 wide ends at 179; with the next one at 194 the gap is 194 - 179 - 1 = 14.
        const int gap = rect(bar[i + 1]).left() - rect(bar[i]).right() - 1;
        // With seven buttons this holds for gaps 0 to 4. Gap 5, before CLOSE, takes up the spare
        // width and has just a lower limit.
        if (i + 2 < bar.size()) {
          EXPECT_EQ(gap, 14) << at << ", after button " << i;
        } else {
          EXPECT_GE(gap, 14) << at << ", before CLOSE";
        }
      }
      for (const QWidget* button : bar) EXPECT_TRUE(shown.rect().contains(rect(button))) << at;
      for (const BigButton* button : {&shown.viewButton(), &shown.replayButton(), &shown.forTunerButton(),
                                      &shown.folderButton(), &shown.deleteButton(), &shown.closeButton()}) {
        EXPECT_EQ(button->shownCaption().text, button->fields().caption) << at;
      }
      // This button is not checked with the others above, so its caption is fitted here by hand,
      // at size 16 within the button's width less 12.
      const QString openWith = QStringLiteral("OPEN WITH...");
      EXPECT_EQ(BigButton::fitCaption(openWith, 16, shown.openWithButton().width() - 12).text, openWith) << at;
      // The hover checks can leave a tooltip open and the table scrolled, which would spoil the
      // screenshot.
      QToolTip::hideText();
      shown.table().scrollToTop();
      saveScreenshot(window_->grab().toImage(), QString::fromUtf8(sizeName) + (help ? "_help" : ""));
    }
  }
  suite().setShowHelp(false);
}

// Pulls an hour apart and a day apart in a window of a laptop's size: every FILE cell reads
// differently, a name cut short has its whole in its hover, and at the window's smallest size the
// names are cut. (With the cheat sheet open beside the list, the other columns leave the names no
// room to speak of.)
TEST_F(LogsViewInWindow, PullsAnHourOrADayApartAreToldApartOnALaptopScreen) {
  // The newest is selected and drawn apart anyway; of the others, names differ only in their hour,
  // only in their day, in both, only in their kind, and only in their clash suffix.
  const std::vector<std::string> names = {"sim-20261219-080000.csv", "sim-20261218-070149.csv",
                                          "sim-20261218-060149.csv", "sim-20261217-060149.csv",
                                          "sim-20261216-050149.csv", "pull-20261216-050149.csv",
                                          "pull-20261216-050149-2.csv"};
  for (const std::string& name : names) home_.folder().write("Documents/Vantrel Log/pulls/" + name, knockedPull);
  open();
  models_->log.setPanel({.kind = Kind::logs});
  const std::pair<QSize, const char*> sizes[] = {{{1100, 719}, "1100x719"}, {{1366, 740}, "1366x740"}};
  for (const auto& [size, sizeName] : sizes) {
    grabAt(size);
    waitForFiles(names.size());
    // Row 0 is sim-20261219-080000, the selected one, so the hovers of the other six are checked.
    const HoverCount hovers = checkFileCells(sizeName, names.size(), {1, 2, 3, 4, 5, 6});
    // All six must be cut at the smallest size; otherwise the comparison of the pictures would not
    // test shortened names. At the larger size the count is left open.
    if (size.width() == 1100) EXPECT_EQ(hovers.cut, 6) << sizeName << ": the names are cut here";
    QToolTip::hideText();
    list().table().scrollToTop();
    saveScreenshot(window_->grab().toImage(), QString::fromUtf8(sizeName));
  }
}

}  // namespace
}  // namespace vantrel::test
