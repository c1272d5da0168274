/*
 * Builds the diagnostics panel, a scrolling column of section cards beside a wire trace, and keeps
 * it in step with the model. Controls write the person's choices into the model; the model's
 * `changed` signal names the aspects that moved, and the matching refresh functions redraw their
 * cards from its state. The widgets must exist before the first refresh, so the constructor builds
 * both columns, then connects the signal, then fills the cards once. The list of serial ports is
 * the panel's own: it is read at the first show and on RESCAN, and the pickers are refilled from
 * it.
 */
#include "views/diag/DiagView.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "engine/PullNote.h"
#include "engine/RamHunt.h"
#include "link/SerialPort.h"
#include "link/Verify.h"
#include "meters/CANFormat.h"
#include "meters/WidebandKind.h"
#include "meters/WidebandScan.h"
#include "model/AppModel.h"
#include "model/WebDashboard.h"
#include "views/diag/DiagParts.h"
#include "views/diag/TraceBox.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/Footer.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/ToggleSwitch.h"

namespace vantrel {

using namespace DiagParts;

namespace {

// Linux names USB modem devices ttyACM and USB-serial converters ttyUSB; `refreshPorts` sorts the
// ports into the two pickers by these prefixes.
constexpr std::string_view modemPrefix = "/dev/ttyACM";
constexpr std::string_view serialPrefix = "/dev/ttyUSB";
// The CAN adapter is added to the kind picker by hand, after the entries of `WidebandKind::all`.
// The same key goes to the model as the wideband kind and comes back to `widebandNote`, so the
// places that use it must agree.
const char* const canKey = "can";

const char* const devicesNote =
    "The Openport appears as /dev/ttyACM…, a USB-serial adapter as /dev/ttyUSB…. If the Openport shows up as a "
    "disk, take out its microSD card. Car-specific channels (DAM, knock, COBB's) come from the definitions in "
    "02 / CAR.";

// A section's card: the panel colour under a one-point border of the line colour.
class Card final : public QWidget {
 public:
  Card() { fillBackground(*this, Theme::panel); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(toQColor(Theme::line), 1));
    // A one-pixel pen is centred on its path, so the rectangle moves in by half a pixel: in a card
    // 100 wide the border runs from 0.5 to 99.5 and fills whole pixels inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

// Picks the entry whose data is `value` (none: the entry without data); none selected when no
// entry has it, as for a stored device that is not plugged in.
void select(QComboBox& picker, const std::optional<std::string>& value) {
  // An invalid QVariant equals the data of an entry that was added without any, which is how no
  // value finds "Find it" or "None".
  const QVariant wanted = value ? QVariant(QString::fromStdString(*value)) : QVariant();
  for (int i = 0; i < picker.count(); ++i) {
    if (picker.itemData(i) == wanted) {
      picker.setCurrentIndex(i);
      return;
    }
  }
  picker.setCurrentIndex(-1);
}

// The reverse of `select`: an entry without data gives none, and so does an index outside the
// list, for which `itemData` is invalid too.
std::optional<std::string> chosen(const QComboBox& picker, int index) {
  const QVariant data = picker.itemData(index);
  if (!data.isValid()) return std::nullopt;
  return data.toString().toStdString();
}

// Refills a device picker: the entry for no device, then each path.
void fill(QComboBox& picker, const char* noDevice, const std::vector<std::string>& paths) {
  // Clearing and adding move the current index, and the blocker keeps that from being announced.
  // Afterwards the first entry is current whatever the model holds, so a `refreshDevices` has to
  // follow to select the right one.
  const QSignalBlocker quiet(picker);
  picker.clear();
  picker.addItem(QString::fromUtf8(noDevice));
  for (const std::string& path : paths) picker.addItem(QString::fromStdString(path), QString::fromStdString(path));
}

}  // namespace

// The CAN key is handled first because its note is put together from the table of formats, so a
// format added there shows up here by itself. A key that is neither CAN nor a known kind gives an
// empty note, which `refreshDevices` hides.
std::string DiagView::widebandNote(std::string_view key) {
  if (key == canKey) {
    std::string note =
        "An slcan USB-CAN adapter (CANable, USBtin, Lawicel CANUSB) on the meter's CAN pair, appearing as "
        "/dev/ttyACM…. Formats: ";
    for (std::size_t i = 0; i < CANFormat::all.size(); ++i) {
      if (i > 0) note += ", ";
      note += CANFormat::all[i].name;
    }
    return note + "; the bit rate is found by listening read-only. Nothing is ever transmitted on the bus.";
  }
  const std::optional<WidebandKind> kind = WidebandKind::forKey(key);
  return kind ? kindNote(*kind) : std::string();
}

// For a polled kind at 9600 baud the note reads: the meters, then ". 9600 8N1; the app asks it for
// each reading.". The closing full stop is added last so that the optional part fits before it.
std::string DiagView::kindNote(const WidebandKind& kind) {
  std::string note = std::string(kind.meters) + ". " + std::to_string(kind.baud) + " 8N1";
  if (kind.polled) note += "; the app asks it for each reading";
  return note + ".";
}

DiagView::DiagView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  fillBackground(*this, Theme::bg);
  auto* columns = new QHBoxLayout(this);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  columns->addWidget(makeSectionColumn(), 1);
  auto* divider = new QWidget;
  fillBackground(*divider, Theme::line);
  divider->setFixedWidth(1);
  columns->addWidget(divider);
  columns->addWidget(makeTraceColumn(), 1);

