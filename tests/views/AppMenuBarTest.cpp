/*
 * Drives the program's real window through its menu bar and shortcuts, then checks the outcome in
 * the models, the files under the test's home, the fake desktop and the scripted prompter.
 * Settings and resources that the launch should see are written before `open`, which makes the
 * models and the window. Items are then chosen by title or by key, and the key presses need the
 * window shown and active. What a session posts to the main thread runs only inside `pumpUntil`,
 * so connecting and recording are waited for there and not checked at once.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "model/HelpTab.h"
#include "support/TempFolder.h"
#include "support/app/Screenshot.h"
#include "support/app/WindowTest.h"
#include "views/shell/AppMenuBar.h"
#include "views/shell/HelpPane.h"
#include "views/shell/IntroView.h"

namespace vantrel::test {
namespace {

// The window's menus, as a person uses them: chosen from the bar or by their shortcuts.
class AppMenuBarTest : public WindowTest {
 protected:
  // Usable only after `open`, as the window pointer is null until then.
  AppMenuBar& bar() const { return window_->menus(); }
  // Matches the whole title and gives null for an unknown one. `titles` uses the result unchecked,
  // so it must be given a title that is on the bar.
  QMenu* menu(const QString& title) const {
    for (QAction* top : bar().actions()) {
      if (top->text() == title) return top->menu();
    }
    return nullptr;
  }
  // The titles of a menu's items, a divider as "-".
  QStringList titles(const QString& title) const {
    QStringList titles;
    for (const QAction* action : menu(title)->actions()) titles << (action->isSeparator() ? "-" : action->text());
    return titles;
  }
  // An unknown item fails the test, yet the caller still gets a valid reference: a blank action
  // shared by all such lookups, so the test reports the failure instead of crashing on null.
  QAction& item(const QString& menu, const QString& title) const {
    QAction* action = bar().action(menu, title);
    EXPECT_NE(action, nullptr) << menu.toStdString() << " / " << title.toStdString();
    static QAction missing;
    return action ? *action : missing;
  }
  bool enabled(const QString& menu, const QString& title) const { return item(menu, title).isEnabled(); }
  void choose(const QString& menu, const QString& title) {
    QAction& action = item(menu, title);
    // Triggering a disabled action does nothing and reports nothing, so this check is what makes a
    // greyed-out item fail. The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(action.isEnabled()) << title.toStdString();
    action.trigger();
  }
  // Sent to the window and not to the menu, so the key has to find its action as a shortcut.
  void ctrl(Qt::Key key) { QTest::keyClick(window_.get(), key, Qt::ControlModifier); }
  // The window shown and active, so that its shortcuts work.
  void showWindow() {
    window_->resize(1280, 800);
    showActive();
  }
  // Read from disk each time, so it shows what was really saved and not what the model holds.
  std::string settingsText() const { return home_.folder().read("Documents/Vantrel Log/settings.txt"); }
};

TEST_F(AppMenuBarTest, FiveMenusInsideTheWindowWithTheirItemsInOrder) {
  open();
  showWindow();
  saveScreenshot(window_->grab().toImage());
  // A native menu bar would be drawn by the desktop outside the window, and the grab would not
  // show it.
  EXPECT_FALSE(bar().isNativeMenuBar());
  EXPECT_TRUE(bar().isVisible());
  QStringList menus;
  for (const QAction* top : bar().actions()) menus << top->text();
  EXPECT_EQ(menus, (QStringList{"Logger", "Section", "Tune", "Cells", "Help"}));

  // The F keys are part of the item's text, after three spaces, so tests that name such an item
  // have to include them.
  EXPECT_EQ(titles("Logger"),
            (QStringList{"Record Pull   F5", "Connect", "Simulator (no car)", "-", "Reset Min/Max   F6",
                         "Restore Default Layout   F7", "Logs   F8", "Diagnostics   F9", "Full Screen   F11", "-",
                         "Weather for Density Altitude", "Phone Dashboard", "Copy Phone Dashboard Link", "-",
                         "Open Data Folder", "-", "Quit"}));
  EXPECT_EQ(titles("Section"), (QStringList{"Log", "Tune (Locked)", "Listen", "-", "Show Cheat Sheet", "-",
                                            "Title Screen at Launch", "Replay Title Screen"}));
  EXPECT_EQ(titles("Tune"), QStringList{"Locked in the Corvane"});
  EXPECT_EQ(titles("Cells"), QStringList{"Locked in the Corvane"});
  EXPECT_EQ(titles("Help"), (QStringList{"Vantrel Log Cheat Sheet", "Full Help (manual)", "-", "Licence", "Disclosure",
                                         "Credits", "Notice"}));
}

// Both lists are gathered from the whole bar in menu order, so an extra shortcut, a missing check
// mark or a moved item each fails the comparison. The F keys do not turn up here, because they are
// only text in the titles.
TEST_F(AppMenuBarTest, OnlySixItemsHaveShortcutsAndTheSwitchesCarryCheckMarks) {
  open();
  QStringList shortcuts;
  QStringList switches;
  for (const QAction* top : bar().actions()) {
    for (const QAction* action : top->menu()->actions()) {
      if (!action->shortcut().isEmpty()) shortcuts << action->text() + "=" + action->shortcut().toString();
      if (action->isCheckable()) switches << action->text();
    }
  }
  EXPECT_EQ(shortcuts, (QStringList{"Connect=Ctrl+K", "Quit=Ctrl+Q", "Log=Ctrl+1", "Tune (Locked)=Ctrl+2",
                                    "Listen=Ctrl+3", "Show Cheat Sheet=Ctrl+/"}));
  EXPECT_EQ(switches, (QStringList{"Simulator (no car)", "Weather for Density Altitude", "Phone Dashboard",
                                   "Title Screen at Launch"}));
  EXPECT_FALSE(item("Logger", "Simulator (no car)").isChecked());
  EXPECT_TRUE(item("Logger", "Weather for Density Altitude").isChecked());
  // Still on although `open` passes --no-intro: that argument skips the title screen for one
  // launch and leaves the saved choice alone.
  EXPECT_TRUE(item("Section", "Title Screen at Launch").isChecked());
}

TEST_F(AppMenuBarTest, RecordingIsOfferedOnlyLiveOnTheLogSection) {
  // The simulator lets a session go live with no cable attached.
  writeSettings("simulate=yes\n");
  open();
  EXPECT_FALSE(enabled("Logger", "Record Pull   F5"));
  showWindow();
  // The session's news waits in the executor until it is pumped, so asking for `live` right after
  // showing the window would be too early.
  ASSERT_TRUE(pumpUntil([this] { return live(); }));
  EXPECT_TRUE(enabled("Logger", "Record Pull   F5"));
  // Positions count from 0 and include dividers, so [1] is the second item: the one that read
  // Connect now reads Disconnect.
  EXPECT_EQ(titles("Logger")[1], QStringLiteral("Disconnect"));
  // The session is left running while the section changes, so the section alone turns the item
  // off.
  for (const SuiteSection other : {SuiteSection::tune, SuiteSection::listen}) {
    suite().setSection(other);
    EXPECT_FALSE(enabled("Logger", "Record Pull   F5"));
  }
  // Back on Log, or the item would stay disabled and `choose` would fail.
  suite().setSection(SuiteSection::log);

  choose("Logger", "Record Pull   F5");
  ASSERT_TRUE(pumpUntil([this] { return models_->log.recording(); }));
  EXPECT_EQ(titles("Logger")[0], QStringLiteral("Stop Recording   F5"));
  // The same item under its new title; the old title would no longer be found while recording.
  choose("Logger", "Stop Recording   F5");
  ASSERT_TRUE(pumpUntil([this] { return !models_->log.recording(); }));
  EXPECT_EQ(titles("Logger")[0], QStringLiteral("Record Pull   F5"));
}

TEST_F(AppMenuBarTest, CtrlKConnectsAndDisconnects) {
  writeSettings("simulate=yes\n");
  open();
  showWindow();
  ASSERT_TRUE(pumpUntil([this] { return live(); }));
  // Holding the first engine keeps it alive after the disconnect, so it can still be asked whether
  // it runs. It also keeps its address in use, so the comparison below really tells a new engine
  // from the old one.
  const std::shared_ptr<LoggerEngine> first = models_->log.state().engine;
  ctrl(Qt::Key_K);
  // Checked without pumping: the disconnect is complete when the key press returns.
  EXPECT_FALSE(first->isRunning());
  EXPECT_EQ(models_->log.state().status.phase.kind, LoggerEngine::Phase::Kind::idle);
  EXPECT_EQ(titles("Logger")[1], QStringLiteral("Connect"));
  ctrl(Qt::Key_K);
  // Connecting makes the engine at once, but it goes live only after pumping.
  ASSERT_NE(models_->log.state().engine, nullptr);
  EXPECT_NE(models_->log.state().engine, first);
  EXPECT_TRUE(pumpUntil([this] { return live(); }));
}

// The window is never shown here, so an engine could come only from the switch itself. Choosing
// the item twice turns the setting on and off again, and each time the model, the check mark and
// the file must agree.
TEST_F(AppMenuBarTest, TheSimulatorSwitchSavesTheChoiceWithoutConnecting) {
  open();
  choose("Logger", "Simulator (no car)");
  EXPECT_TRUE(models_->log.state().simulate);
  EXPECT_TRUE(item("Logger", "Simulator (no car)").isChecked());
  EXPECT_NE(settingsText().find("simulate=yes"), std::string::npos);
  EXPECT_EQ(models_->log.state().engine, nullptr);

  choose("Logger", "Simulator (no car)");
  EXPECT_FALSE(models_->log.state().simulate);
  EXPECT_FALSE(item("Logger", "Simulator (no car)").isChecked());
  // Off is written out as a value of its own, not saved by dropping the line.
  EXPECT_NE(settingsText().find("simulate=no"), std::string::npos);
}

TEST_F(AppMenuBarTest, TurningTheSimulatorOffKeepsTheRunningSession) {
  writeSettings("simulate=yes\n");
  open();
  showWindow();
  ASSERT_TRUE(pumpUntil([this] { return live(); }));
  // Kept to compare pointers afterwards: an equal pointer means the session was neither ended nor
  // replaced by a new one.
  const std::shared_ptr<LoggerEngine> session = models_->log.state().engine;
  choose("Logger", "Simulator (no car)");
  EXPECT_FALSE(models_->log.state().simulate);
  EXPECT_EQ(models_->log.state().engine, session);
  EXPECT_TRUE(session->isRunning());
}

TEST_F(AppMenuBarTest, TheLogItemsWorkOnlyOnTheLogSection) {
  open();
  const QString group[] = {"Reset Min/Max   F6", "Restore Default Layout   F7", "Logs   F8", "Diagnostics   F9"};
  // Starts away from Log and ends on it, so the last round also shows the items coming back on
  // after they were disabled.
  for (const SuiteSection section : {SuiteSection::tune, SuiteSection::listen, SuiteSection::log}) {
    suite().setSection(section);
    for (const QString& title : group) {
      EXPECT_EQ(enabled("Logger", title), section == SuiteSection::log) << title.toStdString();
    }
  }
  EXPECT_TRUE(enabled("Logger", "Full Screen   F11"));
  EXPECT_TRUE(enabled("Logger", "Open Data Folder"));
}

TEST_F(AppMenuBarTest, LogsAndDiagnosticsOnlyOpenTheirPanels) {
  open();
  choose("Logger", "Logs   F8");
  EXPECT_EQ(models_->log.state().panel.kind, AppModel::Panel::Kind::logs);
  choose("Logger", "Logs   F8");  // the F8 key would close it
  EXPECT_EQ(models_->log.state().panel.kind, AppModel::Panel::Kind::logs);
  // Chosen while the logs panel is open: the panel state holds one kind, so diagnostics takes its
  // place.
  choose("Logger", "Diagnostics   F9");
  EXPECT_EQ(models_->log.state().panel.kind, AppModel::Panel::Kind::diag);
  choose("Logger", "Diagnostics   F9");
  EXPECT_EQ(models_->log.state().panel.kind, AppModel::Panel::Kind::diag);
}

TEST_F(AppMenuBarTest, RestoringTheLayoutWorksOnAnyPageAndOverAPanel) {
  // Both files must be there before `open`. The saved layout puts boost first, and the check after
  // `open` proves it was read, so the restore has something to undo.
  home_.folder().write("Documents/Vantrel Log/pages.txt", "page Track\n  group G\n");
  home_.folder().write("Documents/Vantrel Log/layout.txt", "boost\nrpm\n");
  open();
  EXPECT_EQ(models_->log.state().order.front(), "boost");
  models_->log.selectPage(2);
  models_->log.setPanel({.kind = AppModel::Panel::Kind::logs});
  choose("Logger", "Restore Default Layout   F7");
  // Restoring removes the saved file as well as resetting the order in memory; a file left behind
  // would bring the old order back at the next launch.
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "Documents/Vantrel Log/layout.txt"));
  EXPECT_EQ(models_->log.state().order, models_->log.layoutChannels());
}

TEST_F(AppMenuBarTest, FullScreenUsesTheWindowsToggle) {
  open();
  showWindow();
  // Maximised first, because a toggle that always went back to a normal window would pass from a
  // normal start. Leaving full screen has to bring back the maximised state.
  window_->showMaximized();
  choose("Logger", "Full Screen   F11");
  EXPECT_TRUE(window_->isFullScreen());
  choose("Logger", "Full Screen   F11");
  EXPECT_FALSE(window_->isFullScreen());
  EXPECT_TRUE(window_->isMaximized());
}

TEST_F(AppMenuBarTest, TheDashboardLinkIsOfferedOnlyWhileTheDashboardRuns) {
  open();
  EXPECT_FALSE(enabled("Logger", "Copy Phone Dashboard Link"));
  choose("Logger", "Phone Dashboard");
  ASSERT_TRUE(models_->log.state().dashboardOn);
  EXPECT_TRUE(item("Logger", "Phone Dashboard").isChecked());
  // This also proves the item became enabled, as `choose` fails on a disabled one.
  choose("Logger", "Copy Phone Dashboard Link");
  // Stops the test here when nothing was copied, since the next line reads the optional's value.
  ASSERT_TRUE(fakes_.desktop.clipboardText.has_value());
  EXPECT_NE(fakes_.desktop.clipboardText->find("token="), std::string::npos);
  choose("Logger", "Phone Dashboard");
  EXPECT_FALSE(models_->log.state().dashboardOn);
  EXPECT_FALSE(enabled("Logger", "Copy Phone Dashboard Link"));
}

TEST_F(AppMenuBarTest, TheWeatherSwitchIsReadAgainWhenTheMenuOpens) {
  open();
  choose("Logger", "Weather for Density Altitude");
  EXPECT_FALSE(models_->log.weatherLookup());
  EXPECT_FALSE(item("Logger", "Weather for Density Altitude").isChecked());
  // Changed behind the menu's back: the settings write no signal, the menu reads it on opening.
  models_->log.setWeatherLookup(true);
  // A QMenu sends this signal just before it pops up. Sending it by hand makes the menu read its
  // state again without a popup on screen.
  emit menu("Logger")->aboutToShow();
  EXPECT_TRUE(item("Logger", "Weather for Density Altitude").isChecked());
}

TEST_F(AppMenuBarTest, TheDataFolderOpensInTheFileManager) {
  open();
  choose("Logger", "Open Data Folder");
  // The whole list is compared, so opening the folder twice or opening anything else fails too.
  EXPECT_EQ(fakes_.desktop.opened, std::vector<std::filesystem::path>{home_.path() / "Documents/Vantrel Log"});
}

TEST_F(AppMenuBarTest, ASectionIsChosenByItsItemOrItsShortcut) {
  open();
  showWindow();
  // The locked section can still be chosen; the lock is in its title and in the Tune menu's one
  // disabled item.
  choose("Section", "Tune (Locked)");
  EXPECT_EQ(suite().section(), SuiteSection::tune);
  // The keys go 3, 1, 2 from Tune, so each press has to change the section and none passes by
  // leaving it as it was.
  ctrl(Qt::Key_3);
  EXPECT_EQ(suite().section(), SuiteSection::listen);
  ctrl(Qt::Key_1);
  EXPECT_EQ(suite().section(), SuiteSection::log);
  ctrl(Qt::Key_2);
  EXPECT_EQ(suite().section(), SuiteSection::tune);
}

TEST_F(AppMenuBarTest, DuringAListenRecordingOnlyListenCanBeChosen) {
  FakeOpenport cable;
  writeSettings("listen_video=0\n");
  open();
  showWindow();
  suite().setSection(SuiteSection::listen);
  startListenRecording(cable);
  EXPECT_FALSE(enabled("Section", "Log"));
  EXPECT_FALSE(enabled("Section", "Tune (Locked)"));
  EXPECT_TRUE(enabled("Section", "Listen"));
  // The shortcuts are tried as well as the items, since a key must not get past the disabled
  // state.
  ctrl(Qt::Key_1);
  ctrl(Qt::Key_2);
  EXPECT_EQ(suite().section(), SuiteSection::listen);
  ctrl(Qt::Key_3);
  EXPECT_EQ(suite().section(), SuiteSection::listen);

  listen().stopRecording();
  // Stopping finishes through work posted to the main thread, so the other sections open up only
  // after pumping.
  ASSERT_TRUE(pumpUntil([&] { return listen().recording() == nullptr; }));
  EXPECT_TRUE(enabled("Section", "Log"));
  ctrl(Qt::Key_1);
  EXPECT_EQ(suite().section(), SuiteSection::log);
}

TEST_F(AppMenuBarTest, CtrlSlashClosesAndBringsBackTheSameTab) {
  open();
  showWindow();
  // Set before the help opens, so the tab to come back to is the one for Listen.
  suite().setSection(SuiteSection::listen);
  ctrl(Qt::Key_Slash);
  ASSERT_TRUE(suite().showHelp());
  // Log, Tune, Listen and a divider take 0 to 3, so the cheat sheet item is at 4.
  EXPECT_EQ(titles("Section")[4], QStringLiteral("Hide Cheat Sheet"));
  HelpPane& pane = shell().helpPane();
  EXPECT_TRUE(pane.isVisibleTo(window_.get()));
  // Closed by the pane's own button this time, so the menu title must follow a change that the
  // menu did not make.
  QTest::mouseClick(&pane.closeButton(), Qt::LeftButton);
  EXPECT_FALSE(suite().showHelp());
  EXPECT_EQ(titles("Section")[4], QStringLiteral("Show Cheat Sheet"));
  ctrl(Qt::Key_Slash);
  EXPECT_TRUE(suite().showHelp());
  // Compares addresses: the pane must point at the very tab object that `listenTab` gives, not at
  // one with equal contents.
  EXPECT_EQ(&pane.tab(), &HelpTab::listenTab());
}

TEST_F(AppMenuBarTest, TheTitleScreenSwitchAndItsReplay) {
  open();
  showWindow();
  choose("Section", "Title Screen at Launch");
  EXPECT_FALSE(suite().introEnabled());
  EXPECT_NE(home_.folder().read("defaults.ini").find("suite.intro=false"), std::string::npos);

  // Replaying works although the launch switch was just turned off; the two are independent.
  choose("Section", "Replay Title Screen");
  ASSERT_NE(window_->intro(), nullptr);
  EXPECT_FALSE(window_->intro()->cancelQuits());
  EXPECT_FALSE(enabled("Section", "Replay Title Screen"));
  // Made before the key press, as a spy counts only the signals sent after it was set up. Escape
  // on a replayed title screen must close it and ask for no quit.
  QSignalSpy quits(window_.get(), &MainWindow::quitRequested);
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_FALSE(suite().showIntro());
  EXPECT_EQ(quits.count(), 0);
  EXPECT_TRUE(enabled("Section", "Replay Title Screen"));
}

TEST_F(AppMenuBarTest, CtrlQQuitsAlsoWhileTheTitleScreenShows) {
  // Without --no-intro, so the title screen comes up as at a normal launch.
  open({QStringLiteral("vantrel-log")});
  showWindow();
  ASSERT_NE(window_->intro(), nullptr);
  EXPECT_FALSE(enabled("Section", "Replay Title Screen"));
  QSignalSpy quits(window_.get(), &MainWindow::quitRequested);
  ctrl(Qt::Key_Q);
  // The quit is only a signal here. The window stays open, so the test can go on pressing keys.
  EXPECT_EQ(quits.count(), 1);
  ctrl(Qt::Key_1);  // the other shortcuts work under the card too
  // Moved off Log first, so that the next Ctrl+1 has a change to show.
  suite().setSection(SuiteSection::tune);
  ctrl(Qt::Key_1);
  EXPECT_EQ(suite().section(), SuiteSection::log);
}

TEST_F(AppMenuBarTest, TuneAndCellsHoldOneLockedItem) {
  open();
  for (const char* title : {"Tune", "Cells"}) {
    // Goes through all the sections, Tune included, because choosing the Tune section must not
    // unlock the item.
    for (const SuiteSection section : SuiteState::sections) {
      suite().setSection(section);
      EXPECT_FALSE(enabled(title, "Locked in the Corvane")) << title;
    }
  }
}

TEST_F(AppMenuBarTest, HelpOpensTheCheatSheetTheManualAndTheDocuments) {
  const TempFolder resources;
  resources.write("help.html", "<html></html>\n");
  for (const char* name : {"LICENSE", "DISCLOSURE", "CREDITS", "NOTICE"})
    resources.write(std::string(name) + ".txt", "text\n");
  // Set before `open`, which hands the fake services to the models.
  fakes_.resources = resources.path();
  open();

  suite().setShowHelp(true);
  // Written again even when the column is open already.
  home_.folder().write("defaults.ini", "[General]\n");
  // The settings file has just been replaced by one without the help key, so finding the key
  // afterwards shows that this choice saved it, though the column was already open.
  choose("Help", "Vantrel Log Cheat Sheet");
  EXPECT_TRUE(suite().showHelp());
  EXPECT_NE(home_.folder().read("defaults.ini").find("suite.help=true"), std::string::npos);

  for (const char* title : {"Full Help (manual)", "Licence", "Disclosure", "Credits", "Notice"}) {
    EXPECT_TRUE(enabled("Help", title));
    choose("Help", title);
  }
  // Compared in order, one file for each item chosen above; the cheat sheet opens inside the
  // window and adds none.
  EXPECT_EQ(fakes_.desktop.opened, (std::vector<std::filesystem::path>{
                                       resources / "help.html", resources / "LICENSE.txt", resources / "DISCLOSURE.txt",
                                       resources / "CREDITS.txt", resources / "NOTICE.txt"}));
}

TEST_F(AppMenuBarTest, EachItemThatOpensAFileSaysWhyWhenTheDesktopCannot) {
  const TempFolder resources;
  resources.write("help.html", "<html></html>\n");
  for (const char* name : {"LICENSE", "DISCLOSURE", "CREDITS", "NOTICE"})
    resources.write(std::string(name) + ".txt", "text\n");
  fakes_.resources = resources.path();
  fakes_.desktop.openSucceeds = false;
  open();

  const struct {
    const char* menu;
    const char* title;
    std::filesystem::path opened;
  } cases[] = {
      {"Help", "Full Help (manual)", resources / "help.html"},
      {"Help", "Licence", resources / "LICENSE.txt"},
      {"Help", "Disclosure", resources / "DISCLOSURE.txt"},
      {"Help", "Credits", resources / "CREDITS.txt"},
      {"Help", "Notice", resources / "NOTICE.txt"},
      {"Logger", "Open Data Folder", home_.path() / "Documents/Vantrel Log"},
  };
  for (const auto& c : cases) {
    // Emptied in each round, so the comparison sees one alert: the one for this item.
    fakes_.prompter.asked.clear();
    choose(c.menu, c.title);
    const std::string line = "Could not open " + c.opened.string() + ": no application is set to open it";
    // The prompter adds " / " and the informative text only when there is some, so this match also
    // shows that the alert had none.
    EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{"alert: " + line}) << c.title;
    // Reading the last entry of an empty trace would be undefined, so the test stops here if there
    // is none.
    ASSERT_FALSE(models_->log.state().trace.empty()) << c.title;
    EXPECT_EQ(models_->log.state().trace.back(), line) << c.title;
  }
}

TEST_F(AppMenuBarTest, AMissingManualOpensNothing) {
  const TempFolder resources;
  fakes_.resources = resources.path();
  open();
  // The folder is empty, yet `choose` needs the item enabled: a missing file leaves the item on
  // and only keeps the desktop from being asked to open it.
  choose("Help", "Full Help (manual)");
  choose("Help", "Notice");
  EXPECT_TRUE(fakes_.desktop.opened.empty());
}

}  // namespace
}  // namespace vantrel::test
