/*
 * Opens the main window on fake services and checks what it shows against what the models hold.
 * Settings are written before open(), since the window starts from them; a section is then chosen
 * through the suite model, the shell or a mouse click. Looks are checked by grabbing the window at
 * a fixed size and sampling colours inside widget rectangles mapped to that image. Sessions and
 * listening advance with the event loop, so tests that wait for them go through pumpUntil() or run
 * the application's loop.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "model/SuiteModels.h"
#include "support/Eventually.h"
#include "support/FakeOpenport.h"
#include "support/FakeUSBNodes.h"
#include "support/TempFolder.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "support/app/WindowTest.h"
#include "views/shell/HelpButton.h"
#include "views/shell/HelpPane.h"
#include "views/shell/MainWindow.h"
#include "views/shell/SectionPicker.h"
#include "views/shell/SuiteShell.h"
#include "views/shell/TuneLockedView.h"

namespace vantrel::test {
namespace {

using namespace Shade;

TEST_F(WindowTest, TitledAndNeverSmallerThanItsMinimum) {
  MainWindow& window = open();
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Vantrel Log \xE2\x80\x93 Corvane"));
  // The menu bar sits in the window above the content.
  const int menuBar = window.menuBar()->sizeHint().height();
  EXPECT_GT(menuBar, 0);
  // The minimum applies to the content, with the menu bar's height on top: 800 by 500 becomes 1100
  // by 700 plus the menu bar.
  window.resize(800, 500);
  EXPECT_EQ(window.grab().size(), QSize(1100, 700 + menuBar));
  EXPECT_EQ(window.centralWidget()->size(), QSize(1100, 700));
  // Width and height are held separately: 1099 is raised to 1100, while 701 is above the minimum
  // and stays.
  window.resize(1099, 701 + menuBar);
  EXPECT_EQ(window.size(), QSize(1100, 701 + menuBar));
}

TEST_F(WindowTest, ScreenshotsGoWhereTheReviewerAsks) {
  const TempFolder folder;
  // The environment belongs to the whole process, so the folder is put back after the grab for the
  // tests that run later.
  const QByteArray reviewersFolder = qgetenv("VANTREL_SCREENSHOT_DIR");
  qputenv("VANTREL_SCREENSHOT_DIR", QByteArray::fromStdString(folder.path().string()));
  saveScreenshot(open().grab().toImage());
  qputenv("VANTREL_SCREENSHOT_DIR", reviewersFolder);
  // The file takes its name from the suite and the test, so renaming either one changes the name
  // expected here.
  EXPECT_TRUE(std::filesystem::exists(folder / "WindowTest_ScreenshotsGoWhereTheReviewerAsks.png"));
}

TEST_F(WindowTest, OpensMaximisedAndJoinsTheModelsWhenShown) {
  MainWindow& window = open();
  // open() does not show the window, and the listen model has no log yet; showing the window is
  // what links the two.
  EXPECT_EQ(listen().log, nullptr);
  EXPECT_FALSE(suite().showIntro());  // opened with "--no-intro"
  window.showMaximized();
  EXPECT_TRUE(window.isMaximized());
  EXPECT_FALSE(window.isFullScreen());
  EXPECT_EQ(listen().log, &models_->log);
  // The show also installs these two hooks on the log model.
  ASSERT_TRUE(models_->log.connectRefusal);
  ASSERT_TRUE(models_->log.beforeDisconnect);

  window.toggleFullScreen();
  EXPECT_TRUE(window.isFullScreen());
  // Leaving full screen must lead back to the maximised state it was entered from, not to a normal
  // window.
  window.toggleFullScreen();
  EXPECT_TRUE(window.isMaximized());
  EXPECT_FALSE(window.isFullScreen());
}

TEST_F(WindowTest, WithTheSimulatorOnTheFirstShowStartsALiveSimulatedSession) {
  writeSettings("simulate=yes\n");
  MainWindow& window = open();
  // The setting alone starts nothing: the engine is still null after open() and appears with the
  // first show.
  EXPECT_EQ(models_->log.state().engine, nullptr);
  window.showMaximized();
  ASSERT_NE(models_->log.state().engine, nullptr);
  EXPECT_TRUE(models_->log.state().sessionSimulated);
  // The engine exists at once, but the session turns live only as events are processed. On a
  // timeout the status message says how far it got.
  EXPECT_TRUE(pumpUntil([this] { return live(); })) << models_->log.state().status.message;
}

TEST_F(WindowTest, WithoutTheSimulatorTheWindowOpensDisconnected) {
  open().showMaximized();
  // The fixture starts without a simulate setting, so showing the window creates no engine and the
  // phase stays idle.
  EXPECT_EQ(models_->log.state().engine, nullptr);
  EXPECT_EQ(models_->log.state().status.phase.kind, LoggerEngine::Phase::Kind::idle);
}

TEST_F(WindowTest, ClosingTheWindowQuitsTheProgramAndEndsTheSession) {
  writeSettings("simulate=yes\n");
  MainWindow& window = open();
  window.show();
  ASSERT_TRUE(pumpUntil([this] { return live(); }));
  // The shared pointer keeps the engine alive past the end of the session, so it can still be
  // asked whether it runs.
  const std::shared_ptr<LoggerEngine> engine = models_->log.state().engine;
  QSignalSpy quitting(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
  // The close is queued so that it happens inside exec(). Closing beforehand would leave the loop
  // without the event that is to end it.
  QTimer::singleShot(0, &window, &QWidget::close);
  EXPECT_EQ(QApplication::exec(), 0);
  // One aboutToQuit shows that the loop ended through a regular quit, brought on by closing the
  // window.
  EXPECT_EQ(quitting.count(), 1);
  EXPECT_FALSE(engine->isRunning());
}

TEST_F(WindowTest, TheLogSectionShowsTheTitleInTheBar) {
  open();
  const QImage image = grabAt({1280, 800});
  saveScreenshot(image);
  // The shell starts under the menu bar.
  const double top = inWindow(shell()).top();
  EXPECT_EQ(top, window_->menuBar()->height());
  // The bar takes 32 rows, 0 to 31 from the shell's top; row 32 is the dividing line and row 33
  // already belongs to the content. Column 1000 is a stretch of the bar with no widget drawn in
  // it.
  for (int y = 0; y < 32; ++y) EXPECT_EQ(colorAt(image, {1000, top + y}), panel) << y;
  EXPECT_EQ(colorAt(image, {1000, top + 32}), line);
  EXPECT_EQ(colorAt(image, {1000, top + 33}), bg);
  EXPECT_EQ(colorAt(image, {4, 500}), bg);

  const SectionPicker& picker = shell().picker();
  EXPECT_EQ(picker.width(), 300);
  EXPECT_EQ(picker.segment(SuiteSection::log).text(), QStringLiteral("Log"));
  EXPECT_EQ(picker.segment(SuiteSection::tune).text(), QStringLiteral("Tune (Locked)"));
  EXPECT_EQ(picker.segment(SuiteSection::listen).text(), QStringLiteral("Listen"));
  EXPECT_TRUE(picker.segment(SuiteSection::log).isChecked());
  EXPECT_FALSE(picker.segment(SuiteSection::tune).isChecked());
  EXPECT_EQ(inWindow(picker).left(), 12);

  const QLabel& banner = shell().banner();
  EXPECT_EQ(banner.text(), QString::fromUtf8("Vantrel Log \xE2\x80\x93 Corvane"));
  EXPECT_FALSE(banner.font().bold());
  // Points become pixels at 96 to the inch: 9 points * 96 / 72 = 12 pixels. The tiny margin is for
  // floating point alone.
  EXPECT_NEAR(banner.font().pointSizeF() * 96 / 72, 12, 1e-9);
  EXPECT_GT(pixelsOf(image, inWindow(banner), "#a0b1c9"), 0);
  EXPECT_FALSE(shell().listeningMark().isVisibleTo(window_.get()));
}

TEST_F(WindowTest, TheListenSectionSaysNothingIsSentAndWhetherItListens) {
  FakeOpenport cable;
  // With no USB nodes to find, the openportPath set below is the one way to a cable, which makes
  // the failure at the end certain on any machine.
  const FakeUSBNodes noOtherCable({});
  open();
  suite().setSection(SuiteSection::listen);
  // Off, then starting and listening on the fake Openport, then failed for want of a cable.
  const std::pair<ListenModel::Phase, bool> phases[] = {{ListenModel::Phase::off, false},
                                                        {ListenModel::Phase::starting, true},
                                                        {ListenModel::Phase::listening, true},
                                                        {ListenModel::Phase::failed, false}};
  // The phases are steps of one sequence, not separate cases: each starts from the state the last
  // one left, so their order must stay.
  for (const auto& [phase, marked] : phases) {
    if (phase == ListenModel::Phase::starting) {
      AppModelProbe::state(models_->log).openportPath = cable.path();
      // start() reports starting at once, and the phase is checked before events are pumped,
      // because pumping could carry it on to listening.
      listen().start();
    } else if (phase == ListenModel::Phase::listening) {
      ASSERT_TRUE(pumpUntil([&] { return listen().phase() == ListenModel::Phase::listening; }));
    } else if (phase == ListenModel::Phase::failed) {
      listen().stop("stopped");
      // The path is cleared after the stop and before the new start, which then finds no cable and
      // fails without any waiting.
      AppModelProbe::state(models_->log).openportPath.reset();
      listen().start();
    }
    ASSERT_EQ(listen().phase(), phase);
    const QImage image = grabAt({1280, 800});
    // The banner is the same in each phase, even a failed one; only the mark beside it tells
    // whether LISTEN is on.
    EXPECT_EQ(shell().banner().text(), QStringLiteral("LISTEN ONLY  /  NOTHING HERE IS SENT TO THE CAR"));
    EXPECT_GT(pixelsOf(image, inWindow(shell().banner()), "#a0b1c9"), 10);
    EXPECT_EQ(shell().listeningMark().isVisibleTo(window_.get()), marked) << static_cast<int>(phase);
    if (marked) {
      EXPECT_EQ(shell().listeningMark().text(), QStringLiteral("LISTENING"));
      EXPECT_GT(pixelsOf(image, inWindow(shell().listeningMark()), "#5ce68a"), 10);
    }
    if (phase == ListenModel::Phase::listening) saveScreenshot(image);
  }
  EXPECT_TRUE(shell().picker().segment(SuiteSection::listen).isChecked());
}

TEST_F(WindowTest, ARecordingHoldsTheWindowOnListen) {
  FakeOpenport cable;
  // Must come before open(), like the other settings.
  writeSettings("listen_video=0\n");
  open();
  suite().setSection(SuiteSection::listen);
  startListenRecording(cable);
  // LISTEN still listens while it records: the mark stays beside the red banner, both whole in the
  // bar at the narrowest window too.
  for (const QSize size : {QSize(1100, 719), QSize(1280, 800), QSize(1920, 1080)}) {
    const QImage image = grabAt(size);
    // The size goes into the name, so that the three sizes do not overwrite one another's picture.
    saveScreenshot(image, QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    EXPECT_EQ(shell().banner().text(), QStringLiteral("LISTEN RECORDING  /  STOP THE RECORDING TO LEAVE THIS SCREEN"));
    EXPECT_GT(pixelsOf(image, inWindow(shell().banner()), "#ff625d"), 10);
    ASSERT_TRUE(shell().listeningMark().isVisibleTo(window_.get())) << size.width();
    const QRect mark = inWindow(shell().listeningMark());
    EXPECT_GT(pixelsOf(image, mark, "#5ce68a"), 10) << size.width();
    // From left to right the bar holds the banner, the mark and the help button, and the mark must
    // stay between the other two.
    EXPECT_GE(mark.left(), inWindow(shell().banner()).right()) << size.width();
    EXPECT_LE(mark.right(), inWindow(shell().helpButton()).left()) << size.width();
    // A label narrower than its size hint would cut its text off, and the pixel count above would
    // not notice that.
    EXPECT_GE(shell().listeningMark().width(), shell().listeningMark().sizeHint().width()) << size.width();
  }
  EXPECT_FALSE(shell().picker().isEnabled());

  // Both ways out are tried: the shell's own method, which a disabled picker does not stop, and a
  // click on the picker. Neither may change the section.
  shell().selectSection(SuiteSection::log);
  shell().selectSection(SuiteSection::tune);
  QTest::mouseClick(&shell().picker().segment(SuiteSection::log), Qt::LeftButton);
  EXPECT_EQ(suite().section(), SuiteSection::listen);
  EXPECT_TRUE(shell().picker().segment(SuiteSection::listen).isChecked());

  listen().stopRecording();
  // The picker is free again as soon as stopRecording() returns, with no events pumped in between.
  EXPECT_TRUE(shell().picker().isEnabled());
  EXPECT_EQ(shell().banner().text(), QStringLiteral("LISTEN ONLY  /  NOTHING HERE IS SENT TO THE CAR"));
  EXPECT_TRUE(shell().listeningMark().isVisibleTo(window_.get()));
  QTest::mouseClick(&shell().picker().segment(SuiteSection::log), Qt::LeftButton);
  EXPECT_EQ(suite().section(), SuiteSection::log);
  EXPECT_EQ(listen().phase(), ListenModel::Phase::listening);  // leaving the section leaves LISTEN on
  // The mark belongs to the Listen section's banners: the Log section's bar shows the title alone.
  EXPECT_FALSE(shell().listeningMark().isVisibleTo(window_.get()));
  // The cable is local to the test while the models belong to the fixture and outlive it, so
  // listening ends here while the cable still exists.
  listen().stop("stopped");
}

TEST_F(WindowTest, ThePickerChangesTheSectionAndItsStoredDefault) {
  open();
  // The image is not needed: drawing the window at this size lays it out, so the click below lands
  // on the segment's real place.
  grabAt({1280, 800});
  QTest::mouseClick(&shell().picker().segment(SuiteSection::tune), Qt::LeftButton);
  EXPECT_EQ(suite().section(), SuiteSection::tune);
  EXPECT_NE(dynamic_cast<TuneLockedView*>(&shell().content()), nullptr);
  // The choice is written to the defaults as it is made, not when the program closes.
  EXPECT_NE(home_.folder().read("defaults.ini").find("suite.section=tune"), std::string::npos);

  // Choosing the section shown keeps its segment checked.
  QTest::mouseClick(&shell().picker().segment(SuiteSection::tune), Qt::LeftButton);
  EXPECT_TRUE(shell().picker().segment(SuiteSection::tune).isChecked());
}

TEST_F(WindowTest, TheTuneNoticeSaysItIsLockedAndReturnLeadsBackToTheLog) {
  open();
  suite().setSection(SuiteSection::tune);
  const QImage image = grabAt({1600, 900});
  saveScreenshot(image);
  EXPECT_EQ(shell().banner().text(), QStringLiteral("TUNE   /   LOCKED IN THIS RELEASE"));
  auto* notice = dynamic_cast<TuneLockedView*>(&shell().content());
  ASSERT_NE(notice, nullptr);

  // The labels are found by their text rather than by name, so any change of wording shows up
  // here.
  QStringList texts;
  for (const QLabel* label : notice->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("TUNE")));
  EXPECT_TRUE(texts.contains(QStringLiteral("LOCKED IN THIS RELEASE")));
  const QLabel* locked = nullptr;
  for (const QLabel* label : notice->findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("LOCKED IN THIS RELEASE")) locked = label;
  }
  EXPECT_GT(pixelsOf(image, inWindow(*locked), "#ffb84d"), 10);

  const QLabel& paragraph = notice->paragraph();
  EXPECT_EQ(paragraph.text().toStdString(),
            "This edition is the datalogger. Tune, the ROM editor, is not part of it: nothing in this program writes "
            "to the car's ROM. Log and Listen work in full.");
  // The paragraph is limited to about 620 pixels although the window is 1600 wide, and it sits in
  // the middle: 1600 / 2 = 800.
  EXPECT_LE(paragraph.width(), 620);
  EXPECT_GE(paragraph.width(), 600);
  EXPECT_NEAR(inWindow(paragraph).center().x(), 800, 2);
  EXPECT_TRUE(paragraph.wordWrap());
  EXPECT_EQ(notice->backButton().text(), QStringLiteral("BACK TO LOG"));
  EXPECT_TRUE(notice->backButton().isDefault());

  // Return reaches a default button only through an active window, so the window is shown and
  // activated before the key is sent.
  showActive();
  QTest::keyClick(window_.get(), Qt::Key_Return);
  EXPECT_EQ(suite().section(), SuiteSection::log);

  // In the Log section Return is not the notice's.
  suite().setSection(SuiteSection::tune);
  // `notice` was fetched before the section changed twice, so this click needs the shell to keep
  // the same view across section changes.
  notice->backButton().click();
  EXPECT_EQ(suite().section(), SuiteSection::log);
}

TEST_F(WindowTest, TheCheatSheetButtonOpensTheColumn) {
  open();
  HelpButton& button = shell().helpButton();
  EXPECT_EQ(button.toolTip(), QStringLiteral("Cheat sheet (Ctrl+/)"));
  QImage image = grabAt({1280, 800});
  EXPECT_FALSE(shell().helpPane().isVisibleTo(window_.get()));
  EXPECT_EQ(shell().content().width(), 1280);
  // While the column is closed the button has no pixel in the highlight colour; after the click
  // that colour is what marks it as open.
  EXPECT_EQ(pixelsOf(image, inWindow(button), "#46e6e0"), 0);
  EXPECT_GT(pixelsOf(image, inWindow(button), "#a0b1c9"), 0);
  // QRect::right() names the last column inside the rectangle, so a margin of 12 in a width of
  // 1280 gives 1267, not 1268.
  EXPECT_EQ(inWindow(button).right(), 1280 - 12 - 1);

  QTest::mouseClick(&button, Qt::LeftButton);
  image = grabAt({1280, 800});
  saveScreenshot(image);
  EXPECT_TRUE(suite().showHelp());
  EXPECT_NE(home_.folder().read("defaults.ini").find("suite.help=true"), std::string::npos);
  EXPECT_TRUE(shell().helpPane().isVisibleTo(window_.get()));
  EXPECT_EQ(shell().helpPane().width(), 380);
  // The column takes 380 pixels and its divider one: the content keeps columns 0 to 898, the line
  // is column 899, and the help pane starts at 900.
  EXPECT_EQ(shell().content().width(), 1280 - 380 - 1);
  EXPECT_EQ(colorAt(image, {double(1280 - 380 - 1), 400}), line);
  EXPECT_GT(pixelsOf(image, inWindow(button), "#46e6e0"), 10);

  // The same button closes the column again, so a click toggles the stored state rather than just
  // setting it.
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_FALSE(suite().showHelp());
}

}  // namespace
}  // namespace vantrel::test