  // One signal can carry several aspects, so the tests are independent of each other and more than
  // one card may be redrawn. Having `this` as context ends the connection when the panel is
  // destroyed.
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    using Aspect = AppModel::Aspect;
    if (aspects & Aspect::connection) refreshDevices();
    if (aspects & Aspect::trace) refreshTrace();
    if (aspects & Aspect::scan) refreshScan();
    // The HUNT button is enabled only in a live session, so a change of status has to reach this
    // card as well.
    if (aspects & (Aspect::hunt | Aspect::status)) refreshHunt();
    if (aspects & (Aspect::status | Aspect::definitions | Aspect::connection)) refreshCar();
    if (aspects & Aspect::definitions) {
      refreshRomFindings();
      readDefinitionsLine();
    }
    // Of the VERIFY card only the button depends on the status.
    if (aspects & Aspect::verify) {
      // `refreshVerify` updates the button itself, hence the `else` below: a signal with both
      // aspects does that work once.
      refreshVerify();
    } else if (aspects & Aspect::status) {
      refreshVerifyButton();
    }
    if (aspects & (Aspect::switches | Aspect::notes)) refreshFiles();
  });
  // The signal reports only later changes, so the state the model already has is drawn here by
  // hand. The trace is left out because its box was given the model's trace when it was made, and
  // reading the ports waits for the first show.
  refreshDevices();
  refreshScan();
  refreshHunt();
  refreshCar();
  refreshRomFindings();
  refreshVerify();
  refreshFiles();
}

QWidget* DiagView::makeSectionColumn() {
  sectionArea_ = new QScrollArea;
  sectionArea_->setMinimumWidth(px(narrowest));
  sectionArea_->setMaximumWidth(px(widest));
  sectionArea_->setFrameShape(QFrame::NoFrame);
  sectionArea_->setWidgetResizable(true);
  sectionArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sectionArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fillBackground(*sectionArea_->viewport(), Theme::bg);

  auto* content = new QWidget;
  fillBackground(*content, Theme::bg);
  auto* column = new QVBoxLayout(content);
  const int pad = px(columnPadding);
  column->setContentsMargins(pad, pad, pad, pad);
  column->setSpacing(px(sectionSpacing));
  makeDevices(*addSection(*column, "01   /   DEVICES", Theme::cyan));
  makeWidebandScan(*addSection(*column, "WIDEBAND SCAN", Theme::cyan));
  makeHuntSection(*addSection(*column, "HUNT A VALUE   /   THE ETHANOL ADDRESS", Theme::cyan));
  makeCar(*addSection(*column, "02   /   CAR", Theme::pink));
  makeVerify(*addSection(*column, "03   /   VERIFY  —  OBD2 AGAINST SSM2", Theme::dim));
  makeFiles(*addSection(*column, "04   /   FILES", Theme::cyan));
  column->addStretch(1);
  sectionArea_->setWidget(content);
  // As wide as the widest row needs, within the column's limits.
  const int needed = content->minimumSizeHint().width() + sectionArea_->verticalScrollBar()->sizeHint().width();
  // Horizontal scrolling is off, so the part of a row beyond the column's edge could not be
  // reached. The vertical bar is always shown and takes its width from the content, which is why
  // it is counted in the need. The need can be measured only now, with the cards filled.
  sectionArea_->setMinimumWidth(std::clamp(needed, px(narrowest), px(widest)));
  return sectionArea_;
}

// Adds a heading and an empty card to the column and returns the card's inner layout for the
// `make` functions to fill. The layout belongs to the card and the card goes to the column's
// widget, so the caller has nothing to delete.
QVBoxLayout* DiagView::addSection(QVBoxLayout& column, const char* heading, Color color) {
  auto* title = new SectionTitle(QString::fromUtf8(heading), color);
  headings_.push_back(title);
  column.addWidget(title);
  auto* card = new Card;
  auto* stack = new QVBoxLayout(card);
  const int pad = px(cardPadding);
  stack->setContentsMargins(pad, pad, pad, pad);
  stack->setSpacing(px(sectionSpacing));
  column.addWidget(card);
  return stack;
}

