/*
 * Shows the device settings beside the wire trace and keeps both in step with the AppModel. A
 * choice in a control goes straight to a setter of the model, and the model's changed signal leads
 * to refreshDevices or refreshTrace, which read its state again. The port lists are read at the
 * first show and on RESCAN; the pickers must be filled before refreshDevices can select the stored
 * paths in them. The trace reads the model's own list by reference, so the AppModel has to outlive
 * the view.
 */
#include "views/DiagView.h"

#include <algorithm>
#include <cmath>

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "link/SerialPort.h"
#include "meters/CANFormat.h"
#include "meters/WidebandKind.h"
#include "model/AppModel.h"
#include "views/BigButton.h"
#include "views/QtTheme.h"
#include "views/SectionTitle.h"
#include "views/SystemFont.h"

namespace vantrel {

namespace {

// The path's prefix decides which picker offers a device; refreshPorts drops a node that has
// neither prefix.
constexpr std::string_view modemPrefix = "/dev/ttyACM";
constexpr std::string_view serialPrefix = "/dev/ttyUSB";
// The CAN adapter's key in the kind picker. It is added beside the entries of WidebandKind::all,
// and widebandNote handles it before asking WidebandKind::forKey.
const char* const canKey = "can";

const char* const devicesNote =
    "The Openport appears as /dev/ttyACM…, a USB-serial adapter as /dev/ttyUSB…. If the Openport shows up as a "
    "disk, take out its microSD card. Car-specific channels (DAM, knock, COBB's) come from the definitions in "
    "02 / CAR.";

// Rounds to the nearest whole pixel, halves away from zero: 12.5 gives 13.
int px(double points) { return static_cast<int>(std::lround(points)); }

QLabel* label(const QString& text, double pixels, bool bold, Color color) {
  auto* made = new QLabel(text);
  made->setFont(systemFont(pixels, bold));
  setTextColor(*made, color);
  return made;
}

// Dim regular text that wraps onto as many lines as the card's width needs, never cut short.
QLabel* explanation(const QString& text) {
  QLabel* made = label(text, 34.0 / 3.0, false, Theme::dim);
  made->setWordWrap(true);
  // Minimum makes the size hint the least height, so the layout cannot squeeze the wrapped lines.
  made->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  return made;
}

// The devices rows' label: upper case, bold, dim, in a fixed width so the controls line up.
QLabel* rowLabel(const char* words) {
  QLabel* made = label(QString::fromUtf8(words).toUpper(), 32.0 / 3.0, true, Theme::dim);
  made->setFixedWidth(px(DiagView::rowLabelWidth));
  return made;
}

QHBoxLayout* row() {
  auto* made = new QHBoxLayout;
  made->setContentsMargins(0, 0, 0, 0);
  return made;
}

// A section's card: the panel colour under a one-point border of the line colour.
class Card final : public QWidget {
 public:
  Card() { fillBackground(*this, Theme::panel); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(toQColor(Theme::line), 1));
    // A one-pixel line is centred on its path, so the rectangle moves in by half a pixel: a card
    // 100 wide is drawn from 0.5 to 99.5, and the line stays wholly inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

// Picks the entry whose data is `value` (none: the entry without data); none selected when no
// entry has it, as for a stored device that is not plugged in.
void select(QComboBox& picker, const std::optional<std::string>& value) {
  // An entry added without data holds an invalid QVariant, equal to the default one made here, so
  // an empty `value` finds the first entry of a device picker.
  const QVariant wanted = value ? QVariant(QString::fromStdString(*value)) : QVariant();
  for (int i = 0; i < picker.count(); ++i) {
    if (picker.itemData(i) == wanted) {
      picker.setCurrentIndex(i);
      return;
    }
  }
  picker.setCurrentIndex(-1);
}

// The reverse of select: the data of the entry at `index` as text, or none for the entry without
// data.
std::optional<std::string> chosen(const QComboBox& picker, int index) {
  const QVariant data = picker.itemData(index);
  if (!data.isValid()) return std::nullopt;
  return data.toString().toStdString();
}

// Refills a device picker: the entry for no device, then each path.
void fill(QComboBox& picker, const char* noDevice, const std::vector<std::string>& paths) {
  // Clearing and refilling moves the current index, and the blocker keeps that from being
  // reported. The picker is left on its first entry, so refreshDevices has to run afterwards to
  // show the stored device again.
  const QSignalBlocker quiet(picker);
  picker.clear();
  picker.addItem(QString::fromUtf8(noDevice));
  for (const std::string& path : paths) picker.addItem(QString::fromStdString(path), QString::fromStdString(path));
}

}  // namespace

// The trace lines as a list model over the model's own list, so nothing is copied per line.
class DiagView::TraceLines final : public QAbstractListModel {
 public:
  // `lines` is kept by reference and must outlive this object.
  explicit TraceLines(const std::vector<std::string>& lines, QObject* parent)
      : QAbstractListModel(parent), lines_(lines) {}

