/*
 * Builds the trouble-code page and keeps it in step with the model. The constructor makes the
 * button row once; after that, a change to the model's codes or status leads to `refresh`, which
 * updates the buttons and replaces the whole page below them with one built from the current
 * state. The buttons only start model actions, and their results come back through the same change
 * signal. The free functions build the page's parts as parentless widgets or labels, and the
 * layout or scroll area they are put in takes ownership.
 */
#include "views/codes/CodesView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "link/DTC.h"
#include "model/AppModel.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/Footer.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TextLabel.h"

namespace vantrel {

namespace {

constexpr int margin = 16;
constexpr int gap = 12;
constexpr int buttonGap = 10;
constexpr int statusHeight = 96;
constexpr int cellGap = 10;
// The spacing in pixels between a cell's caption and its value, not a number of lines.
constexpr int cellLines = 8;
constexpr int boxInset = 12;
constexpr int rowGap = 16;

// Passes the length along because a string_view need not end in a null.
QString text(std::string_view from) { return QString::fromUtf8(from.data(), static_cast<qsizetype>(from.size())); }

QString joined(const std::vector<std::string>& parts, std::string_view with) {
  std::string all;
  // The separator goes in only once there is text before it, so "a" and "b" with ", " give "a, b",
  // and an empty list gives an empty string.
  for (const std::string& part : parts) all += (all.empty() ? "" : std::string(with)) + part;
  return QString::fromStdString(all);
}

bool isLive(const AppModel& model) { return model.state().status.phase.kind == LoggerEngine::Phase::Kind::live; }

// A panel-coloured box with a one-point border: a status cell or a code's row.
class Box final : public QWidget {
 public:
  explicit Box(Color border) : border_(border) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(Theme::panel));
    painter.setPen(toQColor(border_));
    // With a pen 1 wide, drawRect on whole pixels paints one pixel past the rectangle's right and
    // bottom, so without the -1 those two edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  Color border_;
};

QLabel* wrapped(QLabel* label) {
  label->setWordWrap(true);
  return label;
}

QWidget* statusCell(const QString& caption, const QString& value, bool alert) {
  auto* cell = new Box(alert ? Theme::bad : Theme::line);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(boxInset, boxInset, boxInset, boxInset);
  column->setSpacing(cellLines);
  column->addWidget(textLabel(caption, 34.0 / 3.0, true, alert ? Theme::bad : Theme::dim));
  QLabel* shown = wrapped(textLabel(value, alert ? 80.0 / 3.0 : 56.0 / 3.0, true, alert ? Theme::bad : Theme::text));
  // Caps the value at two lines so that a long list of monitors cannot outgrow the row's fixed
  // height. The metrics are read from the label itself, as the font size depends on `alert`.
  shown->setMaximumHeight(2 * shown->fontMetrics().lineSpacing());
  column->addWidget(shown);
  column->addStretch(1);
  return cell;
}

QWidget* statusRow(const DTC::Status& status) {
  auto* row = new QWidget;
  row->setFixedHeight(statusHeight);
  auto* cells = new QHBoxLayout(row);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(cellGap);
  // `read` is tested first so that a status not yet read shows "-" and is not taken for a light
  // that is off; the count below does the same to keep "-" apart from 0.
  const QString light = !status.read ? "-" : status.milOn ? "ON" : "off";
  const QString count = status.read ? QString::number(status.count) : QStringLiteral("-");
  const QString monitors =
      status.monitorsIncomplete.empty() ? QStringLiteral("none") : joined(status.monitorsIncomplete, ", ");
  cells->addWidget(statusCell(QStringLiteral("CHECK ENGINE LIGHT"), light, status.milOn), 1);
  cells->addWidget(statusCell(QStringLiteral("STORED (ECU COUNT)"), count, status.count > 0), 1);
  cells->addWidget(statusCell(QStringLiteral("READINESS NOT COMPLETE"), monitors, false), 1);
  return row;
}

// The line on what the read may have missed; none when it missed nothing and has no notes.
QLabel* completenessLine(const DTC::Report& report) {
  // An incomplete read is reported in bold red even without notes. Notes "a" and "b" give "THE
  // LIST BELOW IS INCOMPLETE - a; b. Read again."
  if (!report.complete) {
    const QString line =
        report.notes.empty()
            ? QStringLiteral("THE ECU DID NOT ANSWER EVERY REQUEST - the list below is incomplete. Check the adapter "
                             "and the key, then read again.")
            : "THE LIST BELOW IS INCOMPLETE - " + joined(report.notes, "; ") + ". Read again.";
    return wrapped(textLabel(line, 40.0 / 3.0, true, Theme::bad));
  }
  // Null means there is nothing to say, so the caller must check before adding the line to a
  // layout.
  if (report.notes.empty()) return nullptr;
  return wrapped(textLabel(joined(report.notes, "; "), 40.0 / 3.0, false, Theme::dim));
}

Color kindColour(const std::string& kind) {
  if (kind == "stored") return Theme::bad;
  if (kind == "pending") return Theme::amber;
  // Any kind other than "stored" and "pending" lands here, "permanent" among them.
  return Theme::pink;
}

QWidget* codeRow(const DTC::Code& code) {
  auto* row = new Box(Theme::line);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(boxInset, boxInset, boxInset, boxInset);
  line->setSpacing(rowGap);
  QLabel* shownCode = textLabel(QString::fromStdString(code.code), 80.0 / 3.0, true, Theme::text);
  // Starts from the label's own font so that the size and weight set by `textLabel` stay and only
  // the family changes. The style hint asks Qt for another fixed-width font if the named family is
  // not found.
  QFont mono = shownCode->font();
  mono.setFamilies({QStringLiteral("monospace")});
  mono.setStyleHint(QFont::Monospace);
  shownCode->setFont(mono);
  // Each row has a layout of its own, so fixed widths for the code and the kind are what line the
  // columns up from row to row.
  shownCode->setFixedWidth(110);
  line->addWidget(shownCode);
  QLabel* kind = textLabel(QString::fromStdString(code.kind).toUpper(), 12, true, kindColour(code.kind));
  kind->setFixedWidth(90);
  line->addWidget(kind);
  // An unlisted code gets the dim unknown note in place of a title and no page label.
  const std::optional<DTC::Name> name = DTC::name(code.code);
  QLabel* title = wrapped(name ? textLabel(text(name->name), 16, true, Theme::text)
                               : textLabel(text(DTC::unknownNote), 40.0 / 3.0, false, Theme::dim));
  title->setMaximumHeight(2 * title->fontMetrics().lineSpacing());
  line->addWidget(title, 1);
  if (name) {
    QLabel* page = textLabel("manual " + text(name->page), 12, false, Theme::dim);
    page->setToolTip(QStringLiteral("The manual page of this code's diagnostic procedure"));
    line->addWidget(page);
  }
  return row;
}

QWidget* codeList(const DTC::Report& report) {
  auto* list = new QWidget;
  fillBackground(*list, Theme::bg);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(gap);
  bool permanent = false;
  for (const DTC::Code& code : report.codes) {
    column->addWidget(codeRow(code));
    // Remembers whether a permanent code occurred, so the explanation appears once below the rows
    // however many there are.
    permanent = permanent || code.kind == "permanent";
  }
  if (permanent) {
    column->addWidget(wrapped(textLabel(QStringLiteral("Permanent codes cannot be cleared by any tool. The ECU erases "
                                                       "them itself once the fault has stayed away over a full drive "
                                                       "cycle."),
                                        12, false, Theme::dim)));
  }
  column->addWidget(wrapped(textLabel("Names and pages from the " + text(DTC::manualSource) +
                                          ". A code it does not list says so - never a guessed name.",
                                      12, false, Theme::dim)));
  // The list is stretched to the viewport's height, so without this a short list would have its
  // rows spread out or enlarged.
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Makes the list follow the viewport's width, which lets the wrapped labels break to fit; with
  // the horizontal scroll bar off, there would be no bar to reach text running past the edge.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list);
  // The viewport is a widget of its own behind the list and needs its background set separately.
  fillBackground(*scroll->viewport(), Theme::bg);
  return scroll;
}

}  // namespace