void DiagView::makeDevices(QVBoxLayout& card) {
  openportPicker_ = new QComboBox;
  // `activated` fires when the person picks an entry, not when code sets the index, so redrawing
  // the picker cannot write back to the model. The same holds for the two wideband pickers.
  connect(openportPicker_, &QComboBox::activated, this,
          [this](int index) { model_.setOpenportPath(chosen(*openportPicker_, index)); });
  QHBoxLayout* openport = row();
  openport->addWidget(rowLabel("Openport"));
  openport->addWidget(openportPicker_);
  openport->addStretch(1);
  card.addLayout(openport);

  kindPicker_ = new QComboBox;
  kindPicker_->setFixedWidth(px(rowLabelWidth));
  for (const WidebandKind& kind : WidebandKind::all) {
    kindPicker_->addItem(QString::fromUtf8(kind.name.data(), static_cast<int>(kind.name.size())),
                         QString::fromUtf8(kind.key.data(), static_cast<int>(kind.key.size())));
  }
  kindPicker_->addItem(QStringLiteral("CAN adapter (slcan)"), QString::fromUtf8(canKey));
  // The model takes the kind as a plain string, so an entry without data would be passed on as an
  // empty key.
  connect(kindPicker_, &QComboBox::activated, this,
          [this](int index) { model_.setWidebandKind(chosen(*kindPicker_, index).value_or(std::string())); });
  portPicker_ = new QComboBox;
  connect(portPicker_, &QComboBox::activated, this,
          [this](int index) { model_.setWidebandPort(chosen(*portPicker_, index)); });
  QHBoxLayout* wideband = row();
  wideband->addWidget(rowLabel("Wideband"));
  wideband->addWidget(kindPicker_);
  wideband->addWidget(portPicker_);
  wideband->addStretch(1);
  card.addLayout(wideband);

  widebandNote_ = explanation(QString());
  card.addWidget(widebandNote_);

  extendedSwitch_ = new ToggleSwitch;
  // A choice goes into the model at once, but is stored and put to use only by SAVE AND RECONNECT.
  connect(extendedSwitch_, &ToggleSwitch::toggled, this, [this](bool on) { model_.setExtended(on); });
  QHBoxLayout* extended = row();
  extended->addWidget(rowLabel("Car-specific channels"));
  extended->addWidget(extendedSwitch_);
  extended->addStretch(1);
  card.addLayout(extended);

  rescan_ = new BigButton(
      {.caption = QStringLiteral("RESCAN"), .width = 140, .height = 40, .size = 12, .action = [this] { refreshPorts(); }});
  save_ = new BigButton({.caption = QStringLiteral("SAVE AND RECONNECT"),
                         .primary = true,
                         .width = 240,
                         .height = 40,
                         .size = 12,
                         .action = [this] { saveAndReconnect(); }});
  QHBoxLayout* buttons = row();
  buttons->setSpacing(10);
  buttons->addStretch(1);
  buttons->addWidget(rescan_);
  buttons->addWidget(save_);
  buttons->addStretch(1);
  card.addLayout(buttons);

  card.addWidget(explanation(QString::fromUtf8(devicesNote)));
  // The ports are not read until the panel is first shown, so building it does not touch the
  // devices; up to then the pickers offer what these lists hold.
  fill(*openportPicker_, "Find it", modems_);
  fill(*portPicker_, "None", serials_);
}

std::function<void()> DiagView::runOnModel(void (AppModel::*method)()) {
  return runModelAction(model_, method);
}

void DiagView::makeWidebandScan(QVBoxLayout& card) {
  card.addWidget(explanation(QStringLiteral(
      "Listens on every USB serial port this app is not using - a second and a half at 19200, then at 9600 - and "
      "names what it hears. Passive: nothing is written to any port, so the meters that stay silent until asked "
      "(Ecotrons, 14Point7) and CAN adapters are picked by name above.")));
  // Caption and action are left out here: `refreshScan` supplies them, and the constructor calls
  // it before the panel can be seen. The HUNT and VERIFY buttons are made in the same way.
  scanButton_ = new BigButton({.width = 200, .height = 40, .size = 12});
  card.addWidget(scanButton_, 0, Qt::AlignLeading);
  scanLinesBox_ = box(3);
  card.addWidget(scanLinesBox_);
  findingsBox_ = box(sectionSpacing);
  card.addWidget(findingsBox_);
  scanNote_ = explanation(QStringLiteral(
      "USE AS WIDEBAND remembers the meter and its port (settings.txt: wideband, wideband_port) and, while a "
      "session is up, reads it at once."));
  card.addWidget(scanNote_);
}

