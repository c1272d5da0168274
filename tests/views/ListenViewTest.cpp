/*
 * Drives the LISTEN section through the program's window: clicks and keys go to the widgets, a
 * fake cable or the simulator feeds the listen model, and the tests read back button fields, the
 * screen's snapshot, pixels and files on disk. ListenViewTest holds the shared steps, which bring
 * the screen to a size, send an engine speed, or run posts and events until a condition holds.
 * Opening, saving and listing finish later than the call that begins them, so a test has to pump
 * before it reads their result. The later tests measure the control bar and the recordings browser
 * at several sizes.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTableView>
#include <QToolTip>
#include <QTest>
#include <tuple>

#include "meters/ListenDecode.h"
#include "model/ListenSnapshot.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "support/app/TableCells.h"
#include "support/app/VideoProbe.h"
#include "support/app/WindowTest.h"
#include "views/listen/ListenLogsView.h"
#include "views/listen/ListenNoteSheet.h"
#include "views/listen/ListenRecordingViewer.h"
#include "views/listen/ListenScreen.h"
#include "views/listen/ListenView.h"
#include "views/desktop/OpenWithButton.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/FooterTextArea.h"
#include "views/widgets/SystemFont.h"

namespace vantrel::test {
namespace {

using Phase = ListenModel::Phase;

using namespace Shade;

// Adds the LISTEN steps to the window, models and fakes that WindowTest holds. showScreenAt opens
// the window if none is open yet, so a test that needs settings writes them before its first call.
class ListenViewTest : public WindowTest {
 protected:
  // The cast to a reference throws std::bad_cast when the shell's content is another section, so
  // LISTEN has to be chosen first.
  ListenView& view() { return dynamic_cast<ListenView&>(shell().content()); }

  // The window on the Listen section, sized so that its screen is `size`.
  ListenView& showScreenAt(QSize size) {
    if (!window_) open();
    suite().setSection(SuiteSection::listen);
    // The height around the screen is measured, not assumed. The window is first laid out 200
    // pixels taller than the screen is to be, and whatever the screen does not get of that is what
    // the rest needs. If the screen comes out 800 high in a window of 920, the rest takes 120, and
    // a screen of 720 needs a window of 840.
    grabAt({size.width(), size.height() + 200});
    const int around = window_->height() - view().screen().height();
    grabAt({size.width(), size.height() + around});
    EXPECT_EQ(view().screen().size(), size);
    // LISTEN learns the screen's size in the event loop's next turn, after the layout pass.
    QCoreApplication::processEvents();
    return view();
  }

  // Tells LISTEN that the car runs at `rpm` and lets it show that.
  void hearRpm(FakeOpenport& cable, int rpm) {
    const auto data = ListenDecode::encodeFrame(rpm, 0, 0);
    // The count is read before the frame is sent, so the wait ends with this frame and not with
    // one heard earlier. Only then does the tick run, which brings the new speed to the screen. An
    // ASSERT that fails in here leaves just this helper: the calling test goes on with the failure
    // noted.
    const std::int64_t before = listen().counts().rpmFrames;
    ASSERT_TRUE(cable.sendRawFrames({{0, ListenDecode::rpmID, false, {data.begin(), data.end()}}}));
    ASSERT_TRUE(eventually([&] { return listen().counts().rpmFrames > before; }));
    listen().tick();
  }

  // Runs the session's posts and Qt's events (the browser's listings, the viewer's read) until
  // `condition` holds.
  bool settleUntil(const std::function<bool()>& condition) {
    // Qt's events run inside the condition, so a turn of the event loop comes before each check
    // that pumpUntil makes.
    return pumpUntil([&] {
      QCoreApplication::processEvents();
      return condition();
    });
  }

  static QImage imageOf(const ListenModel::Frame& frame) {
    // A QImage built on foreign bytes does not own them. The copy has its own, so it can be used
    // for longer than the frame's buffer lasts.
    return QImage(frame.bgra, frame.width, frame.height, frame.stride, QImage::Format_ARGB32_Premultiplied).copy();
  }
};

TEST_F(ListenViewTest, TheScreenStandsOverTheControlBarAndLendsListenItsSize) {
  ListenView& shown = showScreenAt({1280, 720});
  const QImage image = window_->grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(listen().screenSize(), (ListenModel::ScreenSize{1280, 720}));
  EXPECT_EQ(shown.screen().snapshot(), ListenSnapshot::of(listen(), false));
  const QRect bar = inWindow(shown.bar());
  // QRect::bottom() is the last row inside the rectangle. With the screen's last row at 719, the
  // divider is row 720 and the bar begins at 721, which is bottom + 2.
  EXPECT_EQ(bar.top(), inWindow(shown.screen()).bottom() + 2);  // a one-pixel divider between them
  // The height of a button with 12 of padding above and below it, 80 in all; the narrow bar
  // further down is given the same height.
  EXPECT_EQ(bar.height(), 56 + 2 * 12);
  EXPECT_EQ(colorAt(image, bar.topLeft() + QPoint(4, 4)), panel);
  EXPECT_EQ(shown.hint().shown(), QStringLiteral("F8 logs"));
  EXPECT_GT(pixelsNear(image, inWindow(shown.hint()), dim, 30), 10);
  // isVisibleTo tells whether the button would show along with the view, so the answer does not
  // hang on the window itself being on the desktop.
  EXPECT_FALSE(shown.disconnectButton().isVisibleTo(&shown));

  // The header of a screen whose logger does not run, and three empty read-outs.
  const ListenScreen::Layout l = ListenScreen::layout(QSizeF(1280, 720), shown.screen().snapshot());
  // The layout counts from the screen's own corner while the grab is of the whole window, so each
  // rectangle is moved by the screen's place in the window before its pixels are counted.
  const QPoint screenAt = inWindow(shown.screen()).topLeft();
  EXPECT_GT(pixelsOf(image, l.header.toAlignedRect().translated(screenAt), cyan), 100);
  for (const QRectF& card : l.cards) EXPECT_GT(pixelsOf(image, card.toAlignedRect().translated(screenAt), dim), 200);

  grabAt({1400, 900});
  QCoreApplication::processEvents();
  // The new height is read from the widget, since the screen gets only what the rest of the window
  // leaves of the 900.
  EXPECT_EQ(listen().screenSize(), (ListenModel::ScreenSize{static_cast<double>(shown.screen().width()),
                                                            static_cast<double>(shown.screen().height())}));
  EXPECT_EQ(shown.screen().width(), 1400);
}

// Caption, enabled, primary, on, armed.
using Shown = std::tuple<QString, bool, bool, bool, bool>;
// Packs a button's state into one tuple, so that a test compares all of it at once. It also holds
// the widget's own enabled flag against the field: if they parted, a button could look ready and
// take no click, or the other way round.
Shown shown(const BigButton& button) {
  const BigButton::Fields& f = button.fields();
  EXPECT_EQ(button.isEnabled(), f.enabled);
  return {f.caption, f.enabled, f.primary, f.on, f.armed};
}

TEST_F(ListenViewTest, TheBarFollowsListenAndAnOpenRecordingHoldsThePersonHere) {
  FakeOpenport cable;
  writeSettings("listen_video=0\n");
  open();
  models_->wireModels();
  // The path goes in before LISTEN is pressed, so that the press opens the fake cable.
  AppModelProbe::state(models_->log).openportPath = cable.path();
  ListenView& v = showScreenAt({1280, 720});
  showActive();
  EXPECT_EQ(shown(v.listenButton()), Shown("LISTEN", true, true, false, false));
  EXPECT_EQ(shown(v.recordButton()), Shown("RECORD", false, false, false, false));
  EXPECT_EQ(shown(v.logsButton()), Shown("LOGS", true, false, false, false));
  EXPECT_EQ(v.listenButton().width(), 240);
  EXPECT_EQ(v.recordButton().width(), 220);
  EXPECT_EQ(v.logsButton().width(), 140);
  EXPECT_EQ(v.listenButton().height(), 56);

  // The click only begins the opening. The phase is starting at once and becomes listening while
  // the test pumps; in between the button is disabled, so a second press cannot begin another
  // opening.
  QTest::mouseClick(&v.listenButton(), Qt::LeftButton);
  ASSERT_EQ(listen().phase(), Phase::starting);
  EXPECT_EQ(shown(v.listenButton()), Shown("OPENING…", false, false, false, true));
  EXPECT_FALSE(v.recordButton().isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return listen().phase() == Phase::listening; }));
  EXPECT_EQ(shown(v.listenButton()), Shown("STOP LISTENING", true, false, false, false));
  EXPECT_EQ(shown(v.recordButton()), Shown("RECORD", true, false, false, false));

  QTest::mouseClick(&v.recordButton(), Qt::LeftButton);
  ASSERT_NE(listen().recording(), nullptr);
  hearRpm(cable, 2500);
  QCoreApplication::processEvents();
  saveScreenshot(window_->grab().toImage(), "recording");
  // While a recording is open, STOP RECORDING is the one button of the three that takes a click.
  // LISTEN and LOGS come back only once it has been pressed.
  EXPECT_EQ(shown(v.recordButton()), Shown("STOP RECORDING", true, false, true, false));
  EXPECT_EQ(shown(v.listenButton()), Shown("STOP LISTENING", false, false, false, false));
  EXPECT_EQ(shown(v.logsButton()), Shown("LOGS", false, false, false, false));
  EXPECT_EQ(v.hint().shown(), QStringLiteral("Stop the recording to leave this screen."));
  // The key goes to the window and not to a button, so it takes the shortcut's way. F8 has to be
  // refused here just as the disabled LOGS button is, or it would be a way round the hold.
  QTest::keyClick(window_->windowHandle(), Qt::Key_F8);
  EXPECT_FALSE(listen().showLogs());
  EXPECT_EQ(v.logsSheet(), nullptr);

  QTest::mouseClick(&v.recordButton(), Qt::LeftButton);
  EXPECT_EQ(listen().recording(), nullptr);
  EXPECT_EQ(v.hint().shown(), QStringLiteral("F8 logs"));
  EXPECT_TRUE(v.logsButton().isEnabled());
  QTest::mouseClick(&v.listenButton(), Qt::LeftButton);
  EXPECT_EQ(listen().phase(), Phase::off);
  EXPECT_EQ(shown(v.listenButton()), Shown("LISTEN", true, true, false, false));
}

TEST_F(ListenViewTest, LogsOpensTheRecordingsBrowserOverTheWindow) {
  ListenView& v = showScreenAt({1280, 720});
  showActive();
  QTest::mouseClick(&v.logsButton(), Qt::LeftButton);
  EXPECT_TRUE(listen().showLogs());
  ListenLogsView* sheet = v.logsSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->parentWidget(), window_.get());
  EXPECT_TRUE(v.logsButton().fields().primary);
  EXPECT_EQ(sheet->title().text(), QStringLiteral("LISTEN RECORDINGS   /   0"));

  QTest::mouseClick(&sheet->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(listen().showLogs());
  EXPECT_EQ(v.logsSheet(), nullptr);
  EXPECT_FALSE(v.logsButton().fields().primary);

  // F8 opens a fresh browser; LISTEN letting go of it closes it.
  QTest::keyClick(window_->windowHandle(), Qt::Key_F8);
  EXPECT_TRUE(listen().showLogs());
  ASSERT_NE(v.logsSheet(), nullptr);
  // The first browser's pointer serves only as an address to compare with. After its close nothing
  // may be read through it.
  EXPECT_NE(v.logsSheet(), sheet);
  // The view follows the model in this direction too: no click is involved, and the sheet has to
  // be gone by the time the call returns.
  listen().setShowLogs(false);
  EXPECT_EQ(v.logsSheet(), nullptr);
}

TEST_F(ListenViewTest, DisconnectLoggerShowsWhileTheLoggerRunsAndWaitsForItsPull) {
  writeSettings("simulate=yes\n");
  ListenView& v = showScreenAt({1280, 720});
  ASSERT_TRUE(pumpUntil([this] { return live(); }));
  EXPECT_TRUE(v.disconnectButton().isVisibleTo(&v));
  EXPECT_EQ(shown(v.disconnectButton()), Shown("DISCONNECT LOGGER", true, false, false, false));
  EXPECT_EQ(v.disconnectButton().width(), 240);
  EXPECT_TRUE(v.screen().snapshot().connected);
  QImage image = window_->grab().toImage();
  saveScreenshot(image, "running");
  // Taken once and used for both grabs, before and after the logger stops. This holds because the
  // window keeps its size in between.
  const QRect header = ListenScreen::layout(QSizeF(1280, 720), v.screen().snapshot())
                           .header.toAlignedRect()
                           .translated(inWindow(v.screen()).topLeft());
  EXPECT_GT(pixelsOf(image, header, amber), 100);
  EXPECT_EQ(pixelsOf(image, header, cyan), 0);

  // This recording is the logger's own pull, not one of LISTEN's. Its start and end reach the
  // button by way of the engine, hence the pumping after each switch.
  models_->log.state().engine->setRecord(true);
  ASSERT_TRUE(pumpUntil([this] { return models_->log.recording(); }));
  EXPECT_EQ(shown(v.disconnectButton()), Shown("DISCONNECT LOGGER", false, false, false, false));
  models_->log.state().engine->setRecord(false);
  ASSERT_TRUE(pumpUntil([this] { return !models_->log.recording(); }));
  EXPECT_TRUE(v.disconnectButton().isEnabled());

  QTest::mouseClick(&v.disconnectButton(), Qt::LeftButton);
  // The click has done its work when it returns: the engine is gone, the button hidden and the
  // snapshot changed without any pumping in between.
  EXPECT_EQ(models_->log.state().engine, nullptr);
  EXPECT_FALSE(v.disconnectButton().isVisibleTo(&v));
  EXPECT_FALSE(v.screen().snapshot().connected);
  image = window_->grab().toImage();
  EXPECT_GT(pixelsOf(image, header, cyan), 100);
}

// As a new user would, with the simulator and nothing but the window: LISTEN, RECORD for 10 s,
// STOP RECORDING, F8, then VIEW, NOTE, VIDEO and DELETE in the recordings browser.
TEST_F(ListenViewTest, ANewUserListensRecordsAndLooksBackOnTheSimulator) {
  writeSettings("simulate=yes\n");
  ListenView& v = showScreenAt({1280, 720});
  showActive();
  ASSERT_TRUE(pumpUntil([this] { return live(); }));
  QTest::mouseClick(&v.disconnectButton(), Qt::LeftButton);  // LISTEN on the simulator alone
  QTest::mouseClick(&v.listenButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] {
    listen().tick();
    return listen().rpm().has_value();
  })) << listen().statusLine();
  EXPECT_EQ(listen().sourceText(), "the simulator (no adapter, no car)");

  QTest::mouseClick(&v.recordButton(), Qt::LeftButton);
  ASSERT_NE(listen().recording(), nullptr);
  // The path is read while the recording is open, because recording() is null after the stop. The
  // video's and the note's names are derived from it below.
  const std::filesystem::path csv = listen().recording()->url();
  // Ten seconds of ticks, the clock LISTEN reads keeping pace with them.
  for (int tick = 0; tick < 150; ++tick) {
    // The wait takes whole milliseconds, and 1000 / 15 is 66, so 150 rounds last at least 9.9 real
    // seconds while the fake clock moves on by exactly 150 / 15 = 10. Qt's events run during each
    // wait. Without the step of the fake clock, LISTEN would see no time pass between the ticks.
    QTest::qWait(1000 / 15);
    fakes_.clock.steady.advance(1.0 / 15);
    listen().tick();
  }
  saveScreenshot(window_->grab().toImage(), "recording");
  QTest::mouseClick(&v.recordButton(), Qt::LeftButton);
  // The saved name comes some time after the click that stops the recording, so the test waits for
  // it. If it never comes, the recording's fault is printed with the failure.
  ASSERT_TRUE(pumpUntil([&] { return listen().lastSaved().has_value(); })) << listen().recordFault().value_or("");
  EXPECT_EQ(v.screen().snapshot().recording, "saved " + *listen().lastSaved());
  // stem() drops only the last extension: a recording a.csv has its video in a.mp4 and its note in
  // a.note.txt, all in the same folder.
  const std::filesystem::path video = csv.parent_path() / (csv.stem().string() + ".mp4");
  const std::filesystem::path note = csv.parent_path() / (csv.stem().string() + ".note.txt");
  EXPECT_TRUE(std::filesystem::exists(video));
  EXPECT_TRUE(std::filesystem::exists(note));

  QTest::keyClick(window_->windowHandle(), Qt::Key_F8);
  ListenLogsView* browser = v.logsSheet();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(settleUntil([&] { return browser->rows().size() == 1; }));
  // Nothing has been clicked in the browser yet: the newest recording is selected as it opens, and
  // the buttons below act on that selection.
  EXPECT_EQ(browser->selected(), csv);
  EXPECT_EQ(browser->rows()[0].video, video);
  EXPECT_GT(browser->rows()[0].rows, 50);
  saveScreenshot(browser->grab().toImage(), "browser");

  QTest::mouseClick(&browser->viewButton(), Qt::LeftButton);
  ASSERT_NE(browser->viewer(), nullptr);
  ASSERT_TRUE(settleUntil([&] { return browser->viewer()->loaded(); }));
  ASSERT_NE(browser->viewer()->chart(), nullptr);
  saveScreenshot(browser->viewer()->grab().toImage(), "viewer");
  QTest::mouseClick(&browser->viewer()->closeButton(), Qt::LeftButton);
  // A closed viewer may be gone altogether or only hidden, and either will do. The null check has
  // to come first, since the second half reads through the pointer.
  EXPECT_TRUE(settleUntil([&] { return !browser->viewer() || !browser->viewer()->isVisible(); }));
  EXPECT_EQ(browser->selected(), csv);

  QTest::mouseClick(&browser->noteButton(), Qt::LeftButton);
  ASSERT_NE(browser->noteSheet(), nullptr);
  EXPECT_TRUE(browser->noteSheet()->text().toPlainText().contains(QString::fromStdString(video.filename().string())));
  saveScreenshot(browser->noteSheet()->grab().toImage(), "note");
  QTest::mouseClick(&browser->noteSheet()->closeButton(), Qt::LeftButton);

  QTest::mouseClick(&browser->videoButton(), Qt::LeftButton);
  // The fake desktop notes each path it is asked to open. A list of exactly this one path shows
  // that the click asked once, and for the video rather than the CSV.
  EXPECT_EQ(fakes_.desktop.opened, std::vector<std::filesystem::path>{video});

  // The answer is queued before the click, so that it is there when the question about deleting
  // comes up.
  fakes_.prompter.yesNoAnswers.push_back(true);
  QTest::mouseClick(&browser->deleteButton(), Qt::LeftButton);
  ASSERT_TRUE(settleUntil([&] { return browser->rows().empty(); }));
  // One confirmed delete takes the recording's three files together; a note or video left behind
  // would belong to no recording.
  EXPECT_FALSE(std::filesystem::exists(csv));
  EXPECT_FALSE(std::filesystem::exists(note));
  EXPECT_FALSE(std::filesystem::exists(video));
  QTest::mouseClick(&browser->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(listen().showLogs());
  listen().stop("stopped");
}

TEST_F(ListenViewTest, EachVideoFrameIsTheScreenAsShown) {
  FakeOpenport cable;
  writeSettings("listen_video=0\n");
  open();
  models_->wireModels();
  AppModelProbe::state(models_->log).openportPath = cable.path();
  ListenView& shown = showScreenAt({1280, 720});
  listen().start();
  ASSERT_TRUE(pumpUntil([&] { return listen().phase() == Phase::listening; }));
  hearRpm(cable, 3250);
  ASSERT_EQ(shown.screen().snapshot().rpm, 3250);
  QCoreApplication::processEvents();

  // An empty std::function throws when it is called, so the test stops here if no renderer has
  // been set.
  ASSERT_TRUE(listen().renderFrame);
  const std::optional<ListenModel::Frame> frame = listen().renderFrame();
  ASSERT_TRUE(frame);
  const QImage rendered = imageOf(*frame);
  // Images in different formats need not compare equal even when they look alike, so the grab is
  // brought to the frame's format before the two are compared pixel by pixel.
  const QImage onScreen = shown.screen().grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  saveScreenshot(rendered);
  EXPECT_EQ(rendered.size(), QSize(1280, 720));
  // Four bytes to a pixel and no padding at the end of a row: 5120 bytes for 1280 pixels.
  EXPECT_EQ(frame->stride, 1280 * 4);
  EXPECT_TRUE(rendered == onScreen);
  // The bytes go to the video as B, G, R, A: the cyan of the header's first letter, found in order.
  const QRect header = ListenScreen::layout(QSizeF(1280, 720), shown.screen().snapshot()).header.toAlignedRect();
  EXPECT_GT(pixelsOf(rendered, header, cyan), 100);
  bool bgraFound = false;
  for (int y = header.top(); y <= header.bottom() && !bgraFound; ++y) {
    // Rows are found by the frame's stride and pixels by four bytes each, reading the buffer
    // directly and not through QImage, whose 32-bit formats follow the machine's byte order.
    const std::uint8_t* row = frame->bgra + static_cast<std::ptrdiff_t>(y) * frame->stride;
    for (int x = header.left(); x <= header.right() && !bgraFound; ++x) {
      const std::uint8_t* p = row + 4 * x;
      // Blue E0, green E6, red 46 and full alpha, which as one pixel value is 0xFF46E6E0. A single
      // pixel with its bytes in this order is enough, and both loops end on it.
      bgraFound = p[0] == 0xE0 && p[1] == 0xE6 && p[2] == 0x46 && p[3] == 0xFF;
    }
  }
  EXPECT_TRUE(bgraFound);
  listen().stop("stopped");
}

TEST_F(ListenViewTest, TheVideoOfARecordingIsTheScreenAtItsSize) {
  FakeOpenport cable;
  open();
  models_->wireModels();
  AppModelProbe::state(models_->log).openportPath = cable.path();
  showScreenAt({1280, 720});
  listen().start();
  ASSERT_TRUE(pumpUntil([&] { return listen().phase() == Phase::listening; }));
  listen().startRecording();
  ASSERT_NE(listen().recording(), nullptr);
  const std::filesystem::path csv = listen().recording()->url();
  for (int tick = 0; tick < 30; ++tick) {
    // Ticks 0, 10 and 20 send 2000, 3000 and 4000 rpm, so the picture changes during the two
    // seconds that the 30 ticks make up on the fake clock.
    if (tick % 10 == 0) hearRpm(cable, 2000 + tick * 100);
    fakes_.clock.steady.advance(1.0 / 15);
    listen().tick();
    QTest::qWait(1000 / 15);
  }
  listen().stopRecording();
  ASSERT_TRUE(pumpUntil([&] { return listen().lastSaved().has_value(); })) << listen().recordFault().value_or("");
  const std::optional<VideoProbe> probe = VideoProbe::of(csv.parent_path() / (csv.stem().string() + ".mp4"));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->width, 1280);
  EXPECT_EQ(probe->height, 720);
  EXPECT_GE(probe->frames, 2);  // a busy encoder drops frames: that they arrive is what counts here
  listen().stop("stopped");
}

TEST_F(ListenViewTest, ScreensWiderThan1920AreRenderedAtHalfScale) {
  ListenView& shown = showScreenAt({1280, 720});
  struct Case {
    ListenModel::ScreenSize screen;
    QSize image;
  };
  // The limit is on the width and 1920 itself still counts as within it. Odd sizes are rounded up
  // when halved: 1921 / 2 = 960.5 gives 961 and 1081 / 2 = 540.5 gives 541, so the last column and
  // row are not lost.
  const Case cases[] = {
      {{2560, 1440}, {1280, 720}},
      {{1920, 1080}, {1920, 1080}},
      {{1921, 1081}, {961, 541}},
      {{1280, 720}, {1280, 720}},
  };
  for (const Case& c : cases) {
    // Only the size LISTEN holds is changed; the widget stays at 1280 by 720. The renderer
    // therefore has to draw at the size LISTEN gives and not at the widget's own.
    listen().setScreenSize(c.screen);
    const std::optional<ListenModel::Frame> frame = listen().renderFrame();
    ASSERT_TRUE(frame);
    const QImage image = imageOf(*frame);
    EXPECT_EQ(image.size(), c.image) << c.screen.width;
    if (c.screen.width != 2560) continue;
    saveScreenshot(image);
    // The whole screen, drawn at half its size: the cards' insides and the header where they lie halved.
    const ListenScreen::Layout l = ListenScreen::layout(QSizeF(2560, 1440), shown.screen().snapshot());
    // The halved centre is where the card's middle lies in the image. The point 100 pixels under
    // it stands for 200 on the full-size screen and falls on the bare fill.
    for (const QRectF& card : l.cards) EXPECT_EQ(colorAt(image, card.center() / 2 + QPointF(0, 100)), panel);
    // Corner and size are both halved; with the corner alone the rectangle would reach over twice
    // the header's width and height. The text is drawn small here, so its cyan is looked for with
    // some leeway.
    const QRectF header(l.header.topLeft() / 2, l.header.size() / 2);
    EXPECT_GT(pixelsNear(image, header.toAlignedRect(), cyan, 40), 50);
  }
}

TEST_F(ListenViewTest, TheRendererAnswersNothingOnceListenIsGone) {
  showScreenAt({1280, 720});
  // A copy of the callback outlives the window and the models, as a caller holding on to it would
  // make it do. Called after both are gone, it has to notice that and return nothing instead of
  // reaching into destroyed objects.
  const std::function<std::optional<ListenModel::Frame>()> renderer = listen().renderFrame;
  window_.reset();
  models_.reset();
  EXPECT_EQ(renderer(), std::nullopt);
}

// The window with the browser over it, where the desktop puts a window-modal sheet.
QImage windowWithSheet(QWidget& window, QWidget& sheet) {
  // The sheet is a window of its own, so a grab of the main window does not contain it. Both
  // geometries are in desktop coordinates, and their difference is the sheet's place in the image.
  QImage image = window.grab().toImage();
  QPainter painter(&image);
  painter.drawImage(sheet.geometry().topLeft() - window.geometry().topLeft(), sheet.grab().toImage());
  return image;
}

// The bar's buttons, left to right: each inside the bar, 14 pixels from the next and showing its
// caption whole, `captions` in all; the hint after them, inside the bar's padding.
void expectButtonsApart(const ListenBar& bar, const QStringList& captions, const std::string& at) {
  QStringList shown;
  // The leftmost column at which the next button may begin. It starts at the padding and moves on
  // with each button shown: one at 12 and 240 wide has its last column at 251, so the next may
  // begin at 251 + 1 + 14 = 266. A hidden button leaves it as it was.
  int left = 12;
  for (const BigButton* button : {&bar.listenButton(), &bar.recordButton(), &bar.logsButton(), &bar.disconnectButton()}) {
    if (!button->isVisibleTo(&bar)) continue;
    const QString caption = button->fields().caption;
    shown << caption;
    const QRect frame = button->geometry();
    EXPECT_GE(frame.left(), left) << at << ": " << caption.toStdString() << " is nearer the button before than 14";
    EXPECT_EQ(frame.top(), 12) << at;
    EXPECT_EQ(frame.height(), 56) << at;
    // fitCaption gives back the text that fits the width it is told, here the button's less 12. If
    // that is the caption itself, nothing has been cut.
    EXPECT_EQ(BigButton::fitCaption(caption, 16, frame.width() - 12).text, caption) << at;
    left = frame.right() + 1 + 14;
  }
  EXPECT_EQ(shown, captions) << at;
  const QRect hint = bar.hint().geometry();
  EXPECT_GE(hint.left(), left) << at;
  // right() is the last column inside, hence the extra 1: in a bar 1280 wide the hint may reach
  // column 1267, which leaves 1268 to 1279 as the padding.
  EXPECT_LE(hint.right(), bar.width() - 12 - 1) << at;
}

// Every word of the hint whole, or the hint cut after a whole word with "…" and whole in its hover;
// drawn where the bar shows it (`image` a grab of `bar`).
void expectHintWhole(const ListenBar& bar, const QImage& image, const QString& whole, const std::string& at) {
  const FooterTextArea& hint = bar.hint();
  EXPECT_EQ(hint.toolTip(), whole) << at;
  const QString shown = hint.shown();
  // The shown hint may be broken over lines, so it is split at any white space, while the whole
  // text has single spaces only.
  QStringList words = shown.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  const QStringList wholeWords = whole.split(QLatin1Char(' '));
  if (shown.endsWith(QChar(0x2026))) {
    // The ellipsis may hang on the last word or stand alone. With it chopped off, "Stop the
    // recording…" leaves three whole words; a lone one leaves an empty word, which is dropped.
    // What remains has to be the beginning of the full text, so a word cut in the middle, such as
    // "record…", fails the comparison.
    words.back().chop(1);
    if (words.back().isEmpty()) words.removeLast();
    EXPECT_LT(words.size(), wholeWords.size()) << at;
    EXPECT_EQ(words, wholeWords.mid(0, words.size())) << at << ": " << shown.toStdString();
  } else {
    EXPECT_EQ(words, wholeWords) << at << ": " << shown.toStdString();
  }
  EXPECT_GT(pixelsNear(image, hint.geometry(), dim, 30), 4) << at;
}

const QString stayHint = QStringLiteral("Stop the recording to leave this screen.");

// The control bar in the whole window at the smallest window the program allows, two common laptop
// sizes and a full-HD screen, with the cheat sheet shut and open: as wide as the section.
class ListenBarFit : public ListenViewTest {
 protected:
  static constexpr std::pair<QSize, const char*> sizes[] = {
      {{1100, 719}, "1100x719"}, {{1280, 800}, "1280x800"}, {{1366, 768}, "1366x768"}, {{1920, 1080}, "1920x1080"}};

  // Checks the bar at every size; `captions` are the buttons it shows, `hint` its whole hint, and
  // `state` names the grabs.
  void checkEverySize(const char* state, const QStringList& captions, const QString& hint) {
    for (const auto& [size, sizeName] : sizes) {
      for (const bool help : {false, true}) {
        suite().setShowHelp(help);
        const QImage image = grabAt(size);
        // If the window did not take the size, all that follows would measure some other size
        // under this one's name, so the test stops here.
        ASSERT_EQ(window_->size(), size);
        const std::string at = std::string(state) + " at " + sizeName + (help ? " with the cheat sheet" : "");
        const ListenBar& bar = view().bar();
        EXPECT_EQ(inWindow(bar).right(), inWindow(shell().content()).right()) << at;
        expectButtonsApart(bar, captions, at);
        // The hint's geometry counts from the bar's corner, so the window's image is first cut
        // down to the bar.
        expectHintWhole(bar, image.copy(inWindow(bar)), hint, at);
        saveScreenshot(image, QString::fromUtf8(state) + "_" + sizeName + (help ? "_help" : ""));
      }
    }
    suite().setShowHelp(false);
  }
};

TEST_F(ListenBarFit, NotListening) {
  open();
  suite().setSection(SuiteSection::listen);
  checkEverySize("idle", {QStringLiteral("LISTEN"), QStringLiteral("RECORD"), QStringLiteral("LOGS")},
                 QStringLiteral("F8 logs"));
}

TEST_F(ListenBarFit, Recording) {
  FakeOpenport cable;
  writeSettings("listen_video=0\n");
  open();
  // The recording is already running when the section is chosen, so the bar has to take its state
  // from what is going on and not from a click on its own buttons.
  startListenRecording(cable);
  suite().setSection(SuiteSection::listen);
  checkEverySize("recording", {QStringLiteral("STOP LISTENING"), QStringLiteral("STOP RECORDING"), QStringLiteral("LOGS")},
                 stayHint);
}

// The longest bar: the logger runs beside LISTEN, which records from its cable.
TEST_F(ListenBarFit, RecordingBesideTheLogger) {
  writeSettings("simulate=yes\nlisten_video=0\n");
  open();
  suite().setSection(SuiteSection::listen);
  grabAt(sizes[1].first);
  // The logger has to be live before LISTEN starts. LISTEN then taps the logger's cable instead of
  // opening an adapter of its own, which the check of tapping() below confirms.
  ASSERT_TRUE(pumpUntil([this] { return live(); }));
  models_->wireModels();
  listen().start();
  ASSERT_TRUE(pumpUntil([&] { return listen().phase() == Phase::listening; })) << listen().statusLine();
  ASSERT_TRUE(listen().tapping());
  listen().startRecording();
  ASSERT_NE(listen().recording(), nullptr);
  checkEverySize("beside-the-logger",
                 {QStringLiteral("STOP LISTENING"), QStringLiteral("STOP RECORDING"), QStringLiteral("LOGS"),
                  QStringLiteral("DISCONNECT LOGGER")},
                 stayHint);
}

// Narrower than any window makes it, the bar still keeps its buttons apart and their captions
// whole, and the hint gives up whole words from its end before a word is cut.
TEST(ListenBar, InANarrowBarTheHintGivesUpWholeWordsAndTheButtonsStayApart) {
  ListenBar bar({});
  // The bar stands alone here, with no window or models. Its controls are worked out from a state
  // given by hand, the one in which all four buttons show and the hint is the long one.
  bar.setControls(ListenControls::of(
      {.phase = ListenModel::Phase::listening, .recording = true, .loggerRunning = true}));
  const QStringList captions{QStringLiteral("STOP LISTENING"), QStringLiteral("STOP RECORDING"), QStringLiteral("LOGS"),
                             QStringLiteral("DISCONNECT LOGGER")};
  // A hidden widget gets its resize event only when it is shown, so the bar is shown before the
  // loop starts to change its width.
  bar.show();
  for (const int width : {460, 500, 540, 640}) {
    bar.resize(width, 80);
    const std::string at = std::to_string(width) + " wide";
    expectButtonsApart(bar, captions, at);
    expectHintWhole(bar, bar.grab().toImage(), stayHint, at);
  }
  bar.resize(500, 80);
  // These two widths lie on either side of the change: at 500 the hint has to give up words, while
  // at 540 all seven fit once they are broken over two lines.
  EXPECT_TRUE(bar.hint().shown().endsWith(QChar(0x2026))) << "500 wide: " << bar.hint().shown().toStdString();
  saveScreenshot(bar.grab().toImage(), "500");
  bar.resize(540, 80);
  EXPECT_EQ(bar.hint().shown(), QStringLiteral("Stop the recording to\nleave this screen."));
}

// A minute of LISTEN recordings, one a second, lies in the browser with names alike but for their
// seconds: at every window size, with the browser as it opens and as large as the window, each
// line's file shows differently, a name cut short has its whole in its hover, and OPEN WITH... is
// as high as the buttons beside it.
TEST_F(ListenViewTest, RecordingsOfOneMinuteAreToldApartAndOpenWithIsAsHighAsItsRow) {
  const std::string recording = "Time (sec),RPM (rpm),Wideband AFR (AFR),AFR valid\n0.000,3000,12.50,1\n1.000,3500,11.80,1\n";
  QStringList names;
  for (int second = 1; second <= 59; ++second) {
    // The second is padded to two digits, from 152001 to 152059. The names have equal length and
    // differ only just before the extension, so a name cut at its end would lose the very part
    // that tells it from the others.
    const QString name = QStringLiteral("listen-sim-20261217-1520%1.csv").arg(second, 2, 10, QLatin1Char('0'));
    home_.folder().write("Documents/Vantrel Log/pulls/" + name.toStdString(), recording);
    names << name;
  }
  open();
  suite().setSection(SuiteSection::listen);
  const std::pair<QSize, const char*> sizes[] = {
      {{1100, 719}, "1100x719"}, {{1280, 800}, "1280x800"}, {{1366, 768}, "1366x768"}};
  int cut = 0;
  int whole = 0;
  for (const auto& [size, sizeName] : sizes) {
    grabAt(size);
    listen().setShowLogs(true);
    ListenLogsView* sheet = view().logsSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(settleUntil([&] { return sheet->rows().size() == 59; }));
    for (const bool filling : {false, true}) {
      if (filling) sheet->setGeometry(window_->geometry());
      // Layout requests are posted, not carried out at once. They are delivered here so that the
      // table has its final column widths before its cells are grabbed.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
      const std::string at = std::string(sizeName) + (filling ? ", the browser as large as the window" : ", as it opens") +
                             " (" + std::to_string(sheet->width()) + " wide)";
      const QAbstractItemModel& lines = *sheet->table().model();
      const int file = lines.columnCount() - 1;
      const std::vector<QImage> cells = cellImages(sheet->table(), file);
      ASSERT_EQ(cells.size(), 59u) << at;
      const int selected = 0;  // the newest, selected when the browser opens
      ASSERT_EQ(sheet->selected(), std::optional(sheet->rows().front().url)) << at;
      std::vector<std::string> alike;
      for (int a = 0; a < 59; ++a) {
        // Beginning at a + 1 compares each pair once and no cell with itself. The selected line is
        // row 0 and is left out, since its highlight would make it differ whatever its name shows;
        // that leaves 58 × 57 / 2 = 1653 pairs.
        for (int b = a + 1; b < 59 && a != selected; ++b) {
          if (cells[static_cast<std::size_t>(a)] != cells[static_cast<std::size_t>(b)]) continue;
          alike.push_back(lines.index(a, file).data().toString().toStdString() + " shows as " +
                          lines.index(b, file).data().toString().toStdString() + " does");
        }
      }
      // The message is put together only when the expectation fails, so front() is not called on
      // an empty list.
      EXPECT_TRUE(alike.empty()) << at << ": " << alike.size() << " pairs alike, as " << alike.front();
      // A name cut short has its whole in its hover; a whole one has none. The names stand 24 in
      // from the cell's start and 12 from its end.
      for (const int row : {0, 29, 58}) {
        ASSERT_TRUE(names.contains(lines.index(row, file).data().toString())) << at;
      }
      // The first, a middle and the last line stand for all 59. The counts of cut and whole names
      // are added up over the sizes for the two checks at the end.
      const HoverCount hovers = checkHovers(sheet->table(), file, {0, 29, 58}, systemFont(44.0 / 3.0), 24 + 12, at);
      if (size.width() == 1100 && !filling) EXPECT_EQ(hovers.cut, 3) << at << ": the names are cut here";
      cut += hovers.cut;
      whole += hovers.whole;
      // OPEN WITH... stands level with the buttons of its row, as high as they are, also once it
      // stands for another recording.
      for (const int row : {0, 7}) {
        sheet->select(sheet->rows().at(static_cast<std::size_t>(row)).url);
        // Another selection can ask for a new layout, which has to be carried out before heights
        // and places are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const OpenWithButton& openWith = sheet->openWithButton();
        const BigButton& viewButton = sheet->viewButton();
        EXPECT_TRUE(openWith.isEnabled()) << at;
        EXPECT_EQ(openWith.height(), viewButton.height()) << at;
        // Both places are taken relative to the sheet, so they can be compared even if the two
        // buttons have different parents.
        EXPECT_EQ(openWith.mapTo(sheet, QPoint(0, 0)).y(), viewButton.mapTo(sheet, QPoint(0, 0)).y()) << at;
      }
      // Back to the newest line, because the next pass expects it to be selected and leaves row 0
      // out of its comparison. The hover text is put away before the grab.
      sheet->select(sheet->rows().front().url);
      QToolTip::hideText();
      saveScreenshot(windowWithSheet(*window_, *sheet), QString::fromUtf8(sizeName) + (filling ? "_filling" : ""));
    }
    listen().setShowLogs(false);
    // Carries out deferred deletions now, so that they are done before the next size opens a fresh
    // browser.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Each kind has to come up at least once over all the sizes, or one half of the hover checks
  // would have passed without a name to test.
  EXPECT_GT(whole, 0) << "no size shows a name whole";
  EXPECT_GT(cut, 0) << "no size cuts a name";
}

}  // namespace
}  // namespace vantrel::test