// The buttons must exist before `refresh` runs, since it reads and sets their fields. The last
// call fills the page for the first time, without waiting for a change in the model.
CodesView::CodesView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model), stack_(new QVBoxLayout(this)) {
  fillBackground(*this, Theme::bg);
  stack_->setContentsMargins(margin, margin, margin, margin);
  stack_->setSpacing(gap);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(buttonGap);
  // Made without a caption, because `refresh` sets it according to whether a read is under way.
  read_ = new BigButton({.primary = true, .width = 220, .height = 48, .size = 12,
                         .action = runModelAction(model_, &AppModel::readCodes)});
  clear_ = new BigButton({.caption = QStringLiteral("CLEAR CODES"), .width = 220, .height = 48, .size = 12,
                          .action = runModelAction(model_, &AppModel::clearCodes)});
  close_ = new BigButton({.caption = QStringLiteral("CLOSE"), .width = 140, .height = 48, .size = 12,
                          .action = [this] { close(); }});
  buttons->addWidget(read_);
  buttons->addWidget(clear_);
  buttons->addStretch(1);
  buttons->addWidget(close_);
  stack_->addLayout(buttons);
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    // Status counts as well as codes, because whether the link is live decides which buttons are
    // enabled and whether the connect line shows.
    if (aspects & (AppModel::Aspect::codes | AppModel::Aspect::status)) refresh();
  });
  refresh();
}

