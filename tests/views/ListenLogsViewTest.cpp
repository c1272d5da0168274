/*
 * Runs the LISTEN recordings browser against real files in a temporary home folder and checks its
 * list, buttons, deletion, viewer and note sheet. A typical test writes recordings with file(),
 * calls open(), acts through buttons or methods, and then looks at the browser's state, the
 * questions put to the scripted prompter and the calls noted by the fake desktop. Listings and
 * recording reads end through the event loop, so a test waits with waitForListing() or
 * waitForViewer() before it looks at their results. The last tests hold a listing back to show
 * that late results are dropped.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include "LogSectionFixture.h"
#include "engine/ListenRecorder.h"
#include "engine/PullNote.h"
#include "engine/PullWriter.h"
#include "model/AppModel.h"
#include "support/Eventually.h"
#include "support/ScopedTimeZone.h"
#include "support/app/DoubleClick.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/desktop/OpenWithButton.h"
#include "views/listen/ListenLogsView.h"
#include "views/listen/ListenNoteSheet.h"
#include "views/listen/ListenRecordingViewer.h"
#include "views/logs/DataGrid.h"
#include "views/logs/TraceChart.h"
#include "views/widgets/BigButton.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

/// A LISTEN CSV as the recorder writes one: 3 s, engine speed up to 3,500, richest valid AFR 11.80
/// (the 11.20 below it is marked invalid).
const std::string recordingText =
    "Time (sec),RPM (rpm),Wideband AFR (AFR),AFR valid,Wideband Lambda (lambda)\n"
    "0.000,3000,12.50,1,0.850\n"
    "1.000,3250,11.20,0,\n"
    "2.000,3500,11.80,1,0.803\n"
    "3.000,3400,12.10,1,0.823\n";
// Can be read but has no data rows, so the list gives it a length and a row count of 0, but no
// highest speed and no richest AFR.
const std::string headerOnly = "Time (sec),RPM (rpm),Wideband AFR (AFR),AFR valid,Wideband Lambda (lambda)\n";

/// The LISTEN recordings browser over a fresh HOME, with its file-manager calls recorded.
class ListenLogsViewTest : public LogSectionTest {
 protected:
  ListenLogsViewTest() { start(); }

  // Has to name the folder that file() writes to, since tests compare paths made from it with
  // selected().
  static fs::path pulls() { return PullWriter::pullsFolder(); }

  // Creates the file, or replaces its bytes if it is there, and returns its full path for later
  // comparisons.
  fs::path file(const std::string& name, const std::string& bytes) const {
    return home_.folder().write("Documents/Vantrel Log/pulls/" + name, bytes);
  }

  /// A browser listing with `list` (by default the real one), shown, its first listing waited for.
  ListenLogsView& open(ListenLogsView::Hooks::Lister list = &ListenLogsView::listRows, bool wait = true) {
    // The reveal hook only notes the path. Tests that build a browser with empty hooks let the
    // call go through the model to the fake desktop instead.
    ListenLogsView::Hooks hooks{.list = std::move(list),
                                .reveal = [this](const fs::path& file) { revealed_.push_back(file); }};
    browser_ = std::make_unique<ListenLogsView>(*model_, std::move(hooks));
    browser_->resize(1280, 640);
    browser_->show();
    // A test whose lister blocks passes false, since its first listing could not end here.
    if (wait) waitForListing(*browser_);
    return *browser_;
  }

  // Waits for the next listed signal. Connecting after a reload has been started is soon enough,
  // because the signal comes through the event loop, but a test must not run that loop in between:
  // a signal sent earlier is not seen, and the wait would fail.
  static void waitForListing(ListenLogsView& browser) {
    bool listed = false;
    const QMetaObject::Connection connection = QObject::connect(&browser, &ListenLogsView::listed, [&] { listed = true; });
    ASSERT_TRUE(eventually([&] {
      QCoreApplication::processEvents();
      return listed;
    }));
    // The lambda refers to the local flag, which ends with this call, while the browser lives on.
    QObject::disconnect(connection);
  }

  /// Lets the read come back and the chart and grid it brought take their places.
  static void waitForViewer(ListenRecordingViewer& viewer) {
    // loaded() tells that the read has ended, not that it succeeded: it also turns true for a
    // missing file.
    ASSERT_TRUE(eventually([&] {
      QCoreApplication::processEvents();
      return viewer.loaded();
    }));
    settle();
  }

  static std::vector<std::string> fileCells(const ListenLogsView& browser) {
    std::vector<std::string> cells;
    // The file name is the last column, so its index follows columnCount: with the seven cells of
    // a row it is 6.
    const int file = static_cast<int>(ListenLogRow::columnCount) - 1;
    for (int row = 0; row < browser.table().model()->rowCount(); ++row) {
      cells.push_back(browser.table().model()->index(row, file).data().toString().toStdString());
    }
    return cells;
  }

  // The point is in the viewport's coordinates, as visualRect() gives them, so a click that uses
  // it must go to table().viewport() and not to the table.
  static QPoint lineCentre(const ListenLogsView& browser, int row) {
    return browser.table().visualRect(browser.table().model()->index(row, 1)).center();
  }

  ScriptedPrompter& prompter() { return fakes_.prompter; }

  std::unique_ptr<ListenLogsView> browser_;
  std::vector<fs::path> revealed_;
};

TEST_F(ListenLogsViewTest, AnEmptyFolderOffersOnlyClose) {
  ListenLogsView& browser = open();
  EXPECT_EQ(browser.title().text(), "LISTEN RECORDINGS   /   0");
  EXPECT_EQ(browser.folder().text().toStdString(), pulls().string());
  EXPECT_EQ(browser.emptyText().text(), "No LISTEN recordings yet. LISTEN, then RECORD.");
  EXPECT_TRUE(browser.emptyText().isVisibleTo(&browser));
  EXPECT_EQ(browser.selected(), std::nullopt);
  for (BigButton* button : {&browser.viewButton(), &browser.noteButton(), &browser.videoButton(),
                            &browser.folderButton(), &browser.deleteButton()}) {
    EXPECT_FALSE(button->fields().enabled) << button->fields().caption.toStdString();
  }
  EXPECT_FALSE(browser.openWithButton().isEnabled());
  EXPECT_TRUE(browser.closeButton().fields().enabled);
  saveScreenshot(browser.grab().toImage());

  // Called directly, past the disabled buttons: each method has to do nothing by itself when no
  // row is selected.
  browser.view();
  browser.showNote();
  browser.playVideo();
  browser.reveal();
  browser.deleteSelected();
  EXPECT_TRUE(prompter().asked.empty());
  EXPECT_TRUE(revealed_.empty());
  EXPECT_TRUE(fakes_.desktop.opened.empty());
  EXPECT_EQ(browser.viewer(), nullptr);

  QTest::mouseClick(&browser.closeButton(), Qt::LeftButton);
  EXPECT_FALSE(browser.isVisible());
  EXPECT_EQ(browser.result(), QDialog::Rejected);
}

TEST_F(ListenLogsViewTest, RowsComeNewestFirstWithEachVideoOnce) {
  // The expected cells hold clock times, so the zone is fixed to keep them independent of the
  // machine's own.
  ScopedTimeZone utc("UTC");
  const fs::path newest = file("listen-20240613-090000.csv", recordingText);
  const fs::path sameTime = file("listen-20240613-090000-2.mp4", "");
  const fs::path paired = file("listen-20240612-184501.csv", headerOnly);
  // The length decides the size cell: 3,260,000 bytes are 3.26 million, shown as 3.3 MB, so a
  // megabyte here is 1,000,000 bytes.
  file("listen-20240612-184501.mp4", std::string(3'260'000, 'v'));
  const fs::path loneUpper = file("LISTEN-20240101-000000.MP4", "");
  file("pull-20240614-000000.csv", recordingText);  // a pull, not a LISTEN recording
  file("other.mp4", "");
  // The link's target does not exist, so there is no file time to fall back on either; the row
  // shows "-" as its time and sorts last.
  fs::create_symlink(pulls() / "nowhere", pulls() / "listen-undated.mp4");  // no name date, no time

  ListenLogsView& browser = open();

  // Rows go by time, and the lone video of the same second follows the CSV. The MP4 of 12 June has
  // no row of its own, as its CSV stands for both. The upper-case name is taken like the others,
  // while the pull and other.mp4 do not start with "listen-" and are left out.
  EXPECT_EQ(fileCells(browser), (std::vector<std::string>{
                                    "listen-20240613-090000.csv",
                                    "listen-20240613-090000-2.mp4   VIDEO ONLY",
                                    "listen-20240612-184501.csv",
                                    "LISTEN-20240101-000000.MP4   VIDEO ONLY",
                                    "listen-undated.mp4   VIDEO ONLY",
                                }));
  EXPECT_EQ(browser.title().text(), "LISTEN RECORDINGS   /   5");
  EXPECT_FALSE(browser.emptyText().isVisibleTo(&browser));
  EXPECT_EQ(browser.selected(), newest);
  const QAbstractItemModel& lines = *browser.table().model();
  const auto line = [&](int row) {
    std::vector<std::string> cells;
    for (int column = 0; column < lines.columnCount(); ++column) {
      cells.push_back(lines.index(row, column).data().toString().toStdString());
    }
    cells.pop_back();  // the file, checked above
    return cells;
  };
  using Cells = std::vector<std::string>;
  EXPECT_EQ(line(0), (Cells{"2024-06-13   09:00:00", "3 s", "4", "3,500", "11.80", "none"}));
  EXPECT_EQ(line(1), (Cells{"2024-06-13   09:00:00", "-", "-", "-", "-", "0.0 MB"}));
  EXPECT_EQ(line(2), (Cells{"2024-06-12   18:45:01", "0 s", "0", "-", "-", "3.3 MB"}));
  EXPECT_EQ(line(4), (Cells{"-", "-", "-", "-", "-", "0.0 MB"}));

  const QImage image = browser.grab().toImage();
  saveScreenshot(image);
  QTableView& table = browser.table();
  // visualRect() is relative to the viewport but the image is of the whole browser, so the cell's
  // rectangle is moved into the browser's coordinates.
  const auto lineRect = [&](int row) {
    const QRect rect = table.visualRect(table.model()->index(row, 2));
    return QRect(table.viewport()->mapTo(&browser, rect.topLeft()), rect.size());
  };
  EXPECT_EQ(lineRect(0).height(), 36);
  EXPECT_EQ(lineRect(0).width(), 80) << "ROWS";
  EXPECT_GT(pixelsOf(image, lineRect(0), Shade::line), 0) << "the selected line";
  EXPECT_EQ(pixelsOf(image, lineRect(1), Shade::line), 0);

  // The selection is held by file and not by row number: with the lone video gone, this recording
  // moves from row 2 to row 1 and is still selected.
  browser.select(paired);
  std::filesystem::remove(sameTime);
  browser.reload();
  waitForListing(browser);
  EXPECT_EQ(browser.rows().size(), 4u);
  EXPECT_EQ(browser.selected(), paired) << "a recording still listed keeps the selection";
  std::filesystem::remove(paired);
  browser.reload();
  waitForListing(browser);
  EXPECT_EQ(fileCells(browser)[1], "listen-20240612-184501.mp4   VIDEO ONLY") << "its CSV gone, the video stands alone";
  EXPECT_EQ(browser.selected(), newest) << "the selection gone, the newest is chosen";
  EXPECT_EQ(browser.rows()[2].url, loneUpper);
}

TEST_F(ListenLogsViewTest, ButtonsFollowWhatTheSelectedRowHas) {
  const fs::path withNote = file("listen-20240613-090000.csv", recordingText);
  file("listen-20240613-090000.note.txt", "Recording: 2024-06-13 09:00:00\r\n");
  const fs::path bare = file("listen-20240612-090000.csv", recordingText);
  const fs::path lone = file("listen-20240611-090000.mp4", "");
  ListenLogsView& browser = open();
  // The cases stand in the list's own order, newest first, because the loop takes each one's index
  // as its row number.
  const struct {
    fs::path row;
    bool view, note, video;
  } cases[] = {
      {withNote, true, true, false},
      {bare, true, false, false},
      {lone, false, false, true},
  };
  for (const auto& c : cases) {
    QTest::mouseClick(browser.table().viewport(), Qt::LeftButton, {},
                      lineCentre(browser, static_cast<int>(&c - cases)));
    ASSERT_EQ(browser.selected(), c.row);
    EXPECT_EQ(browser.viewButton().fields().enabled, c.view) << c.row;
    EXPECT_EQ(browser.noteButton().fields().enabled, c.note) << c.row;
    EXPECT_EQ(browser.videoButton().fields().enabled, c.video) << c.row;
    EXPECT_TRUE(browser.folderButton().fields().enabled) << c.row;
    EXPECT_TRUE(browser.deleteButton().fields().enabled) << c.row;
    // OPEN WITH is for the CSV only, so a lone video leaves it without a url and disabled.
    EXPECT_EQ(browser.openWithButton().url(), c.view ? std::optional(c.row) : std::nullopt) << c.row;
    EXPECT_EQ(browser.openWithButton().isEnabled(), c.view) << c.row;
  }
  saveScreenshot(browser.grab().toImage(), "video only");

  doubleClick(*browser.table().viewport(), lineCentre(browser, 2));
  EXPECT_EQ(browser.selected(), lone);
  EXPECT_EQ(browser.viewer(), nullptr) << "a lone video has no chart";
  EXPECT_EQ(browser.viewing(), std::nullopt);

  QTest::mouseClick(&browser.videoButton(), Qt::LeftButton);
  QTest::mouseClick(&browser.folderButton(), Qt::LeftButton);
  EXPECT_EQ(fakes_.desktop.opened, std::vector<fs::path>{lone});
  EXPECT_EQ(revealed_, std::vector<fs::path>{lone});

  doubleClick(*browser.table().viewport(), lineCentre(browser, 1));
  EXPECT_EQ(browser.selected(), bare);
  ASSERT_NE(browser.viewer(), nullptr);
  EXPECT_EQ(browser.viewer()->url(), bare);
  EXPECT_EQ(browser.viewing(), bare);
}

TEST_F(ListenLogsViewTest, DeleteNamesEachFileAndMovesExactlyThoseToTheTrash) {
  // The cases run from newest to oldest, so each deletion leaves the next case as the newest row,
  // which the browser then selects.
  const struct {
    const char* name;
    bool note, video;
    const char* question;
  } cases[] = {
      {"listen-20240614-120000.csv", true, true,
       "Delete listen-20240614-120000.csv, its note and its video?\n\nThey go to the Trash."},
      {"listen-20240613-120000.csv", false, true, "Delete listen-20240613-120000.csv and its video?\n\nThey go to the Trash."},
      {"listen-20240612-120000.csv", true, false, "Delete listen-20240612-120000.csv, its note?\n\nThey go to the Trash."},
      {"listen-20240611-120000.csv", false, false, "Delete listen-20240611-120000.csv?\n\nThey go to the Trash."},
      // A lone video's note beside it is not looked at, and stays.
      {"listen-20240610-120000-b.mp4", true, false, "Delete the video listen-20240610-120000-b.mp4?\n\nThey go to the Trash."},
  };
  const auto stem = [](const char* name) { return fs::path(name).stem().string(); };
  for (const auto& c : cases) {
    file(c.name, fs::path(c.name).extension() == ".csv" ? recordingText : "video");
    if (c.note) file(stem(c.name) + ".note.txt", "note");
    if (c.video) file(stem(c.name) + ".mp4", "video");
  }
  const fs::path trash = LogSectionTest::trash();
  ListenLogsView& browser = open();

  // The first answer is no: nothing may move, and not even the trash folder is made.
  prompter().yesNoAnswers = {false};
  browser.deleteSelected();
  EXPECT_EQ(prompter().asked, std::vector<std::string>{std::string("yes/no: ") + cases[0].question});
  EXPECT_TRUE(fs::exists(pulls() / cases[0].name));
  EXPECT_FALSE(fs::exists(trash));

  for (const auto& c : cases) {
    ASSERT_EQ(browser.selected(), pulls() / c.name) << "the newest left is selected";
    prompter().asked.clear();
    prompter().yesNoAnswers = {true};
    QTest::mouseClick(&browser.deleteButton(), Qt::LeftButton);
    waitForListing(browser);
    EXPECT_EQ(prompter().asked, std::vector<std::string>{std::string("yes/no: ") + c.question});
    std::vector<std::string> moved{c.name};
    // Only the lone video comes this way: it is an .mp4 itself and has a note of the same stem,
    // which must still be in its place.
    if (c.note && !c.video && fs::path(c.name).extension() == ".mp4") {
      EXPECT_TRUE(fs::exists(pulls() / (stem(c.name) + ".note.txt"))) << c.name;
    } else {
      if (c.note) moved.push_back(stem(c.name) + ".note.txt");
      if (c.video) moved.push_back(stem(c.name) + ".mp4");
    }
    for (const std::string& name : moved) {
      EXPECT_FALSE(fs::exists(pulls() / name)) << name;
      // The freedesktop trash layout: the file itself goes into files, and info gets an entry of
      // the same name with .trashinfo added.
      EXPECT_TRUE(fs::exists(trash / "files" / name)) << name;
      EXPECT_TRUE(fs::exists(trash / "info" / (name + ".trashinfo"))) << name;
    }
  }
  // 3 + 2 + 2 + 1 + 1 files over the five cases; the lone video's note is not among them.
  EXPECT_EQ(std::distance(fs::directory_iterator(trash / "files"), fs::directory_iterator()), 9);
  EXPECT_EQ(browser.title().text(), "LISTEN RECORDINGS   /   0");
  EXPECT_EQ(browser.selected(), std::nullopt);
}

TEST_F(ListenLogsViewTest, AFileThatWillNotMoveIsNamedOnceTheOthersHaveGone) {
  const fs::path csv = file("listen-20240614-120000.csv", recordingText);
  file("listen-20240614-120000.note.txt", "note");
  file("listen-20240614-120000.mp4", "video");
  file("listen-20240613-120000.csv", recordingText);
  ListenLogsView& browser = open();
  // Gone behind the browser's back: the first of the three cannot be moved.
  fs::remove(csv);

  prompter().yesNoAnswers = {true};
  browser.deleteSelected();
  // The first entry is the question and the second the single alert. The CSV's failure does not
  // stop the note and the video from going to the Trash.
  ASSERT_EQ(prompter().asked.size(), 2u);
  const std::string& alert = prompter().asked[1];
  EXPECT_TRUE(alert.starts_with("alert: Could not delete listen-20240614-120000.csv: ")) << alert;
  EXPECT_EQ(alert.find('\n'), std::string::npos) << "one line for the one file that stayed";
  EXPECT_GT(alert.size(), std::string("alert: Could not delete listen-20240614-120000.csv: ").size()) << "with a reason";
  const fs::path trash = LogSectionTest::trash();
  EXPECT_TRUE(fs::exists(trash / "files/listen-20240614-120000.note.txt"));
  EXPECT_TRUE(fs::exists(trash / "files/listen-20240614-120000.mp4"));
  waitForListing(browser);
  EXPECT_EQ(browser.selected(), pulls() / "listen-20240613-120000.csv");
}

TEST_F(ListenLogsViewTest, TheViewerChartsAndListsTheRecordingAndCloseKeepsTheSelection) {
  const fs::path url = file("listen-20240613-090000.csv", recordingText);
  file("listen-20240612-090000.csv", recordingText);
  ListenLogsView& browser = open();

  QTest::mouseClick(&browser.viewButton(), Qt::LeftButton);
  ListenRecordingViewer* viewer = browser.viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(browser.viewing(), url);
  EXPECT_TRUE(viewer->isModal());
  EXPECT_EQ(viewer->title().text(), "listen-20240613-090000.csv");
  waitForViewer(*viewer);
  ASSERT_NE(viewer->chart(), nullptr);
  ASSERT_NE(viewer->grid(), nullptr);
  EXPECT_EQ(viewer->chart()->height(), 280);
  EXPECT_EQ(viewer->grid()->table().model()->rowCount(), 4);
  saveScreenshot(viewer->grab().toImage());

  QTest::mouseClick(&viewer->closeButton(), Qt::LeftButton);
  // The click may leave the viewer's deletion for later, so it is carried out here before viewer()
  // is expected to be null.
  collectDeleted();
  EXPECT_EQ(browser.viewer(), nullptr);
  EXPECT_EQ(browser.viewing(), std::nullopt);
  EXPECT_EQ(browser.selected(), url);
  EXPECT_TRUE(browser.isVisible());
}

TEST_F(ListenLogsViewTest, AnUnreadableOrHeaderOnlyRecordingStillOpens) {
  const fs::path headerFile = file("listen-20240613-090000.csv", headerOnly);
  {
    // Built without a browser, on a path with no file: the read still ends, the title and CLOSE
    // are there, and neither chart nor grid is made.
    ListenRecordingViewer viewer(pulls() / "listen-missing.csv");
    viewer.resize(1000, 640);
    viewer.show();
    waitForViewer(viewer);
    EXPECT_EQ(viewer.title().text(), "listen-missing.csv");
    EXPECT_EQ(viewer.chart(), nullptr);
    EXPECT_EQ(viewer.grid(), nullptr);
    EXPECT_TRUE(viewer.closeButton().fields().enabled);
    saveScreenshot(viewer.grab().toImage(), "unreadable");
  }
  ListenRecordingViewer viewer(headerFile);
  viewer.resize(1000, 640);
  viewer.show();
  waitForViewer(viewer);
  // A file with only its header line counts as read, so both parts are made: the chart with a
  // notice in it, the grid with no rows.
  ASSERT_NE(viewer.chart(), nullptr);
  ASSERT_NE(viewer.grid(), nullptr);
  EXPECT_EQ(viewer.grid()->table().model()->rowCount(), 0);
  const QImage chart = viewer.chart()->grab().toImage();
  EXPECT_GT(pixelsNear(chart, QRect(58, 16, 240, 12), Shade::dim, 20), 40) << "the chart's notice";
  saveScreenshot(viewer.grab().toImage(), "header only");
}

TEST_F(ListenLogsViewTest, TheNoteSheetShowsTheNoteAsItWasRead) {
  // The CRLF line ends tell the two texts apart: noteText() keeps the characters as they stand in
  // the file, while the text field gives each line end back as a single line feed.
  const std::string note = "Recording: 2024-06-13 09:00:00\r\nWideband: none\r\n";
  const fs::path url = file("listen-20240613-090000.csv", recordingText);
  file("listen-20240613-090000.note.txt", note);
  const fs::path empty = file("listen-20240612-090000.csv", recordingText);
  file("listen-20240612-090000.note.txt", "");
  ListenLogsView& browser = open();

  QTest::mouseClick(&browser.noteButton(), Qt::LeftButton);
  ListenNoteSheet* sheet = browser.noteSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(browser.noteText(), note);
  EXPECT_EQ(sheet->text().toPlainText(), "Recording: 2024-06-13 09:00:00\nWideband: none\n");
  EXPECT_TRUE(sheet->text().isReadOnly());
  file("listen-20240613-090000.note.txt", "changed");
  QCoreApplication::processEvents();
  EXPECT_EQ(sheet->text().toPlainText(), "Recording: 2024-06-13 09:00:00\nWideband: none\n") << "not read again";
  saveScreenshot(sheet->grab().toImage());
  QTest::mouseClick(&sheet->closeButton(), Qt::LeftButton);
  collectDeleted();
  EXPECT_EQ(browser.noteSheet(), nullptr);
  EXPECT_EQ(browser.noteText(), std::nullopt);
  EXPECT_EQ(browser.selected(), url);

  browser.select(empty);
  QTest::mouseClick(&browser.noteButton(), Qt::LeftButton);
  ASSERT_NE(browser.noteSheet(), nullptr);
  EXPECT_EQ(browser.noteText(), "");
  EXPECT_EQ(browser.noteSheet()->text().toPlainText(), "");
  saveScreenshot(browser.noteSheet()->grab().toImage(), "empty");
  QTest::mouseClick(&browser.noteSheet()->closeButton(), Qt::LeftButton);
  EXPECT_EQ(browser.selected(), empty);
}

TEST_F(ListenLogsViewTest, VideoFolderAndOpenWithSayWhyWhenTheDesktopCannot) {
  // A real recorder makes the CSV, so its name and the path of the video beside it come from the
  // program's own naming and not from the test.
  ListenRecorder recorder(pulls(), std::chrono::system_clock::now(), true, 100.0);
  ASSERT_TRUE(recorder.write(3000, std::nullopt, 100.0));
  const std::optional<fs::path> csv = recorder.close();
  ASSERT_TRUE(csv);
  const fs::path video = home_.folder().write(recorder.videoURL(), std::string(1000, 'v'));
  // Makes the desktop calls below fail. They are still noted, as the check of revealed at the end
  // shows.
  fakes_.desktop.openSucceeds = false;
  // No hooks: FOLDER goes to the desktop through the model, as in the program.
  ListenLogsView browser(*model_, ListenLogsView::Hooks{});
  browser.resize(1280, 640);
  browser.show();
  waitForListing(browser);
  ASSERT_EQ(browser.selected(), csv);

  QTest::mouseClick(&browser.videoButton(), Qt::LeftButton);
  QTest::mouseClick(&browser.folderButton(), Qt::LeftButton);
  browser.openWithButton().open({"vantrel-fake-sheet.desktop", "Fake Sheet"});
  const std::string why = ": no application is set to open it";
  EXPECT_EQ(prompter().asked, (std::vector<std::string>{
                                  "alert: Could not open " + video.string() + why,
                                  "alert: Could not show " + csv->string() + " in the file manager" + why,
                                  "alert: Could not open " + csv->string() + " with Fake Sheet" + why,
                              }));
  EXPECT_EQ(fakes_.desktop.revealed, std::vector<fs::path>{*csv});
}

// A recording or its note removed behind the program's back: each action on it says which file and
// why, opens nothing, and the list is made again.
TEST_F(ListenLogsViewTest, EachActionOnAFileThatIsGoneSaysSoAndTheListIsMadeAgain) {
  const struct {
    const char* action;
    std::function<void(ListenLogsView&)> press;
    bool noteGoes;  ///< the note goes, not the recording
    const char* said;
  } cases[] = {
      {"VIEW", [](ListenLogsView& b) { QTest::mouseClick(&b.viewButton(), Qt::LeftButton); }, false, "view"},
      {"NOTE", [](ListenLogsView& b) { QTest::mouseClick(&b.noteButton(), Qt::LeftButton); }, true, "read the note"},
      {"FOLDER", [](ListenLogsView& b) { QTest::mouseClick(&b.folderButton(), Qt::LeftButton); }, false, "show"},
      {"OPEN WITH",
       [](ListenLogsView& b) { b.openWithButton().open({"vantrel-fake-sheet.desktop", "Fake Sheet"}); }, false,
       "open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const fs::path url = file("listen-20240613-090000.csv", recordingText);
    const fs::path note = file("listen-20240613-090000.note.txt", "Recording: 2024-06-13 09:00:00\r\n");
    // No hooks: FOLDER goes to the desktop through the model, as in the program.
    ListenLogsView browser(*model_, ListenLogsView::Hooks{});
    browser.resize(1280, 640);
    browser.show();
    waitForListing(browser);
    ASSERT_EQ(browser.selected(), url);
    const fs::path gone = c.noteGoes ? note : url;
    fs::remove(gone);
    prompter().asked.clear();
    // Taken before the press: the number grows when a listing is started, so a higher one proves
    // the reload before its rows have come.
    const std::uint64_t listings = browser.generation();

    c.press(browser);
    EXPECT_EQ(prompter().asked, std::vector<std::string>{std::string("alert: Could not ") + c.said + " " +
                                                         gone.string() + ": No such file or directory"});
    EXPECT_GT(browser.generation(), listings);
    waitForListing(browser);
    // With only the note gone the CSV is still listed; with the CSV gone the note left behind
    // makes no row.
    EXPECT_EQ(browser.rows().size(), c.noteGoes ? 1u : 0u);
    EXPECT_EQ(browser.viewer(), nullptr);
    EXPECT_EQ(browser.noteSheet(), nullptr);
    // The missing file is noticed before the desktop is asked, so the fake has no call to note.
    EXPECT_TRUE(fakes_.desktop.revealed.empty());
    EXPECT_TRUE(fakes_.desktop.openedWith.empty());
    // Clears the folder for the next case; fs::remove on the file that is already gone just
    // returns false.
    fs::remove(url);
    fs::remove(note);
  }
}

TEST_F(ListenLogsViewTest, ASimulatedRecordingAsTheRecorderLeavesIt) {
  // Ten seconds heard at 15 rows a second, then the note and the screen video beside the CSV.
  ListenRecorder recorder(pulls(), std::chrono::system_clock::now(), true, 100.0);
  // Times count from the recorder's start at 100.0 and the speed rises by 1 a row, so the last row
  // has 3000 + 149 = 3,149 at 149 / 15 = 9.93 s, which the list shows as 10 s.
  for (int row = 0; row < 150; ++row) ASSERT_TRUE(recorder.write(3000 + row, std::nullopt, 100.0 + row / 15.0));
  const std::optional<fs::path> csv = recorder.close();
  ASSERT_TRUE(csv);
  ListenRecorder::NoteFacts facts("simulator", "made");
  facts.ended = std::chrono::system_clock::now();
  recorder.writeNote(facts);
  const fs::path video = home_.folder().write(recorder.videoURL(), std::string(1'500'000, 'v'));
  ASSERT_EQ(video.parent_path(), pulls());

  ListenLogsView& browser = open();
  ASSERT_EQ(browser.rows().size(), 1u);
  const std::array<std::string, ListenLogRow::columnCount> cells = browser.rows()[0].cells();
  EXPECT_EQ(cells[1], "10 s");
  EXPECT_EQ(cells[2], "150");
  EXPECT_EQ(cells[3], "3,149");
  EXPECT_EQ(cells[5], "1.5 MB");
  EXPECT_TRUE(cells[6].starts_with("listen-sim-")) << cells[6];
  EXPECT_NE(cells[0], "-") << "dated by the file's time";
  EXPECT_TRUE(browser.noteButton().fields().enabled);
  EXPECT_TRUE(browser.videoButton().fields().enabled);

  browser.view();
  ASSERT_NE(browser.viewer(), nullptr);
  waitForViewer(*browser.viewer());
  ASSERT_NE(browser.viewer()->grid(), nullptr);
  EXPECT_EQ(browser.viewer()->grid()->table().model()->rowCount(), 150);
  browser.viewer()->reject();
  collectDeleted();

  browser.showNote();
  ASSERT_NE(browser.noteSheet(), nullptr);
  // Compared with the file itself, so that this test does not depend on how the recorder words a
  // note.
  EXPECT_EQ(browser.noteText(), home_.folder().read(PullNote::noteFile(*csv)));
  browser.noteSheet()->reject();

  browser.playVideo();
  EXPECT_EQ(fakes_.desktop.opened, std::vector<fs::path>{video});

  prompter().yesNoAnswers = {true};
  browser.deleteSelected();
  EXPECT_EQ(prompter().asked, std::vector<std::string>{"yes/no: Delete " + csv->filename().string() +
                                                       ", its note and its video?\n\nThey go to the Trash."});
  waitForListing(browser);
  EXPECT_TRUE(browser.rows().empty());
  EXPECT_FALSE(fs::exists(*csv));
  EXPECT_FALSE(fs::exists(video));
  EXPECT_FALSE(fs::exists(PullNote::noteFile(*csv)));
}

TEST_F(ListenLogsViewTest, OnlyTheNewestListingIsKept) {
  const fs::path first = file("listen-20240613-090000.csv", recordingText);
  file("listen-20240612-090000.csv", recordingText);
  // The first listing is held until the second has landed.
  std::promise<void> release;
  // A shared future can be copied, so the lister keeps its own handle on it. The lister does not
  // run on the test's thread, which goes on while it blocks; that is also why the counters are
  // atomic.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> calls = 0;
  std::atomic<bool> firstDone = false;
  // It lists at once, then holds its rows until released.
  auto slow = [&, released](const fs::path& folder) {
    auto rows = ListenLogsView::listRows(folder);
    // The call is counted only after the folder has been read. The first call finds 0 and is held;
    // the second finds 1 and returns at once, so the newer listing lands first.
    if (calls++ == 0) {
      released.wait();
      firstDone = true;
    }
    return rows;
  };
  ListenLogsView& browser = open(slow, false);
  // Once calls is 1, the first listing has read both files. If one were removed earlier, both
  // listings could hold the same single row and the test would prove nothing.
  ASSERT_TRUE(eventually([&] { return calls == 1; }));

  fs::remove(first);
  browser.reload();
  waitForListing(browser);
  EXPECT_EQ(fileCells(browser), std::vector<std::string>{"listen-20240612-090000.csv"});

  release.set_value();
  ASSERT_TRUE(eventually([&] {
    QCoreApplication::processEvents();
    return firstDone.load();
  }));
  // firstDone is set before the rows are handed back, so a few more rounds of the event loop give
  // the older rows a chance to arrive and be dropped.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(fileCells(browser), std::vector<std::string>{"listen-20240612-090000.csv"}) << "the older listing came last";
  // Opening the browser started the first listing and reload() the second; the late arrival of the
  // first starts no other.
  EXPECT_EQ(browser.generation(), 2u);
}

TEST_F(ListenLogsViewTest, AListingOrReadEndingAfterTheDialogIsGoneIsDropped) {
  file("listen-20240613-090000.csv", recordingText);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> done = false;
  open(
      [&, released](const fs::path& folder) {
        released.wait();
        auto rows = ListenLogsView::listRows(folder);
        done = true;
        return rows;
      },
      false);
  // The listing is still blocked here, so taking the dialog down must not wait for it: release is
  // set only afterwards.
  browser_.reset();
  release.set_value();
  // The lister writes to done, a local of this test, so it has to be finished before the test
  // ends.
  ASSERT_TRUE(eventually([&] { return done.load(); }));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

  auto viewer = std::make_unique<ListenRecordingViewer>(pulls() / "listen-20240613-090000.csv");
  // The future is taken while the viewer exists and outlives it, so the test can wait for the read
  // to end and then run the event loop with no viewer left. No check follows: the test passes if
  // the late results touch neither of the destroyed dialogs.
  const std::shared_future<void> pending = viewer->loading();
  viewer.reset();
  pending.wait();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace
}  // namespace vantrel::test