void DiagView::refreshScan() {
  const AppModel::State& state = model_.state();
  // `refit` compares what the button shows but not its action. The action here takes effect with
  // the first caption, and since it is the same at every refresh, skipping later calls loses
  // nothing.
  refit(*scanButton_, {.caption = state.scanBusy ? QStringLiteral("SCANNING…") : QStringLiteral("WIDEBAND SCAN"),
                       .enabled = !state.scanBusy,
                       .width = 200,
                       .height = 40,
                       .size = 12,
                       .action = runOnModel(&AppModel::startWidebandScan)});

  // The lines are made anew at every scan refresh, so the old ones must go first or the list would
  // grow by a full copy each time.
  clearBox(*scanLinesBox_);
  for (const std::string& line : state.scanLines) {
    QLabel* text = selectable(label(QString::fromStdString(line), 38.0 / 3.0, false, Theme::text));
    text->setObjectName(QStringLiteral("scanLine"));
    text->setWordWrap(true);
    scanLinesBox_->layout()->addWidget(text);
  }
  scanLinesBox_->setVisible(!state.scanLines.empty());

  clearBox(*findingsBox_);
  bool anyRow = false;
  for (const WidebandScan::Finding& finding : state.scanFindings) {
    // A finding without a kind gets no row, as there would be no meter to save from it. `anyRow`
    // therefore decides about the box, because the list of findings may hold entries and still
    // give no row.
    if (!finding.kind) continue;
    auto* findingRow = new QWidget;
    QHBoxLayout* line = row();
    findingRow->setLayout(line);
    line->setSpacing(10);
    // The action keeps its own copy of the finding, so it does not depend on the model's list,
    // which a later scan may replace while the button stands.
    auto* use = new BigButton({.caption = QStringLiteral("USE AS WIDEBAND"),
                               .primary = true,
                               .width = 200,
                               .height = 34,
                               .size = 10,
                               .action = [this, finding] { useAsWideband(finding); }});
    use->setObjectName(QStringLiteral("useAsWideband"));
    line->addWidget(use);
    QLabel* text = label(QString::fromStdString(WidebandScan::findingText(finding)), 38.0 / 3.0, false, Theme::text);
    text->setObjectName(QStringLiteral("findingText"));
    line->addWidget(text, 1);
    findingsBox_->layout()->addWidget(findingRow);
    anyRow = true;
  }
  findingsBox_->setVisible(anyRow);
  scanNote_->setVisible(!state.scanFindings.empty());
}

// The widgets are looked up by object name instead of being kept in a list. `discard` takes a
// widget out of its parent at once, so those still waiting to be deleted are not found.
std::vector<QLabel*> DiagView::scanLines() const { return childrenOf<QLabel>(*scanLinesBox_, "scanLine"); }
std::vector<QLabel*> DiagView::findingTexts() const { return childrenOf<QLabel>(*findingsBox_, "findingText"); }
std::vector<BigButton*> DiagView::findingButtons() const {
  return childrenOf<BigButton>(*findingsBox_, "useAsWideband");
}

void DiagView::useAsWideband(const WidebandScan::Finding& finding) {
  // Kind and port are useful only as a pair; when either is missing, the stored settings stay as
  // they were.
  if (!finding.kind || !finding.port) return;
  model_.setWidebandKind(std::string(finding.kind->key));
  model_.setWidebandPort(finding.port);
  // Saved after both setters so that the new kind is stored with its own port. Without an engine
  // there is no session to restart, and the choice waits for the next connect.
  model_.saveConnectionSettings();
  if (model_.state().engine) model_.connect();
}