  // Gives the count taken at the last update, not the list's present size: the list grows outside
  // this class, and a view must not meet new rows before a reset has announced them.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(shown_);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const auto row = static_cast<std::size_t>(index.row());
    // An invalid index has row -1, which turns into a huge unsigned number and fails here too. The
    // second test covers a list that has become shorter since the last update.
    if (row >= shown_ || row >= lines_.size()) return {};
    const std::string& line = lines_[row];
    if (role == Qt::DisplayRole) return QString::fromStdString(line);
    if (role == Qt::ForegroundRole) return toQColor(line.starts_with('>') ? Theme::cyan : Theme::text);
    return {};
  }

  /// Follows the model's list; whether the number of lines changed.
  bool update() {
    if (lines_.size() != shown_) {
      // The list has already changed by now. That does no harm, since rowCount still answers with
      // the old `shown_` until the lines between begin and end have run.
      beginResetModel();
      shown_ = lines_.size();
      // A copy, because the comparison in the next update needs the old text after the list has
      // moved on.
      last_ = shown_ == 0 ? std::string() : lines_.back();
      endResetModel();
      return true;
    }
    if (shown_ != 0 && lines_.back() != last_) {
      // A full list dropped its oldest line: every row shows another line in the same place.
      last_ = lines_.back();
      // Only the contents changed, so no reset is needed: with 500 lines shown, rows 0 to 499 are
      // redrawn, while selection and scroll position stay.
      emit dataChanged(index(0), index(static_cast<int>(shown_) - 1));
    }
    return false;
  }

 private:
  const std::vector<std::string>& lines_;
  std::size_t shown_ = 0;
  std::string last_;
};

// Gives an empty text for a key that is neither the CAN adapter's nor a known kind's;
// refreshDevices then hides the note.
std::string DiagView::widebandNote(std::string_view key) {
  if (key == canKey) {
    std::string note =
        "An slcan USB-CAN adapter (CANable, USBtin, Lawicel CANUSB) on the meter's CAN pair, appearing as "
        "/dev/ttyACM…. Formats: ";
    for (std::size_t i = 0; i < CANFormat::all.size(); ++i) {
      // The comma goes before each name but the first, so none is left hanging at the end.
      if (i > 0) note += ", ";
      note += CANFormat::all[i].name;
    }
    return note + "; the bit rate is found by listening read-only. Nothing is ever transmitted on the bus.";
  }
  const std::optional<WidebandKind> kind = WidebandKind::forKey(key);
  return kind ? kindNote(*kind) : std::string();
}

// The full stop comes last so that the polling clause can join the sentence: a polled kind at 9600
// baud ends in "9600 8N1; the app asks it for each reading."
std::string DiagView::kindNote(const WidebandKind& kind) {
  std::string note = std::string(kind.meters) + ". " + std::to_string(kind.baud) + " 8N1";
  if (kind.polled) note += "; the app asks it for each reading";
  return note + ".";
}

DiagView::DiagView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), traceLines_(new TraceLines(model.state().trace, this)) {
  fillBackground(*this, Theme::bg);
  auto* columns = new QHBoxLayout(this);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  // Both columns have stretch 1 and share the width evenly until the section column reaches its
  // maximum; the trace takes the rest.
  columns->addWidget(makeSectionColumn(), 1);
  auto* divider = new QWidget;
  fillBackground(*divider, Theme::line);
  divider->setFixedWidth(1);
  columns->addWidget(divider);
  columns->addWidget(makeTraceColumn(), 1);

  // The aspects are flags, so one signal may refresh both halves. With `this` as context the
  // connection ends together with the view.
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    using Aspect = AppModel::Aspect;
    if (aspects & Aspect::connection) refreshDevices();
    if (aspects & Aspect::status) refreshTrace();
  });
  // The signal reports only later changes, so the state and trace lines the model already holds
  // are taken over here, once both columns have built their controls.
  refreshDevices();
  traceLines_->update();
}

QWidget* DiagView::makeSectionColumn() {
  sectionArea_ = new QScrollArea;
  sectionArea_->setMinimumWidth(px(narrowest));
  sectionArea_->setMaximumWidth(px(widest));
  sectionArea_->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, which makes the notes wrap; with the horizontal bar
  // off, anything wider could not be reached.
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
  column->addStretch(1);
  sectionArea_->setWidget(content);
  return sectionArea_;
}

