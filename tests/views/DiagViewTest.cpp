/*
 * Drives the DIAG panel as a person and as the model would, and checks what its widgets show, what
 * the model holds and what reaches settings.txt. The common path: a test writes data files, starts
 * the model, puts fake USB nodes in place and makes a view. It then either works a widget and
 * reads the model, or alters the model's state, announces the aspect that changed and reads the
 * widgets. Data files must be written before the start, and fake nodes must be in place before the
 * view that lists them. The trace tests also count paints and compare pictures.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <optional>
#include <thread>

#include "engine/RamHunt.h"
#include "link/Verify.h"
#include "meters/WidebandKind.h"
#include "meters/WidebandScan.h"
#include "model/QtMainExecutor.h"
#include "support/FakeOpenport.h"
#include "support/FakeUSBNodes.h"
#include "support/app/ColorText.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/WidgetsSettled.h"
#include "support/app/WindowTest.h"
#include "views/LogSectionFixture.h"
#include "views/diag/DiagView.h"
#include "views/diag/TraceBox.h"
#include "views/shell/LogRootView.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/ToggleSwitch.h"

namespace vantrel::test {
namespace {

using USBNode = SerialPort::USBNode;

// Shares its vendor number with usbSerial() below; the product number and the name are what tell
// the two apart. The picker tests expect this one among the cable choices and not among the
// wideband ports.
USBNode openport(const std::string& path) { return {path, 0x0403, 0xCC4D, "Tactrix OpenPort 2.0"}; }
// The ambiguous device: the picker tests expect it in both lists, since it may be either kind of
// hardware.
USBNode modem(const std::string& path) { return {path, 0x16D0, 0x117E, "CANable"}; }
// Expected among the wideband ports and never among the cable choices.
USBNode usbSerial(const std::string& path) { return {path, 0x0403, 0x6001, "FT232R USB UART"}; }

// The texts in list order, with the fixed first entry ("Find it" or "None") included, so a
// comparison checks order and completeness at once.
QStringList entries(const QComboBox& picker) {
  QStringList shown;
  for (int i = 0; i < picker.count(); ++i) shown << picker.itemText(i);
  return shown;
}

// Every card of the section column as tall as its content at its width and every wrapped text as
// tall as its lines: no empty bands. What is wrong is named in `at`.
void expectNoEmptyBands(const DiagView& diag, const std::string& at) {
  // The scroll area's inner widget is the column itself, taller than the area when the cards do
  // not fit. Its layout is walked item by item, because the cards are direct items of it.
  QWidget& column = *diag.sectionArea().widget();
  QLayout& stack = *column.layout();
  int cards = 0;
  for (int i = 0; i < stack.count(); ++i) {
    QWidget* card = stack.itemAt(i)->widget();
    // A spacer or nested layout has no widget and gives null here. Headings are passed over, and
    // so are widgets whose height does not depend on their width, for which heightForWidth() would
    // give no height to compare with.
    if (!card || dynamic_cast<SectionTitle*>(card) || !card->hasHeightForWidth()) continue;
    ++cards;
    // Fails for a card taller than its content needs. A card shorter than that passes, as the
    // check is about empty space alone.
    EXPECT_LE(card->height(), card->heightForWidth(card->width())) << at << ", card " << cards;
  }
  // Keeps the loop from passing by finding nothing to measure. The number has to follow when a
  // card is added to the column or taken out.
  EXPECT_EQ(cards, 6) << at;
  for (const QLabel* label : column.findChildren<QLabel*>()) {
    // Visibility is asked relative to the column, so a label counts even when the window itself is
    // not on screen, while a label the panel has hidden is left out: its geometry may be stale.
    if (!label->isVisibleTo(&column) || !label->wordWrap()) continue;
    EXPECT_LE(label->height(), label->heightForWidth(label->width())) << at << ": " << label->text().toStdString();
  }
}

// Base of the panel's tests. It adds a way to make the panel at a given size and a way to pick
// from its lists; the model, the data folder and the fakes come from the class above it.
class DiagViewTest : public LogSectionTest {
 protected:
  // Starts the model if the test has not done so. A test that depends on settings must therefore
  // write them before its first call. A test may call this several times to get a fresh panel over
  // the same model, for example one for each width.
  DiagView& view(int width = 1280, int height = 900) {
    if (!model_) start();
    return make<DiagView>(width, height);
  }
  // Picks the entry shown as `text`, as a person does.
  static void choose(QComboBox& picker, const QString& text) {
    // A missing entry gives -1 and ends this helper with a failure, but not the test that called
    // it: a fatal assertion leaves just the function it stands in.
    const int index = picker.findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    picker.setCurrentIndex(index);
    // QComboBox emits activated() for a person's choice and not for setCurrentIndex(), so the
    // signal is sent by hand. Without it, a panel listening for activated() would never hear of
    // the choice.
    emit picker.activated(index);
  }
};

// One set of plugged devices and the exact lists both pickers must then show.
struct PortsCase {
  const char* name;
  std::vector<USBNode> plugged;
  QStringList openportChoices;
  QStringList portChoices;
};

// The last case gives five devices out of order. The cable list must leave out the two ttyUSB
// ports, the wideband list must leave out ttyACM1, and each must come out sorted by path with its
// fixed entry first. With no stored choice, both pickers rest on that fixed entry.
TEST_F(DiagViewTest, ThePickersOfferThePluggedDevicesWhenThePanelShows) {
  const PortsCase cases[] = {
      {"nothing plugged in", {}, {"Find it"}, {"None"}},
      {"an Openport", {openport("/dev/ttyACM0")}, {"Find it", "/dev/ttyACM0"}, {"None"}},
      {"another USB modem device", {modem("/dev/ttyACM0")}, {"Find it", "/dev/ttyACM0"}, {"None", "/dev/ttyACM0"}},
      {"both kinds mixed and sorted as a whole",
       {usbSerial("/dev/ttyUSB1"), openport("/dev/ttyACM1"), modem("/dev/ttyACM2"), usbSerial("/dev/ttyUSB0"),
        modem("/dev/ttyACM0")},
       {"Find it", "/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2"},
       {"None", "/dev/ttyACM0", "/dev/ttyACM2", "/dev/ttyUSB0", "/dev/ttyUSB1"}},
  };
  // Started ahead of the loop, so the cases share one model and differ only in the devices.
  start();
  for (const PortsCase& c : cases) {
    // Made before the view, which lists the devices as it is shown, and gone at the end of the
    // pass, so no case sees the devices of the one before.
    const FakeUSBNodes plugged(c.plugged);
    DiagView& diag = view();
    EXPECT_EQ(entries(diag.openportPicker()), c.openportChoices) << c.name;
    EXPECT_EQ(entries(diag.portPicker()), c.portChoices) << c.name;
    EXPECT_EQ(diag.openportPicker().currentText(), QStringLiteral("Find it")) << c.name;
    EXPECT_EQ(diag.portPicker().currentText(), QStringLiteral("None")) << c.name;
  }
}

// The panel does not watch the bus: its list is as old as the last time it was shown or RESCAN was
// pressed.
TEST_F(DiagViewTest, ADevicePluggedInWhileThePanelIsOpenShowsAfterRescan) {
  start();
  // An optional, so that the set of plugged devices can be swapped while the same panel lives on.
  // It begins with no devices at all.
  std::optional<FakeUSBNodes> plugged(std::in_place, std::vector<USBNode>{});
  DiagView& diag = view();
  // The empty fake goes before its successor is made, so two never stand at the same time.
  plugged.reset();
  plugged.emplace(std::vector<USBNode>{usbSerial("/dev/ttyUSB0")});
  // Still the old list, which shows that the click below is what brings the new device in.
  EXPECT_EQ(entries(diag.portPicker()), QStringList{"None"});
  diag.rescanButton().click();
  EXPECT_EQ(entries(diag.portPicker()), (QStringList{"None", "/dev/ttyUSB0"}));
}

// Both stored paths are missing from the plugged devices. The pickers then show no entry rather
// than falling back to "Find it" or "None", and filling the lists anew must not write such a
// fallback into the model.
TEST_F(DiagViewTest, AStoredDeviceThatIsNotPluggedInStaysTheModelsChoice) {
  writeData("settings.txt", "openport=/dev/ttyACM3\nwideband_port=/dev/ttyUSB4\n");
  start();
  const FakeUSBNodes plugged({openport("/dev/ttyACM0")});
  DiagView& diag = view();
  // Index -1 is QComboBox's way of having nothing selected. Index 0 would claim that the fixed
  // entry had been chosen.
  EXPECT_EQ(diag.openportPicker().currentIndex(), -1);
  EXPECT_EQ(diag.portPicker().currentIndex(), -1);
  diag.rescanButton().click();
  EXPECT_EQ(model_->state().openportPath, "/dev/ttyACM3");
  EXPECT_EQ(model_->state().widebandPort, "/dev/ttyUSB4");
}

// Goes round the binding both ways: widget to model, back to the fixed entries, then model to
// widget. A handler that answered the model's own changes as if a person had made them would show
// up in the last part.
TEST_F(DiagViewTest, ChoosingInThePickersChangesTheModelAndTheModelMovesThePickers) {
  start();
  const FakeUSBNodes plugged({openport("/dev/ttyACM0"), usbSerial("/dev/ttyUSB0")});
  DiagView& diag = view();
  choose(diag.openportPicker(), QStringLiteral("/dev/ttyACM0"));
  choose(diag.portPicker(), QStringLiteral("/dev/ttyUSB0"));
  choose(diag.kindPicker(), QStringLiteral("PLX"));
  // The switch starts on, so a single click turns it off.
  diag.extendedSwitch().click();
  EXPECT_EQ(model_->state().openportPath, "/dev/ttyACM0");
  EXPECT_EQ(model_->state().widebandPort, "/dev/ttyUSB0");
  EXPECT_EQ(model_->state().widebandKind, "plx");
  EXPECT_FALSE(model_->state().extended);

  // The fixed entries are stored as no value, not as their texts: after these two choices both
  // paths are nullopt.
  choose(diag.openportPicker(), QStringLiteral("Find it"));
  choose(diag.portPicker(), QStringLiteral("None"));
  EXPECT_EQ(model_->state().openportPath, std::nullopt);
  EXPECT_EQ(model_->state().widebandPort, std::nullopt);

  // Set through the model with no widget touched. The kind is given as its stored key, while the
  // picker must show its caption: "zeitronix" against "Zeitronix".
  model_->setWidebandKind("zeitronix");
  model_->setWidebandPort("/dev/ttyUSB0");
  model_->setExtended(true);
  EXPECT_EQ(diag.kindPicker().currentText(), QStringLiteral("Zeitronix"));
  EXPECT_EQ(diag.portPicker().currentText(), QStringLiteral("/dev/ttyUSB0"));
  EXPECT_TRUE(diag.extendedSwitch().isChecked());
}

// The order is part of the check. The CAN adapter stands after the serial kinds because it is not
// one of them, and with nothing stored the first entry is the choice.
TEST_F(DiagViewTest, TheKindPickerListsTheSerialKindsThenTheCanAdapter) {
  DiagView& diag = view();
  EXPECT_EQ(entries(diag.kindPicker()), (QStringList{"Innovate", "AEM", "PLX", "Zeitronix", "Tech Edge", "Ecotrons",
                                                     "14Point7", "APSX", "CAN adapter (slcan)"}));
  EXPECT_EQ(diag.kindPicker().currentText(), QStringLiteral("Innovate"));
  // A fixed width, though the captions differ a good deal in length.
  EXPECT_EQ(diag.kindPicker().width(), 160);
}

// The model keeps the short key "can", not the long caption. The note has a text of its own rather
// than the "speed 8N1" pattern the serial kinds get.
TEST_F(DiagViewTest, TheCanAdapterIsStoredAsCanAndItsNoteNamesEveryCanFormat) {
  DiagView& diag = view();
  choose(diag.kindPicker(), QStringLiteral("CAN adapter (slcan)"));
  EXPECT_EQ(model_->state().widebandKind, "can");
  EXPECT_EQ(diag.widebandNoteLabel().text().toStdString(),
            "An slcan USB-CAN adapter (CANable, USBtin, Lawicel CANUSB) on the meter's CAN pair, appearing as "
            "/dev/ttyACM…. Formats: AEMnet, Haltech, ECUMaster, Spartan 3, Link, MoTeC, Ecotrons, Zt-3 CAN, "
            "Bosch LT4, rusEFI; the bit rate is found by listening read-only. Nothing is ever transmitted on the "
            "bus.");
}

// Needs no fixture, since the note functions are static and take either a kind or its key. For the
// first kind below, the text, the speed 19200 and the polling clause join to "Meter One. 19200
// 8N1; the app asks it for each reading."; for the second the sentence ends after 8N1.
TEST(DiagWidebandNote, SaysTheSpeedAndWhetherTheMeterIsAsked) {
  const WidebandKind polled{"x", "X", "Meter One", 19200, true, false};
  const WidebandKind talking{"y", "Y", "Meter Two", 9600, false, true};
  EXPECT_EQ(DiagView::kindNote(polled), "Meter One. 19200 8N1; the app asks it for each reading.");
  EXPECT_EQ(DiagView::kindNote(talking), "Meter Two. 9600 8N1.");
  // The same functions reached by key, over two kinds from the real table: one that talks by
  // itself and one that is polled.
  EXPECT_EQ(DiagView::widebandNote("zeitronix"), "Zt-2, Zt-3, Zt-4 (serial). 9600 8N1.");
  EXPECT_EQ(DiagView::widebandNote("ecotrons"),
            "ALM-Board, ALM-LED, ALM-II, ALM-LD (RS-232, polled). 115200 8N1; the app asks it for each reading.");
}

// The model accepts a key that no kind has, and the panel must live with it: nothing is selected
// and the note is cleared, so the text of the kind before does not linger.
TEST_F(DiagViewTest, AKindNoKindHasLeavesTheNoteEmpty) {
  DiagView& diag = view();
  model_->setWidebandKind("lambdamatic");
  EXPECT_EQ(diag.kindPicker().currentIndex(), -1);
  EXPECT_TRUE(diag.widebandNoteLabel().text().isEmpty());
  EXPECT_EQ(DiagView::widebandNote("lambdamatic"), "");
  // Keys are compared with their case, so "CAN" is as unknown as a made-up name.
  EXPECT_EQ(DiagView::widebandNote("CAN"), "") << "only the exact key is the CAN adapter";
}

// The panel's choices go straight into the model's state, but the file is written by SAVE alone.
// Two choices are changed and the panel is shut, and the file must be the same to the byte.
TEST_F(DiagViewTest, LeavingWithoutSavingChangesNothingInTheSettings) {
  const std::string settings = "simulate=yes\nwideband=aem\nextended=yes\n";
  writeData("settings.txt", settings);
  start();
  // Set before the root view is made, so that its content is the DIAG panel from the start. The
  // reference cast below throws if it is anything else.
  model_->setPanel({AppModel::Panel::Kind::diag});
  LogRootView& root = make<LogRootView>(1280, 900);
  auto& diag = dynamic_cast<DiagView&>(root.content());
  diag.extendedSwitch().click();
  choose(diag.kindPicker(), QStringLiteral("CAN adapter (slcan)"));
  // Shuts the panel and brings back the board. `diag` is not used after this point, as the root no
  // longer shows it.
  model_->setPanel({});
  settle();
  EXPECT_TRUE(root.showsBoard());
  EXPECT_EQ(readData("settings.txt"), settings);
}

// Saving writes the full set of choices, also those never touched: no cable path becomes "auto"
// and no wideband port "none". The line already in the file, simulate=yes, is kept, and it lets
// the connection that follows run without a cable.
TEST_F(DiagViewTest, SaveAndReconnectStoresTheChoicesThenConnects) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  DiagView& diag = view();
  diag.extendedSwitch().click();
  choose(diag.kindPicker(), QStringLiteral("Tech Edge"));
  diag.saveButton().click();
  EXPECT_EQ(readData("settings.txt"),
            "simulate=yes\nopenport=auto\nwideband=techedge\nwideband_port=none\nextended=no\n");
  // An engine means that the click went on to connect after saving; an empty list of prompts means
  // that nothing was refused on the way.
  ASSERT_NE(model_->state().engine, nullptr);
  EXPECT_TRUE(fakes_.prompter.asked.empty());
}

// RESCAN is a plain button and SAVE AND RECONNECT the primary one, so the emphasis lies on the
// step that stores the choices.
TEST_F(DiagViewTest, TheButtonsAreTheirSizeAndOnlySaveIsPrimary) {
  DiagView& diag = view();
  const BigButton::Fields& rescan = diag.rescanButton().fields();
  const BigButton::Fields& save = diag.saveButton().fields();
  EXPECT_EQ(rescan.caption, QStringLiteral("RESCAN"));
  EXPECT_FALSE(rescan.primary);
  EXPECT_EQ(diag.rescanButton().size(), QSize(140, 40));
  EXPECT_EQ(save.caption, QStringLiteral("SAVE AND RECONNECT"));
  EXPECT_TRUE(save.primary);
  EXPECT_EQ(diag.saveButton().size(), QSize(240, 40));
}

// Wide windows must give exactly the upper limit; 1920 and 2560 both stop at 720. For the narrower
// ones only the range is checked. Even at 700 the column keeps its 520 and the rest of the panel
// has to give way.
TEST_F(DiagViewTest, TheSectionColumnStaysBetween520And720Wide) {
  for (const int window : {1920, 2560}) EXPECT_EQ(view(window, 900).sectionArea().width(), 720) << window;
  for (const int window : {700, 800, 1100, 1280, 1440}) {
    DiagView& diag = view(window, 900);
    EXPECT_GE(diag.sectionArea().width(), 520) << window;
    EXPECT_LE(diag.sectionArea().width(), 720) << window;
  }
}

TEST_F(DiagViewTest, TheDevicesSectionComesFirstUnderItsCyanHeading) {
  const FakeUSBNodes plugged({openport("/dev/ttyACM0"), usbSerial("/dev/ttyUSB0")});
  DiagView& diag = view();
  // front() on an empty vector is undefined, so the test stops here if there are no headings.
  ASSERT_FALSE(diag.headings().empty());
  const SectionTitle& first = *diag.headings().front();
  EXPECT_EQ(first.text(), QStringLiteral("01   /   DEVICES"));
  EXPECT_EQ(first.palette().color(QPalette::WindowText), toQColor(Theme::cyan));
  saveScreenshot(diag.grab().toImage());
}

// Three widths, because wrapped texts change their line count with the width. A height worked out
// for another width would leave a band or cut a text.
TEST_F(DiagViewTest, TheCardsHoldNoEmptyBands) {
  for (const int width : {1100, 1280, 1920}) {
    DiagView& diag = view(width, 900);
    // Lets the pending layouts run first, as heights read before that could be those of an earlier
    // pass.
    settle();
    expectNoEmptyBands(diag, std::to_string(width));
    // Under the buttons of DEVICES, its note follows at the cards' spacing.
    const QWidget& note = *diag.saveButton().parentWidget()->findChildren<QLabel*>().back();
    // QRect's bottom() is the last row inside the rectangle, hence the extra 1. A button at y 100
    // with height 40 has its bottom at 139; a note starting at 150 gives 150 - 139 - 1 = 10.
    EXPECT_EQ(note.geometry().top() - diag.saveButton().geometry().bottom() - 1, 10) << width;
    saveScreenshot(diag.grab().toImage(), QString::number(width));
  }
}

// Reads two points at half height, x 10 and x 33, which mirror each other in a width of 44 (43 -
// 10 = 33). The knob covers one of them and the track shows at the other.
TEST_F(DiagViewTest, TheCarSpecificSwitchIsDrawnAsASwitch) {
  DiagView& diag = view();
  ToggleSwitch& toggle = diag.extendedSwitch();
  EXPECT_TRUE(toggle.isCheckable());
  EXPECT_EQ(toggle.size(), QSize(44, 24));
  // Grabs anew on each call, so the same two points can be compared before and after the click.
  const auto look = [&] {
    const QImage image = toggle.grab().toImage();
    return std::pair{colorAt(image, {10, 12}), colorAt(image, {33, 12})};
  };
  // Turned off through the model, since the switch starts on. This also shows that the drawing
  // follows the model and not just clicks.
  model_->setExtended(false);
  // Off: the knob light at the left on a dark track.
  EXPECT_EQ(look(), std::pair(QString(Shade::text), QString(Shade::bg)));
  saveScreenshot(toggle.grab().toImage(), QStringLiteral("off"));
  // The right-hand point has the same dark colour in both states, first as track and then as knob.
  // It is the left-hand point that tells on from off.
  toggle.click();
  EXPECT_TRUE(model_->state().extended);
  // On: a cyan track, the knob dark at the right.
  EXPECT_EQ(look(), std::pair(QString(Shade::cyan), QString(Shade::bg)));
  saveScreenshot(toggle.grab().toImage(), QStringLiteral("on"));
}

// The first character decides the colour: ">" for a command, "<" for a reply. It is checked in the
// list's data and then in the painted pixels, because a correct colour role is of no use if the
// box's own painting ignores it.
TEST_F(DiagViewTest, TheTraceShowsCommandsInCyanAndRepliesInTheTextColour) {
  start();
  model_->appendTrace("> 80 10 F0 01 BF 40");
  model_->appendTrace("< 80 F0 10 39 FF A2");
  DiagView& diag = view();
  const QAbstractItemModel& lines = *diag.traceList().model();
  // The rows below are read by index, so the test stops if the count is off.
  ASSERT_EQ(lines.rowCount(), 2);
  EXPECT_EQ(lines.index(0, 0).data().toString(), QStringLiteral("> 80 10 F0 01 BF 40"));
  EXPECT_EQ(lines.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Shade::cyan));
  EXPECT_EQ(lines.index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Shade::text));
  // As painted: the command's row has cyan strokes, the reply's none.
  TraceBox& box = diag.traceList();
  const QImage image = box.viewport()->grab().toImage();
  // The row's rectangle stretched 200 pixels to the right. Its top and bottom stay, so this strip
  // takes in nothing of the reply's row.
  const QRect command = box.visualRect(lines.index(0, 0)).adjusted(0, 0, 200, 0);
  const QRect reply = box.visualRect(lines.index(1, 0)).adjusted(0, 0, 200, 0);
  EXPECT_GT(pixelsNear(image, command, QColor(Shade::cyan).name(), 24), 0);
  EXPECT_EQ(pixelsNear(image, reply, QColor(Shade::cyan).name(), 24), 0);
  // Without this, the check for no cyan would also pass over a row that was not painted at all.
  EXPECT_GT(pixelsNear(image, reply, QColor(Shade::text).name(), 24), 0);
}

// The lines are there before the panel is made, so this covers the first position of the scroll
// bar, not its following of new lines.
TEST_F(DiagViewTest, TheTraceBoxOpensAtItsNewestLine) {
  start();
  for (int i = 0; i < 400; ++i) model_->appendTrace("< line " + std::to_string(i));
  DiagView& diag = view(1280, 600);
  TraceBox& box = diag.traceList();
  const QScrollBar& bar = *box.verticalScrollBar();
  // Proves that there is something to scroll. If the lines all fitted, value and maximum would
  // both be 0 and the next check would say nothing.
  EXPECT_GT(bar.maximum(), 0);
  EXPECT_EQ(bar.value(), bar.maximum());
  const QRect shown = box.viewport()->rect();
  EXPECT_TRUE(shown.contains(box.visualRect(box.model()->index(399, 0)))) << "the newest line";
  EXPECT_FALSE(shown.intersects(box.visualRect(box.model()->index(0, 0)))) << "the oldest line";
}

TEST_F(DiagViewTest, TheTraceScrollsToTheNewestWhileGrowingAndKeeps400) {
  start();
  DiagView& diag = view(1280, 600);
  QScrollBar& bar = *diag.traceList().verticalScrollBar();
  for (int i = 0; i < 420; ++i) {
    model_->appendTrace((i % 2 == 0 ? "> line " : "< line ") + std::to_string(i));
    // A look in the middle, at 101 lines, while the list still grows. Later, on a full list, the
    // row count no longer changes and following the newest line is another matter.
    if (i == 100) {
      settle();
      EXPECT_GT(bar.maximum(), 0);
      EXPECT_EQ(bar.value(), bar.maximum());
    }
  }
  settle();
  const QAbstractItemModel& lines = *diag.traceList().model();
  ASSERT_EQ(lines.rowCount(), 400);
  EXPECT_EQ(lines.index(0, 0).data().toString(), QStringLiteral("> line 20"));
  EXPECT_EQ(lines.index(399, 0).data().toString(), QStringLiteral("< line 419"));
  EXPECT_EQ(bar.value(), bar.maximum());
  saveScreenshot(diag.grab().toImage());
}

// A box over a list of its own, shown at the bottom of its lines.
struct ShownBox {
  // Has to stay above `box`: members are built in the order they are declared, and the box is
  // given this list to read. The cases change the list directly and then call follow(), with no
  // model between.
  std::vector<std::string> lines;
  TraceBox box{lines};

  explicit ShownBox(std::vector<std::string> from) : lines(std::move(from)) {
    // Called before the box is shown, so that its first paint is already at the newest line.
    box.follow();
    box.resize(420, 240);
    box.show();
    // Lets the events of showing and resizing run, so the first picture is of a box that has its
    // final size.
    QCoreApplication::processEvents();
  }
  // The whole box with its frame and scroll bars, so two pictures also differ when the bars do.
  QImage picture() { return box.grab().toImage(); }
};

// Lines that carry their own number: each third one is a command, the rest replies. The two
// prefixes are both 11 characters long, which append() relies on to find the number again.
std::vector<std::string> numbered(int count, int from = 0) {
  std::vector<std::string> lines;
  for (int i = from; i < from + count; ++i) lines.push_back((i % 3 == 0 ? "> 80 10 F0 " : "< 80 F0 10 ") + std::to_string(i));
  return lines;
}

// Adds `count` new lines as the model does: the list keeps the newest 400.
void append(std::vector<std::string>& lines, int count) {
  // Reads the number after the 11 characters of prefix: a last line ending in 99 makes the next
  // one 100. The list must not be empty and its last line must come from numbered(). A short line
  // such as "> ati" would make substr() throw.
  const int next = std::stoi(lines.back().substr(11)) + 1;
  for (const std::string& line : numbered(count, next)) lines.push_back(line);
  // Drops from the front, as the oldest lines go first: 400 lines and 3 new ones make 403, and the
  // first 3 are erased.
  if (lines.size() > 400) lines.erase(lines.begin(), lines.end() - 400);
}

// A starting list, a change made to a box already painted once, and the greatest number of places
// the next paint may draw anew.
struct LayerCase {
  const char* name;
  std::vector<std::string> lines;
  std::function<void(ShownBox&)> change;
  int mostPainted;  ///< places painted afresh for the change
};

// The layer moves what it drew and paints only the changed places; the box then looks exactly as
// one over the same lines that paints every place afresh.
TEST_F(DiagViewTest, TheTraceBoxMovesItsRowsAndLooksAsIfPaintedAfresh) {
  // Adds to the selection without clearing it, working on the selection model directly so that no
  // mouse or focus is involved.
  const auto select = [](TraceBox& box, int row) {
    box.selectionModel()->select(box.model()->index(row, 0), QItemSelectionModel::Select);
  };
  // The limits follow what really changes on screen. A new line costs its own place and one more
  // at most, three scrolled rows cost three, and a shift among alike lines costs nothing since
  // each place looks as before. The last case has a limit above the 400 lines there are, so it
  // tests the look alone.
  const LayerCase cases[] = {
      {"a line while the list grows", numbered(100), [](ShownBox& b) { append(b.lines, 1); }, 2},
      {"a line on a full list", numbered(400), [](ShownBox& b) { append(b.lines, 1); }, 2},
      {"three lines between two paints", numbered(400), [](ShownBox& b) { append(b.lines, 3); }, 4},
      {"a line on a full list of alike lines", std::vector<std::string>(400, "> ati"),
       [](ShownBox& b) {
         // The list is shifted by hand because append() cannot read a number from these lines.
         b.lines.erase(b.lines.begin());
         b.lines.push_back("> ati");
       },
       0},
      {"a selected row while a line comes", numbered(400),
       [&](ShownBox& b) {
         // Selected before the line arrives, so one change holds both a row with a new look and a
         // shift of the rows.
         select(b.box, 395);
         append(b.lines, 1);
       },
       3},
      {"scrolled up three rows", numbered(400),
       [](ShownBox& b) { b.box.verticalScrollBar()->setValue(b.box.verticalScrollBar()->value() - 3); }, 3},
      {"scrolled down again", numbered(400),
       [](ShownBox& b) {
         QScrollBar& bar = *b.box.verticalScrollBar();
         bar.setValue(bar.value() - 5);
         // Paints the first move, so that the count read afterwards belongs to the two rows
         // scrolled back and not to the five before them. The bar ends 3 above its starting value.
         b.picture();
         bar.setValue(bar.value() + 2);
       },
       2},
      {"a jump to the top", numbered(400), [](ShownBox& b) { b.box.verticalScrollBar()->setValue(0); }, 1000},
  };
  for (const LayerCase& c : cases) {
    ShownBox moved(c.lines);
    // The first paint draws the visible rows and gives the layer something to move. Without it,
    // the change would be measured against an empty layer.
    moved.picture();
    c.change(moved);
    // The box does not notice changes to the list by itself; follow() is what makes it take them
    // in.
    moved.box.follow();
    const QImage after = moved.picture();
    // Read after picture(), because the places are counted while painting.
    EXPECT_LE(moved.box.placesPainted(), c.mostPainted) << c.name;

    // A second box over the final lines, with nothing drawn earlier that it could move. It is
    // given the same scroll position and selection, so a difference between the pictures can come
    // only from the moving.
    ShownBox fresh(moved.lines);
    fresh.box.verticalScrollBar()->setValue(moved.box.verticalScrollBar()->value());
    fresh.box.selectionModel()->select(moved.box.selectionModel()->selection(), QItemSelectionModel::Select);
    EXPECT_EQ(after, fresh.picture()) << c.name;
  }
}

// Counts the paint events of a widget and everything in it.
class PaintCount final : public QObject {
 public:
  // Watches the widgets that exist at this moment; one made later is not counted. Make it once the
  // panel has settled, or the paints of its opening are counted as well. The root is added by
  // itself because findChildren() does not return it.
  explicit PaintCount(QWidget& root) {
    root.installEventFilter(this);
    for (QWidget* child : root.findChildren<QWidget*>()) child->installEventFilter(this);
  }
  // 0 for a widget that was never painted or is not watched.
  int of(const QObject* widget) const { return counts_.value(widget); }
  /// The widgets painted since the count began, but `except`.
  QList<const QObject*> paintedBut(const QObject* except) const {
    QList<const QObject*> painted = counts_.keys();
    painted.removeAll(except);
    return painted;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The first paint of a widget creates its entry, so the keys are exactly the widgets that were
    // painted.
    if (event->type() == QEvent::Paint) ++counts_[watched];
    // False passes the event on. True would swallow it and the widget would stay unpainted.
    return false;
  }

 private:
  QHash<const QObject*, int> counts_;
};

// A trace line changes nothing but the wire trace: the cards beside it are neither refreshed nor
// repainted, and stay what the session's status makes them. A line that reads as the newest did
// still moves every row of a full list up one place.
TEST_F(DiagViewTest, ATraceLineRepaintsTheTraceBoxAloneAndLeavesTheCardsAsTheStatusMadeThem) {
  start();
  // Fills the list to its limit, so that one more line pushes the oldest out.
  for (const std::string& line : numbered(400)) model_->appendTrace(line);
  state().status.phase.kind = LoggerEngine::Phase::Kind::live;
  state().status.ecuID = "A62A904097";
  // state() is altered behind the model's back, so the views learn of it only through this call.
  changed(AppModel::Aspect::status);
  DiagView& diag = view(1280, 900);
  // The definitions are read apart from the loop: wait() lets the reading end, and the loop must
  // then turn before the line shows. Left out, the line could appear during the count and repaint
  // cards that the trace had not touched.
  diag.definitionsReading().wait();
  ASSERT_TRUE(pumpUntil([&] { return diag.definitionsLine().isVisible(); }));
  // Whatever the definitions line laid out again is laid out and painted before the count begins.
  ASSERT_TRUE(settleWidgets(diag));
  const std::vector<DiagView::CarLine> carLines = diag.carLines();
  const BigButton::Fields verify = diag.verifyButton().fields();
  // Makes sure the later check of a button still enabled has something to lose.
  ASSERT_TRUE(verify.enabled);
  TraceBox& box = diag.traceList();
  const QAbstractItemModel& lines = *box.model();

  const PaintCount paints(diag);
  // A copy, since appending changes the list it comes from. With the same text twice the last row
  // reads as before and the count stays 400, so a box that looked at those two alone would take
  // this for no change.
  const std::string newest = model_->state().trace.back();
  model_->appendTrace(newest);
  // Everything the line leads to, however many turns of the loop it takes.
  ASSERT_TRUE(settleWidgets(diag));
  EXPECT_GE(paints.of(box.viewport()), 1) << "the rows moved up one place";
  // Names each widget that was painted without cause, with its class and parent, so that a failure
  // points to the card concerned.
  for (const QObject* other : paints.paintedBut(box.viewport())) {
    ADD_FAILURE() << "also painted: " << other->metaObject()->className() << " " << other->objectName().toStdString()
                  << " in " << (other->parent() ? other->parent()->metaObject()->className() : "");
  }
  EXPECT_EQ(lines.index(399, 0).data().toString(), QString::fromStdString(newest));
  EXPECT_EQ(lines.index(398, 0).data().toString(), QString::fromStdString(newest));
  EXPECT_EQ(diag.carLines(), carLines);
  EXPECT_TRUE(diag.verifyButton().fields().enabled);

  // The status still reaches the cards between the lines.
  state().status.phase.kind = LoggerEngine::Phase::Kind::connecting;
  // The line follows at once, before the loop turns. It must not swallow the waiting change of
  // status: VERIFY and HUNT both need a live session, so both have to go grey.
  changed(AppModel::Aspect::status);
  model_->appendTrace("> 80 10 F0 01 BF 40");
  settle();
  EXPECT_FALSE(diag.verifyButton().fields().enabled);
  EXPECT_FALSE(diag.huntButton().fields().enabled);
}

// While a session talks, the cable's lines arrive on its own thread and hop to the main thread
// one by one. The box draws them in batches: the lines that came since its last paint cost one
// paint together, so a thousand lines waiting when the loop turns are far fewer paints than lines.
// (How long the main thread's turns take with 1,000 lines a second is a benchmark.)
TEST_F(DiagViewTest, TraceLinesThatArriveTogetherArePaintedTogether) {
  start();
  for (const std::string& line : numbered(400)) model_->appendTrace(line);
  DiagView& diag = view(1920, 1080);
  diag.definitionsReading().wait();
  ASSERT_TRUE(pumpUntil([&] { return diag.definitionsLine().isVisible(); }));
  ASSERT_TRUE(settleWidgets(diag));
  TraceBox& box = diag.traceList();
  // Only the viewport is watched, as the rows are painted there and not on the box around it.
  const PaintCount paints(*box.viewport());
  QtMainExecutor executor;
  // The raw pointer is merely carried by the other thread. appendTrace() itself runs in the posted
  // task, on the main thread.
  AppModel* const model = model_.get();
  // The posted tasks hold this by reference and call it when they run, long after the thread has
  // ended. It has to outlive the queue, which settleWidgets() empties below.
  const auto lineAt = [](int i) { return "> 80 10 F0 05 A8 00 FF 8D " + std::to_string(i); };
  std::thread cable([&] {
    for (int i = 0; i < 1000; ++i) executor.post([model, i, &lineAt] { model->appendTrace(lineAt(i)); });
  });
  // Blocks the main thread until all 1000 tasks are queued. None can run before that, so they wait
  // together when the loop turns next.
  cable.join();
  ASSERT_TRUE(settleWidgets(diag));
  // The last line posted is the last in the list, so the tasks ran and the tail is in order.
  EXPECT_EQ(model_->state().trace.back(), lineAt(999));
  EXPECT_GE(paints.of(box.viewport()), 1);
  // Room for a few batches: up to 10 paints for 1000 lines, where one paint for each line would
  // give 1000.
  EXPECT_LE(paints.of(box.viewport()), 10) << "a paint for each line";
  // The box painted the newest line, as the last row.
  EXPECT_EQ(box.model()->index(399, 0).data().toString(), QString::fromStdString(lineAt(999)));
  EXPECT_TRUE(box.viewport()->rect().contains(box.visualRect(box.model()->index(399, 0))));
}

// A pointer cast, which gives null for another view, so that a wrong panel is a failed check and
// not an exception.
TEST_F(DiagViewTest, TheLogRootShowsThePanelForDiag) {
  start();
  model_->setPanel({AppModel::Panel::Kind::diag});
  LogRootView& root = make<LogRootView>(1280, 900);
  EXPECT_NE(dynamic_cast<DiagView*>(&root.content()), nullptr);
}

// The whole panel over the simulated car after a VERIFY run, every card in one picture.
TEST_F(DiagViewTest, Gallery) {
  // The simulated car takes the place of cable and ECU, so connect() can reach a live session
  // here.
  writeData("settings.txt", "simulate=yes\n");
  start();
  model_->connect();
  const auto live = [&] { return model_->state().status.phase.kind == LoggerEngine::Phase::Kind::live; };
  ASSERT_TRUE(pumpUntil(live));
  DiagView& diag = view(1600, 1000);
  diag.verifyButton().click();
  // The missing rows are tested as well as the busy flag: the flag alone is also down before the
  // run has begun, and the wait could end too early.
  ASSERT_TRUE(pumpUntil([&] { return !model_->state().verifyBusy && !model_->state().verifyRows.empty(); }));
  ASSERT_TRUE(pumpUntil([&] { return diag.definitionsLine().isVisible(); }));
  // As tall as the column needs, so no card is scrolled away.
  const auto layOut = [] {
    settle();
    // One layout can ask its parent for another, so the requests are handed out several times to
    // let a change of height climb from a label to the column.
    for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  };
  layOut();
  QScrollBar& bar = *diag.sectionArea().verticalScrollBar();
  // The bar's maximum is the height still hidden, and the panel grows by just that: 1000 with 350
  // hidden becomes 1350. A new size can change the layout again, so this is done up to three times
  // and ends as soon as nothing is hidden.
  for (int pass = 0; pass < 3 && bar.maximum() > 0; ++pass) {
    diag.resize(1600, diag.height() + bar.maximum());
    layOut();
  }
  const QImage image = diag.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(diag.sectionArea().verticalScrollBar()->maximum(), 0) << "every card is in the picture";
  expectNoEmptyBands(diag, "live, after VERIFY");
  // Green means that the simulated car's two sources of readings agree. The verdict's text is
  // printed if they do not.
  EXPECT_EQ(diag.verdict().palette().color(QPalette::WindowText), QColor(Shade::green)) << diag.verdict().text().toStdString();
  EXPECT_GT(diag.traceList().model()->rowCount(), 10);
}

// The window's DIAG panel, its wire trace given lines as the session gives them.
class TraceInWindow : public WindowTest {
 protected:
  static constexpr std::pair<QSize, const char*> sizes[] = {
      {{1100, 719}, "1100x719"}, {{1280, 800}, "1280x800"}, {{1366, 768}, "1366x768"}, {{1920, 1080}, "1920x1080"}};

  // The panel is opened through the window's own model, so the trace box sits in the real layout
  // of the shell.
  void SetUp() override {
    open();
    log().setPanel({AppModel::Panel::Kind::diag});
  }
  AppModel& log() { return models_->log; }
  TraceBox& box() {
    // Looked up on each call and never kept, because shutting and opening the panel makes a new
    // box. It throws if the window shows anything but DIAG.
    return dynamic_cast<DiagView&>(dynamic_cast<LogRootView&>(shell().content()).content()).traceList();
  }
  void append(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) log().appendTrace(line);
  }
  // The newest line, a command in cyan, lies whole in the rows' view above the sideways bar, which
  // the long line brought, and is painted there.
  void expectNewestWhole(const std::string& at) {
    // What the event loop does before the person sees the box: the delayed layout of the rows,
    // the scroll bars it shows.
    for (int pass = 0; pass < 3; ++pass) {
      // Three rounds, since the sideways bar takes height from the rows, which calls for another
      // layout. Positions read earlier could belong to a box that had no bar yet.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    }
    TraceBox& trace = box();
    const QScrollBar& sideways = *trace.horizontalScrollBar();
    // The caller must have put a line wider than the box into the trace; without the bar there is
    // nothing to check, and the helper ends here.
    ASSERT_TRUE(sideways.isVisible()) << at << ": no sideways bar";
    // Put into the box's coordinates, so that it can be compared with the bar, which is not a
    // child of the viewport.
    const QRect viewport(trace.viewport()->mapTo(&trace, QPoint(0, 0)), trace.viewport()->size());
    // bottom() is the last row inside: with the bar at y 200, the rows may end at 199 at the
    // latest.
    EXPECT_LE(viewport.bottom(), sideways.mapTo(&trace, QPoint(0, 0)).y() - 1) << at << ": the rows reach under the bar";
    const int rows = trace.model()->rowCount();
    const QRect newest = trace.visualRect(trace.model()->index(rows - 1, 0));
    // Here the coordinates are those of the viewport, so the newest row must begin at 0 or below
    // and end before the viewport's height.
    EXPECT_TRUE(newest.top() >= 0 && newest.bottom() < trace.viewport()->height())
        << at << ": the newest line at " << newest.top() << ".." << newest.bottom() << " of " << trace.viewport()->height();
    const QImage image = trace.viewport()->grab().toImage();
    // The position alone does not show that the row was drawn. Cyan strokes do, which is why the
    // newest line has to be a command. A long row is cut to the part that is in view.
    EXPECT_GT(pixelsNear(image, newest.intersected(trace.viewport()->rect()), QColor(Shade::cyan).name(), 24), 0) << at;
  }
};

// Short replies, narrow enough to bring no sideways bar by themselves. Being replies, they also
// put no cyan near the newest line.
std::vector<std::string> replies(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("< 80 F0 10 39 FF A2 " + std::to_string(i));
  return lines;
}

// A line far wider than the trace column: a reply of many bytes.
std::string longLine(char direction) {
  // One character for the direction and 60 groups of 6, so 361 characters, wider than the box at
  // the tested window sizes.
  std::string line(1, direction);
  for (int i = 0; i < 60; ++i) line += " A2 3F";
  return line;
}

// What the trace holds when the panel opens and what comes after. With no arriving lines, the
// opening itself is what gets checked.
struct TraceCase {
  const char* name;
  std::vector<std::string> before;  ///< the lines when the panel opens
  /// The lines that then come, one at a time; the newest is checked after each.
  std::vector<std::string> arriving;
};

// Joins two lists. Both are taken by value, so the calls can be nested and nothing of the caller's
// changes.
std::vector<std::string> with(std::vector<std::string> lines, std::vector<std::string> more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Whenever the trace shows its newest line, the sideways bar a long line brings never covers it:
// when the panel opens and as lines arrive, while the list grows and once it is full.
TEST_F(TraceInWindow, TheNewestLineStaysAboveTheSidewaysBar) {
  // In the first case the long line lies 41 lines above the newest, out of view, and still brings
  // the bar. The last case adds 390 + 1 + 9 + 1 = 401 lines, so the list is full and has dropped
  // one, but the long line is still in it.
  const TraceCase cases[] = {
      {"opens after a long line", with(with(replies(40), {longLine('<')}), with(replies(40), {"> ati"})), {}},
      {"opens on a long newest line", with(replies(80), {longLine('>')}), {}},
      {"a long line arrives", replies(80), {longLine('>'), "> ati", "> 80 10 F0 01 BF 40", longLine('>'), "> ati"}},
      {"lines arrive on a full list", with(with(replies(390), {longLine('<')}), with(replies(9), {"> ati"})),
       {"> ati", longLine('>'), "> 80 10 F0 01 BF 40"}},
  };
  for (const TraceCase& test : cases) {
    for (const auto& [size, sizeName] : sizes) {
      const std::string at = std::string(test.name) + " at " + sizeName;
      // A fresh panel over the lines: the panel is made afresh each time it opens.
      log().setPanel({});
      // Emptied directly in the state while the panel is shut, so that no box stands over a list
      // that shrinks beneath it.
      AppModelProbe::state(log()).trace.clear();
      append(test.before);
      log().setPanel({AppModel::Panel::Kind::diag});
      grabAt(size);
      // Cases with arriving lines are not checked on opening: one of them has no long line yet,
      // and so no sideways bar.
      if (!test.before.empty() && test.arriving.empty()) expectNewestWhole(at + ", on opening");
      for (std::size_t i = 0; i < test.arriving.size(); ++i) {
        // One line at a time with a check after each, because a bar that appears with one line can
        // cover the next.
        append({test.arriving[i]});
        expectNewestWhole(at + ", after " + std::to_string(i + 1) + " new lines");
      }
      saveScreenshot(grabAt(size), QString::fromUtf8(test.name).replace(' ', '_') + "_" + sizeName);
    }
  }
}

// A newest line only a little wider than the box, which arrived while DIAG was shut, brings the
// sideways bar as the box is first shown: the box opens with that line whole above the bar.
TEST_F(TraceInWindow, OpensWithANewestLineALittleWiderThanTheBoxWholeAboveTheSidewaysBar) {
  for (const auto& [size, sizeName] : sizes) {
    const std::string at = std::string("opens on a line a little wider than the box at ") + sizeName;
    log().setPanel({});
    AppModelProbe::state(log()).trace.clear();
    append(replies(80));
    log().setPanel({AppModel::Panel::Kind::diag});
    grabAt(size);
    ASSERT_TRUE(settleWidgets(*window_));
    // Measured without the bar and with short lines only. This is the room the box has when the
    // last line does not yet overflow it.
    ASSERT_FALSE(box().horizontalScrollBar()->isVisible()) << at;
    // The box's room in characters of its fixed-pitch font, and a line of ten more.
    const auto characters = static_cast<std::size_t>(
        box().viewport()->width() / QFontMetricsF(box().font()).horizontalAdvance(QLatin1Char('A')));
    // Shut before the line arrives, so no open box can adapt to it. The box made next meets the
    // overflow for the first time as it is shown.
    log().setPanel({});
    // "> " and `characters` + 8 letters come to ten more than fit: a box with room for 64
    // characters gets a line of 74.
    append({"> " + std::string(characters + 8, 'A')});
    log().setPanel({AppModel::Panel::Kind::diag});
    expectNewestWhole(at);
    saveScreenshot(grabAt(size), QString::fromUtf8(sizeName));
  }
}

// With LISTEN holding the cable, the choices are saved and then CONNECT is refused.
TEST_F(WindowTest, DiagSaveAndReconnectWhileListenRunsSavesThenShowsTheRefusal) {
  FakeOpenport cable;
  writeSettings("listen_video=0\n");
  open();
  models_->wireModels();
  // Set in the state directly, so that LISTEN opens the fake cable instead of looking for one.
  AppModelProbe::state(models_->log).openportPath = cable.path();
  listen().start();
  // Listening starts in its own time. A click before it holds the cable would not meet the refusal
  // this test is about.
  ASSERT_TRUE(pumpUntil([&] { return listen().phase() == ListenModel::Phase::listening; })) << listen().statusLine();
  DiagView diag(models_->log);
  // A value the file does not hold yet, by which the saving can be recognised.
  models_->log.setWidebandKind("plx");
  diag.saveButton().click();
  const std::string saved = home_.folder().read("Documents/Vantrel Log/settings.txt");
  // The choices are stored although the connection is refused afterwards, so the person does not
  // have to make them again.
  EXPECT_NE(saved.find("wideband=plx\n"), std::string::npos) << saved;
  EXPECT_EQ(fakes_.prompter.asked,
            std::vector<std::string>{"alert: LISTEN is on. CONNECT would ask the ECU after all, with the Accessport "
                                     "on the cable: stop listening first."});
  // Refused means no session at all, not one that was started and then failed.
  EXPECT_EQ(models_->log.state().engine, nullptr);
  // Lets go of the cable while `cable` still exists; it is destroyed at the end of the test.
  listen().stop(std::nullopt);
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

using Phase = LoggerEngine::Phase::Kind;

// A finding in which just the port and the kind vary, the two things that decide whether it gets a
// row and whether its button can do anything.
WidebandScan::Finding finding(std::optional<std::string> port, std::optional<WidebandKind> kind) {
  return {.port = std::move(port), .baud = 19200, .kind = kind, .frames = 12, .confident = true, .afr = 14.7,
          .status = "ok"};
}

// The rank orders the candidates: 0 is the likeliest, the one the panel brings out in cyan.
RamHunt::Candidate candidate(std::uint32_t address, int rank) {
  return {.address = address, .length = 4, .kind = ParamDef::Kind::float32, .expr = "x", .value = 10.7, .rank = rank};
}

QColor textColor(const QLabel& label) { return label.palette().color(QPalette::WindowText); }

// For the wideband scan and the hunt, at one fixed size. The tests mostly set the state as a scan
// or hunt would leave it, so no hardware work has to run.
class DiagSectionsTest : public DiagViewTest {
 protected:
  DiagView& shown() {
    if (!model_) start();
    return make<DiagView>(1280, 900);
  }
};

TEST_F(DiagSectionsTest, TheScanButtonSaysScanningAndCannotBePressedWhileBusy) {
  DiagView& diag = shown();
  EXPECT_EQ(diag.scanButton().fields().caption, QStringLiteral("WIDEBAND SCAN"));
  EXPECT_TRUE(diag.scanButton().fields().enabled);
  EXPECT_EQ(diag.scanButton().size(), QSize(200, 40));
  state().scanBusy = true;
  changed(AppModel::Aspect::scan);
  EXPECT_EQ(diag.scanButton().fields().caption, QStringLiteral("SCANNING…"));
  EXPECT_FALSE(diag.scanButton().fields().enabled);
  // The look and the widget's own state are set apart from each other: a button drawn grey could
  // still take clicks.
  EXPECT_FALSE(diag.scanButton().isEnabled());
}

// Three findings give two rows. The second has no kind, so there is nothing to use; the third has
// a kind but no port and is still listed.
TEST_F(DiagSectionsTest, TheScanShowsItsLinesAndOneRowPerFindingWithAKind) {
  DiagView& diag = shown();
  EXPECT_TRUE(diag.scanLines().empty());
  EXPECT_FALSE(diag.scanNote().isVisibleTo(&diag));
  state().scanLines = {"/dev/ttyUSB0: 19200 baud: Innovate, 12 packets", "/dev/ttyUSB1: silent"};
  state().scanFindings = {finding("/dev/ttyUSB0", WidebandKind::innovate), finding("/dev/ttyUSB1", std::nullopt),
                          finding(std::nullopt, WidebandKind::plx)};
  changed(AppModel::Aspect::scan);
  settle();
  // The size is asserted before any index is used, here and for the rows below.
  ASSERT_EQ(diag.scanLines().size(), 2u);
  EXPECT_EQ(diag.scanLines()[1]->text(), QStringLiteral("/dev/ttyUSB1: silent"));
  ASSERT_EQ(diag.findingTexts().size(), 2u) << "the finding without a kind has no row";
  EXPECT_EQ(diag.findingTexts()[0]->text().toStdString(),
            WidebandScan::findingText(finding("/dev/ttyUSB0", WidebandKind::innovate)));
  ASSERT_EQ(diag.findingButtons().size(), 2u);
  EXPECT_EQ(diag.findingButtons()[0]->fields().caption, QStringLiteral("USE AS WIDEBAND"));
  EXPECT_TRUE(diag.findingButtons()[0]->fields().primary);
  EXPECT_EQ(diag.findingButtons()[0]->size(), QSize(200, 34));
  EXPECT_TRUE(diag.scanNote().isVisibleTo(&diag));
  saveScreenshot(diag.grab().toImage());
}

// The note depends on there being findings, not rows: one finding without a kind gives no button,
// yet the note appears.
TEST_F(DiagSectionsTest, FindingsWithoutAKindShowNoRowsButStillTheNote) {
  DiagView& diag = shown();
  state().scanFindings = {finding("/dev/ttyUSB1", std::nullopt)};
  changed(AppModel::Aspect::scan);
  EXPECT_TRUE(diag.findingButtons().empty());
  EXPECT_TRUE(diag.scanNote().isVisibleTo(&diag));
}

// The kind alone is not taken over either. Half a choice would leave the new kind paired with the
// old port.
TEST_F(DiagSectionsTest, UseAsWidebandWithoutAPortChangesNothing) {
  writeData("settings.txt", "wideband=aem\n");
  start();
  DiagView& diag = shown();
  state().scanFindings = {finding(std::nullopt, WidebandKind::plx)};
  changed(AppModel::Aspect::scan);
  ASSERT_EQ(diag.findingButtons().size(), 1u);
  diag.findingButtons()[0]->click();
  EXPECT_EQ(model_->state().widebandKind, "aem");
  EXPECT_EQ(readData("settings.txt"), "wideband=aem\n");
}

// The button saves by itself, with no SAVE needed, and writes the whole set of choices. It starts
// no session where none was running.
TEST_F(DiagSectionsTest, UseAsWidebandWithoutASessionStoresAndSavesOnly) {
  start();
  DiagView& diag = shown();
  state().scanFindings = {finding("/dev/ttyUSB2", WidebandKind::zeitronix)};
  changed(AppModel::Aspect::scan);
  diag.findingButtons()[0]->click();
  EXPECT_EQ(model_->state().widebandKind, "zeitronix");
  EXPECT_EQ(model_->state().widebandPort, "/dev/ttyUSB2");
  EXPECT_EQ(readData("settings.txt"),
            "simulate=no\nopenport=auto\nwideband=zeitronix\nwideband_port=/dev/ttyUSB2\nextended=yes\n");
  EXPECT_EQ(model_->state().engine, nullptr);
}

TEST_F(DiagSectionsTest, UseAsWidebandWithASessionRestartsIt) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  model_->connect();
  // Held to the end so that the old engine stays alive. Were it freed, a new one might get the
  // same address and the comparison below would prove nothing.
  const std::shared_ptr<LoggerEngine> first = model_->state().engine;
  ASSERT_NE(first, nullptr);
  DiagView& diag = shown();
  state().scanFindings = {finding("/dev/ttyUSB2", WidebandKind::techedge)};
  changed(AppModel::Aspect::scan);
  diag.findingButtons()[0]->click();
  EXPECT_NE(model_->state().engine, nullptr);
  EXPECT_NE(model_->state().engine, first);
  EXPECT_NE(readData("settings.txt").find("wideband=techedge\n"), std::string::npos);
  // Waits for the old session to wind down before the test takes its surroundings apart.
  first->wait(10);
}

// Primary from the start although it cannot be used yet: emphasis and availability are separate
// here, unlike VERIFY, which turns primary only when live.
TEST_F(DiagSectionsTest, HuntIsPrimaryButDisabledUntilLive) {
  DiagView& diag = shown();
  EXPECT_EQ(diag.huntButton().fields().caption, QStringLiteral("HUNT"));
  EXPECT_TRUE(diag.huntButton().fields().primary);
  EXPECT_FALSE(diag.huntButton().fields().enabled);
  state().status.phase.kind = Phase::live;
  changed(AppModel::Aspect::status);
  EXPECT_TRUE(diag.huntButton().fields().enabled);
  EXPECT_EQ(diag.huntButton().size(), QSize(170, 40));
}

TEST_F(DiagSectionsTest, WhileHuntingTheButtonCountsInWholePerCent) {
  DiagView& diag = shown();
  state().status.phase.kind = Phase::live;
  state().huntBusy = true;
  // Rounded to the nearest whole: 0.374 is 37.4 and stays 37, 0.375 is 37.5 and goes up to 38.
  // Cutting off the fraction would show 37 for both.
  const std::pair<double, const char*> cases[] = {{0, "HUNTING 0%"}, {0.37, "HUNTING 37%"}, {0.374, "HUNTING 37%"},
                                                  {0.375, "HUNTING 38%"}, {1, "HUNTING 100%"}};
  for (const auto& [progress, caption] : cases) {
    state().huntProgress = progress;
    changed(AppModel::Aspect::hunt);
    EXPECT_EQ(diag.huntButton().fields().caption, QString::fromUtf8(caption)) << progress;
    EXPECT_FALSE(diag.huntButton().fields().enabled);
  }
  EXPECT_TRUE(diag.huntField(0).isEnabled()) << "the fields stay editable";
}

// The fields are reached by position: 0 is the value, 2 the start of the range, 4 the name. The
// starting text is also the placeholder, so an emptied field still shows an example.
TEST_F(DiagSectionsTest, TheFieldsShowAndEditTheModelsTexts) {
  DiagView& diag = shown();
  const char* initial[] = {"10.7", "0.15", "FF0000", "FFBFFF", "Ethanol Concentration", "%"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(diag.huntField(i).text(), QString::fromUtf8(initial[i]));
    EXPECT_EQ(diag.huntField(i).placeholderText(), QString::fromUtf8(initial[i]));
  }
  EXPECT_EQ(diag.huntField(0).width(), 70);
  EXPECT_EQ(diag.huntField(4).width(), 220);
  // keyClicks() adds to what is there, so the field is emptied first.
  diag.huntField(0).clear();
  QTest::keyClicks(&diag.huntField(0), "32.5");
  diag.huntField(2).clear();
  QTest::keyClicks(&diag.huntField(2), "0xFF2000");
  EXPECT_EQ(model_->state().huntValue, "32.5");
  // Kept as typed, with its 0x; at this point the field's text is not turned into a number.
  EXPECT_EQ(model_->state().huntFrom, "0xFF2000");
}

// Only rank 0 gets the cyan text and the primary button. The captions carry the name from field 4
// in capitals, and typing there has to change them on the buttons that exist.
TEST_F(DiagSectionsTest, TheLikeliestCandidateIsCyanWithAPrimaryButtonAndTheNameSetsEveryCaption) {
  DiagView& diag = shown();
  state().huntStatus = "3 places read 10.7 both times.";
  state().huntCandidates = {candidate(0xFF1F10, 0), candidate(0xFF2A00, 2), candidate(0xFF2A04, 3)};
  changed(AppModel::Aspect::hunt);
  EXPECT_EQ(diag.huntStatus().text(), QStringLiteral("3 places read 10.7 both times."));
  ASSERT_EQ(diag.candidateTexts().size(), 3u);
  EXPECT_EQ(diag.candidateTexts()[0]->text().toStdString(), candidate(0xFF1F10, 0).line());
  EXPECT_EQ(textColor(*diag.candidateTexts()[0]), QColor(Shade::cyan));
  EXPECT_EQ(textColor(*diag.candidateTexts()[1]), QColor(Shade::text));
  // A copy of the pointers from before the typing. Equal pointers afterwards mean that no row was
  // made anew for a keystroke.
  const std::vector<BigButton*> buttons = diag.candidateButtons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_TRUE(buttons[0]->fields().primary);
  EXPECT_FALSE(buttons[1]->fields().primary);
  EXPECT_EQ(buttons[0]->size(), QSize(230, 30));
  for (BigButton* button : buttons) EXPECT_EQ(button->fields().caption, QStringLiteral("USE AS ETHANOL CONCENTRATION"));

  diag.huntField(4).clear();
  QTest::keyClicks(&diag.huntField(4), "Flex fuel");
  for (BigButton* button : diag.candidateButtons()) EXPECT_EQ(button->fields().caption, QStringLiteral("USE AS FLEX FUEL"));
  EXPECT_EQ(diag.candidateButtons(), buttons) << "typing keeps the rows";
  saveScreenshot(diag.grab().toImage());
}

// The click is answered in the hunt's status line, not with a prompt, and the line shows it
// without a further push from the test.
TEST_F(DiagSectionsTest, ACandidatesButtonWithoutANameAsksForOne) {
  DiagView& diag = shown();
  state().huntName.clear();
  state().huntCandidates = {candidate(0xFF1F10, 0)};
  changed(AppModel::Aspect::hunt);
  diag.candidateButtons()[0]->click();
  EXPECT_EQ(model_->state().huntStatus, "Give it a name first.");
  EXPECT_EQ(diag.huntStatus().text(), QStringLiteral("Give it a name first."));
}

TEST_F(DiagSectionsTest, TheHeadingsFollowInOrder) {
  DiagView& diag = shown();
  const std::pair<const char*, const char*> expected[] = {{"01   /   DEVICES", Shade::cyan},
                                                          {"WIDEBAND SCAN", Shade::cyan},
                                                          {"HUNT A VALUE   /   THE ETHANOL ADDRESS", Shade::cyan},
                                                          {"02   /   CAR", Shade::pink},
                                                          {"03   /   VERIFY  —  OBD2 AGAINST SSM2", Shade::dim},
                                                          {"04   /   FILES", Shade::cyan}};
  // A missing or added heading stops the test here, so the loop never reads past the shorter list.
  ASSERT_EQ(diag.headings().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(diag.headings()[i]->text(), QString::fromUtf8(expected[i].first));
    EXPECT_EQ(textColor(*diag.headings()[i]), QColor(expected[i].second)) << expected[i].first;
  }
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

using Row = Verify::Row;

// A row that agrees: 10.0 and 10.5 differ by 0.5, within the tolerance of 1.0.
Row agreeing(const std::string& name) { return {name, "u", 10.0, 10.5, 1.0, 0x05}; }

// For the VERIFY card. Rows are put in as a finished run would leave them, and the table is read
// back as text and colour.
class DiagVerifyTest : public DiagViewTest {
 protected:
  DiagView& shown() {
    if (!model_) start();
    return make<DiagView>(1280, 900);
  }
  // Puts in a whole new set of rows, so a test can show one result after another on the same
  // panel.
  void show(std::vector<Row> rows) {
    state().verifyRows = std::move(rows);
    changed(AppModel::Aspect::verify);
  }
  // The cells of table row `line` (0: the header).
  static QStringList cells(const DiagView& diag, int line) {
    QStringList texts;
    const std::vector<QLabel*> all = diag.verifyCells();
    for (int column = 0; column < 5; ++column) texts << all.at(static_cast<std::size_t>(line * 5 + column))->text();
    return texts;
  }
  static QColor cellColor(const DiagView& diag, int line, int column) {
    return textColor(*diag.verifyCells().at(static_cast<std::size_t>(line * 5 + column)));
  }
};

// Goes through the states in turn: with no session and while connecting the button is grey, when
// live it is primary and enabled, and during a run it is grey again. With no rows the table stays
// hidden.
TEST_F(DiagVerifyTest, TheButtonRunsOnlyWhileLiveAndSaysCheckingWhileBusy) {
  DiagView& diag = shown();
  const auto fields = [&] { return diag.verifyButton().fields(); };
  EXPECT_EQ(fields().caption, QStringLiteral("RUN VERIFY"));
  EXPECT_FALSE(fields().primary);
  EXPECT_FALSE(fields().enabled);
  EXPECT_EQ(diag.verifyButton().size(), QSize(200, 44));
  state().status.phase.kind = Phase::connecting;
  changed(AppModel::Aspect::status);
  EXPECT_FALSE(fields().enabled);
  state().status.phase.kind = Phase::live;
  changed(AppModel::Aspect::status);
  EXPECT_TRUE(fields().primary);
  EXPECT_TRUE(fields().enabled);
  state().verifyBusy = true;
  changed(AppModel::Aspect::verify);
  EXPECT_EQ(fields().caption, QStringLiteral("CHECKING…"));
  EXPECT_FALSE(fields().enabled);
  EXPECT_FALSE(diag.verifyTable().isVisibleTo(&diag));
}

TEST_F(DiagVerifyTest, EachRowShowsBothReadingsTheirDifferenceAndItsOutcome) {
  DiagView& diag = shown();
  show({{"Engine speed", "rpm", 2000.0, 1850.0, 150.0, 0x0C},
        {"Coolant", "C", 90.0, 95.5, 2.0, 0x05},
        {"Intake air", "C", std::nullopt, 31.0, 3.0, 0x0C},
        {"Barometric", "kPa", 101.0, std::nan(""), 2.0, 0x33}});
  settle();
  EXPECT_EQ(cells(diag, 0), (QStringList{"", "OBD2", "SSM2", "diff", ""}));
  EXPECT_EQ(cellColor(diag, 0, 1), QColor(Shade::dim));
  EXPECT_EQ(cells(diag, 1), (QStringList{"Engine speed (rpm)", "2000.00", "1850.00", "150.00", "ok"}));
  EXPECT_EQ(cellColor(diag, 1, 4), QColor(Shade::green));
  EXPECT_EQ(cells(diag, 2), (QStringList{"Coolant (C)", "90.00", "95.50", "5.50", "DISAGREE"}));
  EXPECT_EQ(cellColor(diag, 2, 4), QColor(Shade::bad));
  EXPECT_EQ(cells(diag, 3), (QStringList{"Intake air (C)", "-", "31.00", "-", "SKIP  PID 0C"}));
  EXPECT_EQ(cellColor(diag, 3, 4), QColor(Shade::dim));
  // A difference that is no number cannot be agreement.
  EXPECT_EQ(cells(diag, 4)[4], QStringLiteral("DISAGREE"));
  EXPECT_EQ(diag.verdict().text(),
            QStringLiteral("2 DISAGREE WHILE 1 MATCH: ALIGNMENT IS FINE; CHECK HOW THE TWO DEFINE THAT QUANTITY."));
  EXPECT_EQ(textColor(diag.verdict()), QColor(Shade::bad));
  saveScreenshot(diag.grab().toImage());
}

// One row is enough to turn the verdict: the changed reading gives |10.0 - 12.0| = 2.0 against a
// tolerance of 1.0, and the text goes from 7 agreeing to 1 against 6.
TEST_F(DiagVerifyTest, SevenAgreeingRowsAreGreenAndOneDisagreeingRowTurnsTheVerdictRed) {
  DiagView& diag = shown();
  std::vector<Row> rows;
  for (int i = 0; i < 7; ++i) rows.push_back(agreeing("Value " + std::to_string(i)));
  show(rows);
  EXPECT_EQ(diag.verdict().text(), QStringLiteral("7 AGREE — SSM2 ADDRESSING CONFIRMED. THE LOG IS TRUSTWORTHY."));
  EXPECT_EQ(textColor(diag.verdict()), QColor(Shade::green));
  rows[3].ssm2 = 12.0;
  show(rows);
  EXPECT_EQ(textColor(diag.verdict()), QColor(Shade::bad));
  EXPECT_EQ(diag.verdict().text(),
            QStringLiteral("1 DISAGREE WHILE 6 MATCH: ALIGNMENT IS FINE; CHECK HOW THE TWO DEFINE THAT QUANTITY."));
}

// An error does not clear the rows of the run before. Both are shown, and the error must stand
// higher so that the old table is not taken for the new result.
TEST_F(DiagVerifyTest, AFailedRunShowsTheErrorOverTheEarlierTable) {
  DiagView& diag = shown();
  EXPECT_FALSE(diag.verifyError().isVisibleTo(&diag));
  state().verifyRows = {agreeing("Engine speed")};
  state().verifyError = "VERIFY failed: no reply from the ECU";
  changed(AppModel::Aspect::verify);
  EXPECT_TRUE(diag.verifyError().isVisibleTo(&diag));
  EXPECT_EQ(diag.verifyError().text(), QStringLiteral("VERIFY failed: no reply from the ECU"));
  EXPECT_EQ(textColor(diag.verifyError()), QColor(Shade::bad));
  EXPECT_TRUE(diag.verifyTable().isVisibleTo(&diag));
  EXPECT_LT(diag.verifyError().y(), diag.verifyTable().y());
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

// Adds nothing to its base; it gives the tests of the FILES section a name of their own.
class DiagFilesTest : public DiagViewTest {};

// With the dashboard off there is one line of text and no link. The build line is checked by its
// beginning and its platform, as the rest changes with each build.
TEST_F(DiagFilesTest, DashboardOffSaysWhereToSwitchItOn) {
  DiagView& diag = view();
  EXPECT_EQ(diag.dashboardText().text(), QStringLiteral("Phone dashboard off (Logger ▸ Phone Dashboard)."));
  EXPECT_TRUE(diag.dashboardLinks().empty());
  EXPECT_TRUE(diag.configNotes().empty());
  const QString build = diag.buildLine().text();
  EXPECT_TRUE(build.startsWith(QStringLiteral("This build: "))) << build.toStdString();
  EXPECT_TRUE(build.contains(QStringLiteral(" on Linux "))) << build.toStdString();
}

// The token given has 15 characters. It is replaced by one of 32, and the new one must be both in
// the file and in the link: a link with a token that was never stored would stop working after the
// next start.
TEST_F(DiagFilesTest, AShortTokenIsReplacedAndStoredAndTheLinksCarryIt) {
  writeData("settings.txt", "web_token=0123456789abcde\n");
  start();
  state().dashboardOn = true;
  DiagView& diag = view();
  const std::string settings = readData("settings.txt");
  const std::size_t at = settings.find("web_token=");
  ASSERT_NE(at, std::string::npos);
  // "web_token=" is 10 characters long, so the token starts 10 after `at` and runs to the end of
  // its line.
  const std::string token = settings.substr(at + 10, settings.find('\n', at) - at - 10);
  EXPECT_EQ(token.size(), 32u);
  ASSERT_EQ(diag.dashboardLinks().size(), 1u);
  EXPECT_EQ(diag.dashboardLinks()[0]->text().toStdString(), "http://192.0.2.1:8733/?token=" + token);
  EXPECT_EQ(textColor(*diag.dashboardLinks()[0]), QColor(Shade::cyan));
  EXPECT_TRUE(diag.dashboardText().text().startsWith(QStringLiteral("Phone or iPad, on the same network")));
}

// The dashboard is on but the machine has no address to offer. The explaining text stays, and no
// link is made up.
TEST_F(DiagFilesTest, WithoutAnAddressThereAreNoLinkLines) {
  fakes_.dashboard->hasAddress = false;
  start();
  state().dashboardOn = true;
  DiagView& diag = view();
  EXPECT_TRUE(diag.dashboardText().text().startsWith(QStringLiteral("Phone or iPad, on the same network")));
  EXPECT_TRUE(diag.dashboardLinks().empty());
}

TEST_F(DiagFilesTest, OpenTheDataFolderOpensItWithTheDesktop) {
  DiagView& diag = view();
  BigButton* open = nullptr;
  // Found by its caption among all the panel's buttons. The assertion after the loop catches a
  // caption that has changed.
  for (BigButton* button : diag.findChildren<BigButton*>()) {
    if (button->fields().caption == QStringLiteral("OPEN THE DATA FOLDER")) open = button;
  }
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->size(), QSize(260, 40));
  open->click();
  // Exactly one call with the data folder, and no prompt: success is silent.
  EXPECT_EQ(fakes_.desktop.opened, std::vector<std::filesystem::path>{home_.path() / "Documents/Vantrel Log"});
  EXPECT_TRUE(fakes_.prompter.asked.empty());

  // The same button once more with the desktop refusing. This time the person is told, with the
  // path and the reason.
  fakes_.desktop.openSucceeds = false;
  open->click();
  EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{"alert: Could not open " +
                                                            (home_.path() / "Documents/Vantrel Log").string() +
                                                            ": no application is set to open it"});
}

TEST_F(DiagFilesTest, ConfigurationNotesShowInRed) {
  start();
  // Set before the panel is made, so the notes are there as it is first built.
  state().configNotes = {"gears.txt: line 3 ignored", "danger.txt: built-in rules used"};
  DiagView& diag = view();
  ASSERT_EQ(diag.configNotes().size(), 2u);
  EXPECT_EQ(diag.configNotes()[1]->text(), QStringLiteral("danger.txt: built-in rules used"));
  EXPECT_EQ(textColor(*diag.configNotes()[0]), QColor(Shade::bad));
}

TEST_F(DiagFilesTest, ALayoutFileKeptAsItIsSaysWhyWrappedToThePanel) {
  // The byte 0xFF cannot occur in UTF-8, so the file is unreadable as text. It must be in place
  // before the start, when the layout is read.
  writeData("layout.txt", "fbk\n\xff\n");
  start();
  // One model and three panels: the note stays the same while its wrapping changes with the width.
  for (const auto& [width, name] : {std::pair{1100, "1100"}, std::pair{1280, "1280"}, std::pair{1920, "1920"}}) {
    DiagView& diag = view(width, 900);
    ASSERT_EQ(diag.configNotes().size(), 1u);
    const QLabel& note = *diag.configNotes()[0];
    EXPECT_EQ(note.text(), QStringLiteral("layout.txt is not UTF-8, so it is kept as it is: the board shows its usual "
                                          "order, and a tile you drag is not saved until the file is mended or F7 "
                                          "deletes it"));
    // Whole within the section: wrapped, not cut.
    const QWidget& notes = *note.parentWidget();
    // Width and height are checked together: the label must not stick out to the right, and must
    // be tall enough for the lines it wraps into at its width.
    EXPECT_LE(note.geometry().right(), notes.rect().right()) << name;
    EXPECT_GE(note.height(), note.heightForWidth(note.width())) << name;
    saveScreenshot(notes.parentWidget()->grab().toImage(), QString::fromUtf8(name));
  }
}

}  // namespace
}  // namespace vantrel::test