void DiagView::makeHuntSection(QVBoxLayout& card) {
  using Field = AppModel::HuntField;
  card.addWidget(explanation(QStringLiteral(
      "The Accessport shows a number this logger has no address for (Ethanol Content, 10.7 %). The ECU keeps it "
      "somewhere in its 48 KB of RAM, and SSM2 reads any address: two passes over the RAM on the live session, then "
      "every address whose bytes stayed put and read the number under a COBB-style scaling (float, a word in "
      "hundredths, a byte in /2.55…). Read-only — the same A8 read the logger polls with, a slice at a time "
      "between polls. Parked, key on, engine running or not; a minute.")));

  // Makes one input of the hunt and appends it to `huntFields_`. The position in that list is what
  // `refreshHunt` goes by, so the order of the calls below is part of the contract.
  const auto field = [this](Field which, const char* placeholder, int width, QHBoxLayout& line) {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QString::fromUtf8(placeholder));
    edit->setFixedWidth(width);
    // `textEdited` reports typing but not `setText`, so a refresh that fills the field does not
    // send the text back to the model.
    connect(edit, &QLineEdit::textEdited, this,
            [this, which](const QString& text) { model_.setHuntText(which, text.toStdString()); });
    huntFields_.push_back(edit);
    line.addWidget(edit);
  };
  const auto caption = [](const char* words, QHBoxLayout& line) {
    QLabel* made = new QLabel(QString::fromUtf8(words));
    setTextColor(*made, Theme::dim);
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line.addWidget(made);
  };

  auto* valueRow = new QWidget;
  // The font is set on the row's widget and passes down to the fields and captions in it, which
  // set none of their own.
  valueRow->setFont(monospacedFont(12, QFont::Bold));
  QHBoxLayout* values = row();
  valueRow->setLayout(values);
  values->setSpacing(10);
  caption("Value", *values);
  field(Field::value, "10.7", 70, *values);
  caption("±", *values);
  field(Field::tolerance, "0.15", 60, *values);
  caption("RAM", *values);
  field(Field::from, "FF0000", 90, *values);
  caption("–", *values);
  field(Field::to, "FFBFFF", 90, *values);
  huntButton_ = new BigButton({.width = 170, .height = 40, .size = 12});
  values->addWidget(huntButton_);
  values->addStretch(1);
  card.addWidget(valueRow);

  QHBoxLayout* names = row();
  names->setSpacing(10);
  caption("Name", *names);
  field(Field::name, "Ethanol Concentration", 220, *names);
  caption("Units", *names);
  field(Field::units, "%", 50, *names);
  names->addStretch(1);
  card.addLayout(names);

  huntStatus_ = explanation(QString());
  card.addWidget(huntStatus_);
  candidatesBox_ = box(4);
  card.addWidget(candidatesBox_);
  card.addWidget(explanation(QStringLiteral(
      "Likeliest first: a float that reads the number outright, then a word in hundredths, then a byte that needs "
      "a scale. Two addresses near each other reading the same number are COBB's Ethanol FINAL and RAW. Bytes that "
      "read the number by chance are the noise; a refill at a different blend sorts them out.")));
}

void DiagView::refreshHunt() {
  const AppModel::State& state = model_.state();
  // The order must be that of the `field` calls in `makeHuntSection`: value, tolerance, from, to,
  // name, units. A field added there without an entry here would make the loop read past the end
  // of this array.
  const std::string* texts[] = {&state.huntValue, &state.huntTolerance, &state.huntFrom,
                                &state.huntTo,    &state.huntName,      &state.huntUnits};
  for (std::size_t i = 0; i < huntFields_.size(); ++i) {
    const QString text = QString::fromStdString(*texts[i]);
    // Only a change from elsewhere moves the text: the cursor stays where the person types.
    if (huntFields_[i]->text() != text) huntFields_[i]->setText(text);
  }
  // The hunt reads the ECU over the running session, so without a live phase the button stays
  // disabled.
  const bool live = state.status.phase.kind == LoggerEngine::Phase::Kind::live;
  // The progress is a fraction: 0.256 becomes 25.6, is rounded to 26 and shows as "HUNTING 26%".
  refit(*huntButton_,
        {.caption = state.huntBusy ? QStringLiteral("HUNTING %1%").arg(std::lround(state.huntProgress * 100))
                                   : QStringLiteral("HUNT"),
         .primary = true,
         .enabled = !state.huntBusy && live,
         .width = 170,
         .height = 40,
         .size = 12,
         .action = runOnModel(&AppModel::startHunt)});
  huntStatus_->setText(QString::fromStdString(state.huntStatus));
  huntStatus_->setVisible(!state.huntStatus.empty());
  refreshCandidates();
}