// Adds a heading and an empty card to `column` and returns the card's layout for the caller to
// fill. The heading is also kept in `headings_`.
QVBoxLayout* DiagView::addSection(QVBoxLayout& column, const char* heading, Color color) {
  auto* title = new SectionTitle(QString::fromUtf8(heading), color);
  headings_.push_back(title);
  column.addWidget(title);
  auto* card = new Card;
  auto* stack = new QVBoxLayout(card);
  const int pad = px(cardPadding);
  stack->setContentsMargins(pad, pad, pad, pad);
  stack->setSpacing(px(sectionSpacing));
  stack->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  column.addWidget(card);
  return stack;
}

void DiagView::makeDevices(QVBoxLayout& card) {
  openportPicker_ = new QComboBox;
  // `activated` comes only from the person's own choice, not from setCurrentIndex, so showing the
  // stored device does not write it back.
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
    // The length is passed along, so the name and key need not end in a null byte.
    kindPicker_->addItem(QString::fromUtf8(kind.name.data(), static_cast<int>(kind.name.size())),
                         QString::fromUtf8(kind.key.data(), static_cast<int>(kind.key.size())));
  }
  kindPicker_->addItem(QStringLiteral("CAN adapter (slcan)"), QString::fromUtf8(canKey));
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

  extendedSwitch_ = new QCheckBox;
  // Unlike `activated`, `toggled` also comes from setChecked, so refreshDevices must block this
  // switch's signals or it would call the model's setter again.
  connect(extendedSwitch_, &QCheckBox::toggled, this, [this](bool on) { model_.setExtended(on); });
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
  // No ports have been read yet, so each picker starts with just its entry for no device.
  fill(*openportPicker_, "Find it", modems_);
  fill(*portPicker_, "None", serials_);
}

QWidget* DiagView::makeTraceColumn() {
  auto* column = new QWidget;
  fillBackground(*column, Theme::bg);
  auto* stack = new QVBoxLayout(column);
  const int pad = px(columnPadding);
  stack->setContentsMargins(pad, pad, pad, pad);
  stack->setSpacing(px(traceSpacing));
  stack->addWidget(new SectionTitle(QStringLiteral("WIRE TRACE   /   HANDSHAKE AND VERIFY"), Theme::dim));

  traceList_ = new QListView;
  traceList_->setModel(traceLines_);
  // The list then measures a single row and uses its size for all, which spares laying out each
  // line of a long trace.
  traceList_->setUniformItemSizes(true);
  traceList_->setSpacing(0);
  traceList_->setFont(monospacedFont(11));
  traceList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  traceList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  traceList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  traceList_->setFrameShape(QFrame::NoFrame);
  traceList_->setStyleSheet(QStringLiteral("QListView { background: %1; border: 1px solid %2; padding: 10px; }")
                                .arg(toQColor(Theme::panel).name(), toQColor(Theme::line).name()));
  stack->addWidget(traceList_, 1);
  return column;
}

void DiagView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come each time the view reappears, but the ports are read by themselves only once;
  // a device plugged in later needs RESCAN.
  if (portsRead_) return;
  portsRead_ = true;
  refreshPorts();
}

// An Openport at /dev/ttyACM0 goes to the first list only, another modem at /dev/ttyACM1 to both,
// and an adapter at /dev/ttyUSB0 to the second only.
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
  // The order is that of text, not of numbers: /dev/ttyUSB10 comes before /dev/ttyUSB2.
  std::sort(modems.begin(), modems.end());
  std::sort(serials.begin(), serials.end());
  modems_ = std::move(modems);
  serials_ = std::move(serials);
  fill(*openportPicker_, "Find it", modems_);
  fill(*portPicker_, "None", serials_);
  refreshDevices();
}

// Nothing is read from the controls here: each has passed its choice to the model when it was
// made.
void DiagView::saveAndReconnect() {
  model_.saveConnectionSettings();
  model_.connect();
}

void DiagView::refreshDevices() {
  const AppModel::State& state = model_.state();
  // The blockers last until the method returns, so none of the changes below is reported as a
  // choice.
  const QSignalBlocker quietOpenport(*openportPicker_);
  const QSignalBlocker quietKind(*kindPicker_);
  const QSignalBlocker quietPort(*portPicker_);
  const QSignalBlocker quietSwitch(*extendedSwitch_);
  select(*openportPicker_, state.openportPath);
  select(*kindPicker_, state.widebandKind);
  select(*portPicker_, state.widebandPort);
  extendedSwitch_->setChecked(state.extended);
  widebandNote_->setText(QString::fromStdString(widebandNote(state.widebandKind)));
  // A hidden label takes no room in the card, whereas an empty one would leave a gap.
  widebandNote_->setVisible(!widebandNote_->text().isEmpty());
}

void DiagView::refreshTrace() {
  // Scrolls only when the number of lines changed. Once a full list merely replaces its lines, the
  // scroll bar stays where the person left it.
  if (traceLines_->update()) traceList_->scrollToBottom();
}

}  // namespace vantrel