void CodesView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimised window is
  // restored; only a show made by the program starts a read.
  if (!event->spontaneous()) readOnAppear();
}

void CodesView::readOnAppear() {
  const AppModel::State& state = model_.state();
  // All three conditions matter: a read needs a live link, must not start on top of one in
  // progress, and is not repeated while a report of this car is held.
  if (isLive(model_) && !state.codesBusy && !model_.codesOfThisCar()) model_.readCodes();
}

void CodesView::close() { model_.setPanel({}); }

// Brings the buttons and page in line with the model's current state. It can be called at any time
// after the buttons are made, as everything is worked out afresh.
void CodesView::refresh() {
  const AppModel::State& state = model_.state();
  const bool live = isLive(model_);
  const auto setButton = [](BigButton& button, const QString& caption, bool enabled) {
    // Starts from a copy of the button's current fields so that its size, style and action are
    // kept while the caption and enabled flag change.
    BigButton::Fields fields = button.fields();
    fields.caption = caption;
    fields.enabled = enabled;
    button.setFields(std::move(fields));
  };
  setButton(*read_, state.codesBusy ? QStringLiteral("READING…") : QStringLiteral("READ CODES"),
            live && !state.codesBusy);
  // Clearing needs a report of this very car as well as a live, idle link, so codes cannot be
  // cleared from here before they have been read.
  setButton(*clear_, QStringLiteral("CLEAR CODES"), live && !state.codesBusy && model_.codesOfThisCar());

  // Null on the first call from the constructor, when there is no old page to take out.
  if (content_) {
    stack_->removeWidget(content_);
    // The old page leaves the layout at once but is destroyed later from the event loop, so an
    // event it is still handling does not lose its widget.
    content_->deleteLater();
  }
  content_ = makeContent();
  stack_->addWidget(content_, 1);
}

// Builds the page from top to bottom and returns it without a parent; `refresh` puts it into the
// layout.
QWidget* CodesView::makeContent() {
  const AppModel::State& state = model_.state();
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(gap);
  // Does not return here, so a report already held stays readable below this line after the link
  // is lost.
  if (!isLive(model_)) {
    column->addWidget(textLabel(QStringLiteral("Connect to the car to read codes."), 44.0 / 3.0, false, Theme::bad));
  }
  if (state.codesNote) {
    column->addWidget(wrapped(textLabel(QString::fromStdString(*state.codesNote), 40.0 / 3.0, false, Theme::cyan)));
  }
  if (!state.codes) {
    // Without a report the stretch takes up the spare height and keeps the lines above at the top.
    column->addStretch(1);
    return page;
  }
  const DTC::Report& report = *state.codes;
  column->addWidget(statusRow(report.status));
  if (QLabel* line = completenessLine(report)) column->addWidget(line);
  column->addWidget(new SectionTitle(QStringLiteral("TROUBLE CODES   /   %1").arg(report.codes.size()),
                                     report.codes.empty() ? Theme::cyan : Theme::pink));
  // An empty list counts as "no codes" only after a complete read; otherwise the completeness line
  // above has already said that some may be missing.
  if (report.codes.empty() && report.complete) {
    column->addWidget(textLabel(QStringLiteral("No trouble codes."), 56.0 / 3.0, true, Theme::text));
  }
  // Added even when the list is empty, so the note on where names and pages come from still shows;
  // the stretch factor gives the list the remaining height.
  column->addWidget(codeList(report), 1);
  return page;
}

}  // namespace vantrel