void DiagView::refreshCandidates() {
  const AppModel::State& state = model_.state();
  // With the name "Ethanol Concentration" in the field, the buttons read "USE AS ETHANOL
  // CONCENTRATION".
  const QString useAs = QStringLiteral("USE AS ") + QString::fromStdString(state.huntName).toUpper();
  std::vector<std::string> ids;
  ids.reserve(state.huntCandidates.size());
  for (const RamHunt::Candidate& candidate : state.huntCandidates) ids.push_back(candidate.id());
  // Status changes lead here as well, and rebuilding the rows each time could take a button away
  // between press and release. They are rebuilt only when the ids or their order differ, so an id
  // has to tell apart whatever a row shows and its action uses.
  if (ids != shownCandidates_) {
    shownCandidates_ = std::move(ids);
    clearBox(*candidatesBox_);
    for (const RamHunt::Candidate& candidate : state.huntCandidates) {
      // Rank 0 is the best match; its row alone gets the cyan text and the primary button.
      const bool likeliest = candidate.rank == 0;
      auto* candidateRow = new QWidget;
      QHBoxLayout* line = row();
      candidateRow->setLayout(line);
      line->setSpacing(10);
      auto* text = selectable(new QLabel(QString::fromStdString(candidate.line())));
      text->setFont(monospacedFont(38.0 / 3.0));
      setTextColor(*text, likeliest ? Theme::cyan : Theme::text);
      text->setObjectName(QStringLiteral("candidateText"));
      line->addWidget(text);
      line->addStretch(1);
      // The caption is missing here because the loop after the rebuild sets it, for new and kept
      // rows alike. The action holds a copy of the candidate, independent of the model's list.
      auto* use = new BigButton({.primary = likeliest,
                                 .width = 230,
                                 .height = 30,
                                 .size = 9,
                                 .action = [this, candidate] { saveHuntCandidate(candidate); }});
      use->setObjectName(QStringLiteral("useAsHunted"));
      line->addWidget(use);
      candidatesBox_->layout()->addWidget(candidateRow);
    }
  }
  // The captions follow the name field as the person types.
  for (BigButton* button : candidateButtons()) recaption(*button, useAs);
  candidatesBox_->setVisible(!state.huntCandidates.empty());
}

std::vector<QLabel*> DiagView::candidateTexts() const { return childrenOf<QLabel>(*candidatesBox_, "candidateText"); }
std::vector<BigButton*> DiagView::candidateButtons() const {
  return childrenOf<BigButton>(*candidatesBox_, "useAsHunted");
}

void DiagView::saveHuntCandidate(const RamHunt::Candidate& candidate) { model_.saveHuntedValue(candidate); }

void DiagView::makeVerify(QVBoxLayout& card) {
  card.addWidget(explanation(QStringLiteral(
      "Reads seven values two independent ways. A reply one byte out of line gives plausible wrong numbers "
      "everywhere; it cannot agree with OBD2 on seven unrelated values at once. Run it before trusting a log.")));
  verifyButton_ = new BigButton({.width = 200, .height = 44, .size = 12});
  card.addWidget(verifyButton_, 0, Qt::AlignLeading);
  verifyError_ = label(QString(), 38.0 / 3.0, false, Theme::bad);
  verifyError_->setWordWrap(true);
  card.addWidget(verifyError_);

  // Grid and verdict share one widget, so hiding it removes both while there are no results.
  verifyTable_ = new QWidget;
  auto* block = new QVBoxLayout(verifyTable_);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(px(sectionSpacing));
  verifyGrid_ = new QGridLayout;
  verifyGrid_->setHorizontalSpacing(18);
  verifyGrid_->setVerticalSpacing(5);
  block->addLayout(verifyGrid_);
  // The table as narrow as its columns; the verdict under it as wide as the card.
  block->setAlignment(verifyGrid_, Qt::AlignLeading);
  verdict_ = label(QString(), 12, true, Theme::green);
  verdict_->setWordWrap(true);
  block->addWidget(verdict_);
  card.addWidget(verifyTable_);
}

// Turns one comparison into five cells: name with units, the OBD2 value, the SSM2 value, their
// difference and the outcome. Numbers get two decimals, so 89.456 shows as "89.46", and a missing
// one shows as "-". A cell without a colour is drawn in the normal text colour by `refreshVerify`.
std::array<DiagView::VerifyCell, 5> DiagView::verifyRow(const Verify::Row& row) {
  const auto number = [](const std::optional<double>& value) {
    return value ? QString::asprintf("%.2f", *value).toStdString() : std::string("-");
  };
  VerifyCell outcome;
  switch (row.outcome()) {
    case Verify::Row::Outcome::skip:
      // The PID is written as at least two hexadecimal digits: 12 gives "SKIP  PID 0C".
      outcome = {QString::asprintf("SKIP  PID %02X", static_cast<unsigned>(row.pid)).toStdString(), Theme::dim};
      break;
    case Verify::Row::Outcome::pass:
      outcome = {"ok", Theme::green};
      break;
    case Verify::Row::Outcome::fail:
      outcome = {"DISAGREE", Theme::bad};
      break;
  }
  return {{{row.name + " (" + row.units + ")", Theme::text},
           {number(row.obd2), std::nullopt},
           {number(row.ssm2), std::nullopt},
           {number(row.diff()), std::nullopt},
           outcome}};
}

void DiagView::refreshVerifyButton() {
  const AppModel::State& state = model_.state();
  const bool live = state.status.phase.kind == LoggerEngine::Phase::Kind::live;
  // While a check runs, the button keeps its primary look but is disabled, so a second check
  // cannot be started from it.
  refit(*verifyButton_, {.caption = state.verifyBusy ? QStringLiteral("CHECKING…") : QStringLiteral("RUN VERIFY"),
                         .primary = live,
                         .enabled = live && !state.verifyBusy,
                         .width = 200,
                         .height = 44,
                         .size = 12,
                         .action = runOnModel(&AppModel::startVerify)});
}

void DiagView::refreshVerify() {
  const AppModel::State& state = model_.state();
  refreshVerifyButton();
  verifyError_->setText(QString::fromStdString(state.verifyError.value_or(std::string())));
  verifyError_->setVisible(state.verifyError.has_value());

  // The old cells must leave the grid before new ones are placed, or two labels would lie on top
  // of each other in one position. The header cells carry the same object name and are made anew
  // with the rest.
  for (QLabel* cell : verifyCells()) discard(cell);
  const auto place = [this](QLabel* cell, int line, int column) {
    cell->setObjectName(QStringLiteral("verifyCell"));
    // Names start at the left edge; the other columns end at the right, so numbers with two
    // decimals have their points in line.
    verifyGrid_->addWidget(cell, line, column, column == 0 ? Qt::AlignLeading : Qt::AlignTrailing);
  };
  const char* const header[] = {"", "OBD2", "SSM2", "diff", ""};
  for (int column = 0; column < 5; ++column) {
    place(label(QString::fromUtf8(header[column]), 32.0 / 3.0, true, Theme::dim), 0, column);
  }
  int line = 1;
  for (const Verify::Row& row : state.verifyRows) {
    const std::array<VerifyCell, 5> cells = verifyRow(row);
    for (int column = 0; column < 5; ++column) {
      const VerifyCell& cell = cells[static_cast<std::size_t>(column)];
      place(label(QString::fromStdString(cell.text), 38.0 / 3.0, false, cell.color.value_or(Theme::text)), line,
            column);
    }
    ++line;
  }
  verdict_->setText(QString::fromStdString(Verify::verdict(state.verifyRows)).toUpper());
  // One label serves both verdicts, so its colour is set again with every result.
  setTextColor(*verdict_, Verify::allAgree(state.verifyRows) ? Theme::green : Theme::bad);
  verifyTable_->setVisible(!state.verifyRows.empty());
}

std::vector<QLabel*> DiagView::verifyCells() const { return childrenOf<QLabel>(*verifyTable_, "verifyCell"); }

void DiagView::makeFiles(QVBoxLayout& card) {
  card.addWidget(new BigButton({.caption = QStringLiteral("OPEN THE DATA FOLDER"),
                                .width = 260,
                                .height = 40,
                                .size = 12,
                                .action = runOnModel(&AppModel::openDataFolder)}),
                 0, Qt::AlignLeading);
  card.addWidget(explanation(QStringLiteral(
      "pulls/, pages.txt, layout.txt, danger.txt, gears.txt, settings.txt — the PC build's files, hand-editable.")));
  buildLine_ = explanation(QStringLiteral("This build: ") + QString::fromStdString(PullNote::programLine()));
  card.addWidget(buildLine_);
  dashboardText_ = explanation(QString());
  card.addWidget(dashboardText_);
  // Links and notes have boxes of their own, so `refreshFiles` can empty and hide either without
  // touching the other.
  linksBox_ = box(sectionSpacing);
  card.addWidget(linksBox_);
  notesBox_ = box(sectionSpacing);
  card.addWidget(notesBox_);
}

// Runs when the dashboard switch or the notes change, never while painting: a missing or short
// pairing token is replaced and stored here.
void DiagView::refreshFiles() {
  const AppModel::State& state = model_.state();
  // Emptied before the switch is looked at, so that turning the dashboard off also removes the
  // links shown until then.
  clearBox(*linksBox_);
  if (state.dashboardOn) {
    dashboardText_->setText(QStringLiteral(
        "Phone or iPad, on the same network: open this link once and RECORD and RESET work there (Logger ▸ Copy "
        "Phone Dashboard Link). Without it the page shows the gauges only."));
    // Without a token there is nothing to build a link from; the explanation stays and the list
    // remains empty.
    if (const std::optional<std::string> token = model_.dashboardToken()) {
      for (const std::string& link : model_.dashboard().phoneLinks(*token)) {
        QLabel* line = selectable(new QLabel(QString::fromStdString(link)));
        line->setFont(monospacedFont(38.0 / 3.0));
        setTextColor(*line, Theme::cyan);
        line->setObjectName(QStringLiteral("dashboardLink"));
        linksBox_->layout()->addWidget(line);
      }
    }
  } else {
    dashboardText_->setText(QStringLiteral("Phone dashboard off (Logger ▸ Phone Dashboard)."));
  }
  // Goes by the links really made rather than by the switch, so the box is also hidden when the
  // dashboard is on but no link came of it.
  linksBox_->setVisible(!dashboardLinks().empty());

  clearBox(*notesBox_);
  for (const std::string& note : state.configNotes) {
    QLabel* line = label(QString::fromStdString(note), 38.0 / 3.0, false, Theme::bad);
    line->setWordWrap(true);
    line->setObjectName(QStringLiteral("configNote"));
    notesBox_->layout()->addWidget(line);
  }
  notesBox_->setVisible(!state.configNotes.empty());
}

std::vector<QLabel*> DiagView::dashboardLinks() const { return childrenOf<QLabel>(*linksBox_, "dashboardLink"); }
std::vector<QLabel*> DiagView::configNotes() const { return childrenOf<QLabel>(*notesBox_, "configNote"); }

QWidget* DiagView::makeTraceColumn() {
  auto* column = new QWidget;
  fillBackground(*column, Theme::bg);
  auto* stack = new QVBoxLayout(column);
  const int pad = px(columnPadding);
  stack->setContentsMargins(pad, pad, pad, pad);
  stack->setSpacing(px(traceSpacing));
  stack->addWidget(new SectionTitle(QStringLiteral("WIRE TRACE   /   HANDSHAKE AND VERIFY"), Theme::dim));

  // The box gets the model's trace once, here; `refreshTrace` passes it nothing and only tells it
  // to follow.
  traceBox_ = new TraceBox(model_.state().trace);
  stack->addWidget(traceBox_, 1);
  return column;
}

void DiagView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A show event comes each time the panel appears, but the ports and the definitions line are
  // read on the first only. After that the port lists change through RESCAN.
  if (portsRead_) return;
  portsRead_ = true;
  refreshPorts();
  readDefinitionsLine();
}

// Reads the USB ports and sorts them into the two pickers, which may share a device. With the
// Openport at /dev/ttyACM0, a meter at /dev/ttyACM1 and an adapter at /dev/ttyUSB0, the Openport
// picker lists both ttyACM ports, and the wideband picker lists /dev/ttyACM1 and /dev/ttyUSB0. A
// port with another prefix appears in neither.
void DiagView::refreshPorts() {
  std::vector<std::string> modems;
  std::vector<std::string> serials;
  for (const SerialPort::USBNode& node : SerialPort::usbNodes()) {
    if (node.path.starts_with(modemPrefix)) {
      modems.push_back(node.path);
      // A USB modem device that is not the cable may be a meter or a CAN adapter.
      if (!node.isOpenport()) serials.push_back(node.path);
    } else if (node.path.starts_with(serialPrefix)) {
      serials.push_back(node.path);
    }
  }
  // Sorted as text, which keeps the order steady between scans but puts ttyUSB10 before ttyUSB2.
  std::sort(modems.begin(), modems.end());
  std::sort(serials.begin(), serials.end());
  modems_ = std::move(modems);
  serials_ = std::move(serials);
  fill(*openportPicker_, "Find it", modems_);
  fill(*portPicker_, "None", serials_);
  // Puts the model's choice back after the refill. A stored device that is no longer plugged in
  // shows as no selection, yet stays in the model until the person picks another.
  refreshDevices();
}

void DiagView::saveAndReconnect() {
  // The pickers and the switch put their values into the model as they were changed, so nothing
  // needs collecting from the widgets first.
  model_.saveConnectionSettings();
  model_.connect();
}

void DiagView::refreshDevices() {
  const AppModel::State& state = model_.state();
  // Blocks the four controls until the function returns. It matters most for the switch, whose
  // `toggled` handler writes to the model: a redraw must only show the state, not set it again.
  const QSignalBlocker quietOpenport(*openportPicker_);
  const QSignalBlocker quietKind(*kindPicker_);
  const QSignalBlocker quietPort(*portPicker_);
  const QSignalBlocker quietSwitch(*extendedSwitch_);
  select(*openportPicker_, state.openportPath);
  select(*kindPicker_, state.widebandKind);
  select(*portPicker_, state.widebandPort);
  extendedSwitch_->setChecked(state.extended);
  widebandNote_->setText(QString::fromStdString(widebandNote(state.widebandKind)));
  widebandNote_->setVisible(!widebandNote_->text().isEmpty());
}

void DiagView::refreshTrace() { traceBox_->follow(); }

}  // namespace vantrel
