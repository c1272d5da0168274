/*
 * Shows the performance timer's state as a status panel over a grid of cards, with a note when the
 * last run was not counted. The model's change signal leads to refresh, which turns the model's
 * state into plain Status and Card values, hands them to the widgets, and lays the page out again
 * only if the note or the number of cards changed. The widgets compare what they get with what
 * they hold, so frequent signals with the same texts cost no repaint. A resize of the viewport
 * also leads to layOut, which places every child by hand. The buttons act on the timer through the
 * model.
 */
#include "views/perf/PerfPage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include "gps/GpsKeys.h"
#include "gps/PerfMetric.h"
#include "model/AppModel.h"
#include "model/Prompter.h"
#include "platform/NumberText.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/PanelFrame.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TextLabel.h"
#include "views/widgets/TextPainting.h"

namespace vantrel {

namespace {

constexpr double captionPixels = 34.0 / 3.0;
constexpr double bodyPixels = 16;
constexpr int titleAbove = 14;
constexpr int titleBelow = 6;
constexpr int titleInset = 2;
constexpr int noteAbove = 10;
// Half a unit of the third decimal: a last value of 4.1234 against a best of 4.1236 counts as the
// best, 4.123 against 4.124 does not.
constexpr double bestTolerance = 0.0005;

// Where the road speed comes from, in words.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> sourceCaptions{{
    {"GPS", "GPS, the receiver's own speed"},
    {"GPS from position", "GPS, worked out from position"},
    {"ECU", "ECU road speed, whole km/h"},
}};

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view from) { return QString::fromUtf8(from.data(), static_cast<qsizetype>(from.size())); }

QString feet(double value) { return text(NumberText::fixed(value, 0)) + " ft"; }

QString speedSourceCaption(const std::optional<Sample>& sample) {
  // No sample and a sample without a speed source end alike, as a dash.
  const std::optional<GpsKeys::Speed> speed = sample ? GpsKeys::speedSource(sample->values) : std::nullopt;
  if (!speed) return QStringLiteral("-");
  // The whole label is compared, so "GPS" does not match "GPS from position"; a label outside the
  // table shows a dash.
  const auto found = std::ranges::find(sourceCaptions, std::string_view(speed->label), [](const auto& caption) {
    return caption.first;
  });
  return found == sourceCaptions.end() ? QStringLiteral("-") : text(found->second);
}

// The sample's own density altitude when it has one, else the weather service's.
QString densityAltitudeText(const std::optional<Sample>& sample, std::optional<double> standalone) {
  if (sample) {
    const ChannelValues& values = sample->values;
    if (const auto da = values.find("da"); da != values.end()) {
      // The suffix needs da_est to be present and exactly 1: a da of 1520 then reads "1520 ft
      // (estimate)".
      const auto estimate = values.find("da_est");
      return feet(da->second) + (estimate != values.end() && estimate->second == 1 ? " (estimate)" : "");
    }
  }
  return standalone ? feet(*standalone) : QStringLiteral("-");
}

// A last value matching the best to within the displayed precision set that best.
bool setsBest(double last, double best) {
  // NaN stands for no value, so a figure lacking either number is never marked as a best.
  return !std::isnan(last) && !std::isnan(best) && std::abs(last - best) < bestTolerance;
}

PerfPage::Card makeCard(std::string_view key, std::string_view caption, std::string_view units, double last,
                        double best) {
  return {.key = text(key),
          .caption = text(caption),
          .last = text(PerfMeter::formatValue(units, last)),
          .best = text(PerfMeter::formatValue(units, best)),
          .units = text(units),
          .isBest = setsBest(last, best)};
}

// Two widths out of `room` for texts wanting `first` and `second`: each as much as it wants when
// both fit, else the narrower keeps its own up to half and the other takes what is left.
std::pair<double, double> share(double room, double first, double second) {
  // A narrow window can make the room negative; it is held at 0 so that no width comes out below
  // zero. With a room of 300 and texts wanting 100 and 250, half is 150, the first keeps 100 and
  // the second gets 200.
  room = std::max(room, 0.0);
  if (first + second <= room) return {first, second};
  const double half = room / 2;
  if (first <= half) return {first, room - first};
  if (second <= half) return {room - second, second};
  return {half, half};
}

}  // namespace

// The panel over the cards: road speed, its source and the timer's state, the density altitudes,
// and the two buttons at its right end. Outlined in the accent colour while a run is timed.
class PerfPage::StatusPanel final : public QWidget {
 public:
  static constexpr double rowInset = 14;
  static constexpr double rowTop = 12;
  static constexpr double speedWidth = 200;
  static constexpr double columnGap = 24;
  static constexpr double lineGap = 6;
  static constexpr double pairGap = 8;  // between the two caption-and-value pairs of a column
  static constexpr int buttonWidth = 190;
  static constexpr int buttonGap = 10;
  static constexpr int buttonDrop = 4;

  // Both buttons arrive without a parent and become children of this panel, which places them and,
  // as their Qt parent, deletes them. The page keeps its own pointers to them, which last no
  // longer than the panel.
  StatusPanel(BigButton* discard, BigButton* reset, QWidget* parent)
      : QWidget(parent), discard_(discard), reset_(reset) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    discard_->setParent(this);
    reset_->setParent(this);
  }

  void setStatus(Status status) {
    // Without this check every refresh would repaint the panel, even with the same texts.
    if (status == status_) return;
    status_ = std::move(status);
    update();
  }
  const Status& status() const { return status_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int top = static_cast<int>(rowTop) + buttonDrop;
    // Worked out from the right edge: in a panel 1000 wide, RESET BESTS starts at 1000 - 14 - 190
    // = 796 and DISCARD RUN at 796 - 10 - 190 = 596.
    const int resetLeft = width() - static_cast<int>(rowInset) - buttonWidth;
    reset_->setGeometry(resetLeft, top, buttonWidth, reset_->fields().height);
    discard_->setGeometry(resetLeft - buttonGap - buttonWidth, top, buttonWidth, discard_->fields().height);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const bool running = status_.running;
    PanelFrame{.fill = Theme::panel,
               .border = running ? Theme::cyan : Theme::line,
               .borderWidth = running ? 2.0 : 1.0,
               .accent = running ? Theme::cyan : Theme::dim,
               .accentWidth = 46}
        .paint(painter, rect());
    paintSpeed(painter);

    // The two columns of captioned texts share the room the speed and the buttons leave.
    const QString lastRun = status_.lastRunAltitude.value_or(QStringLiteral("-"));
    // The order caption, text, caption, text matters: widest picks the font by odd or even index,
    // and paintColumn the font and colour by position.
    const QString firstColumn[] = {QStringLiteral("SOURCE"), status_.source, QStringLiteral("STATE"), status_.state};
    const QString secondColumn[] = {QStringLiteral("DENSITY ALTITUDE"), status_.densityAltitude,
                                    QStringLiteral("LAST RUN AT"), lastRun};
    // In a panel 1000 wide this leaves 1000 - 28 - 200 - 24 - 380 - 10 = 358. The columns start at
    // 214, so with the gap of 24 they end at most at 596, where the first button begins. Changing
    // a width here means changing resizeEvent to match.
    const double room = width() - 2 * rowInset - speedWidth - columnGap - 2 * buttonWidth - buttonGap;
    const auto [firstWidth, secondWidth] = share(room, widest(firstColumn), widest(secondColumn));
    const double firstLeft = rowInset + speedWidth;
    // Both satellite captions in the table begin with "GPS" and are drawn bright; the ECU caption
    // and the dash are dimmed.
    paintColumn(painter, firstLeft, firstWidth, firstColumn,
                status_.source.startsWith(QStringLiteral("GPS")) ? Theme::text : Theme::dim,
                running ? Theme::cyan : Theme::dim);
    paintColumn(painter, firstLeft + firstWidth + columnGap, secondWidth, secondColumn,
                status_.densityAltitude == QStringLiteral("-") ? Theme::dim : Theme::text,
                status_.lastRunAltitude ? Theme::text : Theme::dim);
  }

 private:
  static QFont captionFont() { return systemFont(captionPixels, true); }
  static QFont bodyFont() { return systemFont(bodyPixels); }

  // "ROAD SPEED", and beneath it the speed in large figures with "mph" on its baseline.
  void paintSpeed(QPainter& painter) const {
    const QFont caption = captionFont();
    drawTextAt(painter, {rowInset, rowTop}, QStringLiteral("ROAD SPEED"), caption, Theme::cyan);
    const QFont figures = monospacedFont(72, QFont::Bold);
    const QFontMetricsF metrics(figures);
    const double baseline = rowTop + QFontMetricsF(caption).height() + metrics.ascent();
    painter.setFont(figures);
    painter.setPen(toQColor(Theme::text));
    painter.drawText(QPointF(rowInset, baseline), status_.mph);
    painter.setFont(systemFont(52.0 / 3.0));
    painter.setPen(toQColor(Theme::dim));
    painter.drawText(QPointF(rowInset + metrics.horizontalAdvance(status_.mph) + lineGap, baseline), "mph");
  }

  static double widest(const QString (&texts)[4]) {
    const QFontMetricsF caption(captionFont());
    const QFontMetricsF body(bodyFont());
    double widest = 0;
    for (int i = 0; i < 4; ++i) {
      widest = std::max(widest, (i % 2 == 0 ? caption : body).horizontalAdvance(texts[i]));
    }
    // Rounded up so that a fraction of a pixel does not cause a text to be cut when it has all the
    // room it wants.
    return std::ceil(widest);
  }

  // Caption, text, then 8 lower a second caption and text; texts cut with "…" to `width`.
  static void paintColumn(QPainter& painter, double left, double width, const QString (&texts)[4], Color firstText,
                          Color secondText) {
    const QFont caption = captionFont();
    const QFont body = bodyFont();
    const QFontMetricsF captionMetrics(caption);
    const QFontMetricsF bodyMetrics(body);
    double top = rowTop;
    // Draws one line at the current top and moves top below it, so the calls that follow must stay
    // in reading order.
    const auto line = [&](const QString& shown, const QFont& font, const QFontMetricsF& metrics, Color colour) {
      drawTextAt(painter, {left, top}, metrics.elidedText(shown, Qt::ElideRight, width), font, colour);
      top += metrics.height() + lineGap;
    };
    line(texts[0], caption, captionMetrics, Theme::cyan);
    line(texts[1], body, bodyMetrics, firstText);
    top += pairGap;
    line(texts[2], caption, captionMetrics, Theme::cyan);
    line(texts[3], body, bodyMetrics, secondText);
  }

  BigButton* discard_;
  BigButton* reset_;
  Status status_;
};

// Members are initialised in the order of their declaration, so content_ has to be declared ahead
// of title_ and note_, which take it as their parent. The buttons have no parent until the status
// panel adopts them in the body.
PerfPage::PerfPage(AppModel& model, QWidget* parent)
    : QScrollArea(parent), model_(model), content_(new QWidget),
      discard_(new BigButton({.caption = QStringLiteral("DISCARD RUN"),
                              .width = StatusPanel::buttonWidth,
                              .height = 48,
                              .size = 12,
                              .action = [this] { discardRun(); }})),
      reset_(new BigButton({.caption = QStringLiteral("RESET BESTS"),
                            .width = StatusPanel::buttonWidth,
                            .height = 48,
                            .size = 12,
                            .action = [this] { resetBests(); }})),
      title_(textLabel(QStringLiteral("STANDING START   /   ROLLING        LAST RUN, WITH THE BEST EVER BENEATH IT"),
                       captionPixels, true, Theme::dim, content_)),
      note_(textLabel(QString(), 12, false, Theme::dim, content_)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fillBackground(*this, Theme::bg);
  fillBackground(*viewport(), Theme::bg);
  fillBackground(*content_, Theme::bg);
  status_ = new StatusPanel(discard_, reset_, content_);
  note_->setWordWrap(true);
  // Hidden from the start because refresh and layOut read the note's hidden flag as its state.
  note_->hide();
  setWidget(content_);
  // Other aspects of the model are ignored, as they do not feed this page. Naming this page as the
  // context ends the connection when the page is destroyed.
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & (AppModel::Aspect::display | AppModel::Aspect::perf | AppModel::Aspect::switches)) refresh();
  });
  // Fills the page before the first signal. The number of cards goes up from zero here, which also
  // brings about the first layout.
  refresh();
}

// Reads the model's state and touches no widget. Without a snapshot the speed is a dash and the
// state asks for a connection, while source and density altitude can still be filled, since they
// come from the sample and the weather value.
PerfPage::Status PerfPage::statusFor(const AppModel& model) {
  const AppModel::State& state = model.state();
  const std::optional<PerfMeter::Snapshot>& snapshot = state.perfSnap;
  Status status{
      .running = snapshot && snapshot->running,
      .mph = snapshot && !std::isnan(snapshot->mph) ? text(NumberText::fixed(snapshot->mph, 0)) : QStringLiteral("-"),
      .source = speedSourceCaption(state.sample),
      .state = snapshot ? QString::fromStdString(snapshot->status) : QStringLiteral("connect to the car"),
      .densityAltitude = densityAltitudeText(state.sample, state.daStandalone),
      .lastRunAltitude = std::nullopt};
  // Stays empty unless a last run exists and its altitude is a number; the panel then shows a
  // dimmed dash.
  if (snapshot && snapshot->last && !std::isnan(snapshot->last->da)) status.lastRunAltitude = feet(snapshot->last->da);
  return status;
}

// Each fixed metric gets a card even without a snapshot, its values then being NaN. Rolling
// figures follow only once a snapshot lists them, so their arrival changes the number of cards and
// makes showCards build the grid anew.
std::vector<PerfPage::Card> PerfPage::makeCards(const std::optional<PerfMeter::Snapshot>& snapshot) {
  std::vector<Card> cards;
  for (const PerfMetric& metric : PerfMetric::all()) {
    double best = PerfMeter::notANumber;
    if (snapshot) {
      if (const auto found = snapshot->best.find(std::string(metric.key)); found != snapshot->best.end()) {
        best = found->second;
      }
    }
    const double last = snapshot ? metric.value(snapshot->last) : PerfMeter::notANumber;
    cards.push_back(makeCard(metric.key, metric.label, metric.units, last, best));
  }
  if (snapshot) {
    for (const PerfMeter::Roll& roll : snapshot->rolls) {
      cards.push_back(makeCard(roll.key, roll.label, "s", roll.last, roll.best));
    }
  }
  return cards;
}

// The quotient is cut to a whole number before clamping: 700 gives 2, 1000 gives 4, and 1300 gives
// 5. Widths under 480 still get 2.
int PerfPage::columnCount(double width) { return std::clamp(static_cast<int>(width / 240), 2, 5); }

// An empty result tells refresh to hide the note, not to show an empty one.
std::optional<QString> PerfPage::ignoredNoteText(const std::optional<PerfMeter::Snapshot>& snapshot) {
  if (!snapshot || !snapshot->ignored) return std::nullopt;
  return "Last run not counted: launched at " + text(NumberText::fixed(snapshot->ignored->launchThrottle, 0)) +
         "% throttle. The gate is perf_min_throttle in settings.txt.";
}

void PerfPage::discardRun() { model_.state().perf->discardRun(); }

// The bests are dropped only after a yes; any other outcome leaves them alone.
void PerfPage::resetBests() {
  if (model_.prompter().confirmYesNo("Forget every best performance number?")) model_.state().perf->resetBests();
}

const PerfPage::Status& PerfPage::status() const { return status_->status(); }

QWidget& PerfPage::statusPanel() const { return *status_; }

// The viewport, not the page, is watched because its width also changes when the vertical scroll
// bar comes or goes. The event still goes on to the base class, which handles its own scrolling.
bool PerfPage::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) layOut();
  return QScrollArea::viewportEvent(event);
}

void PerfPage::refresh() {
  const std::optional<PerfMeter::Snapshot>& snapshot = model_.state().perfSnap;
  status_->setStatus(statusFor(model_));
  const std::optional<QString> note = ignoredNoteText(snapshot);
  // The first test is true when a note is wanted but hidden, or shown but no longer wanted.
  // isHidden is used because isVisible would also be false whenever the page itself is not on
  // screen.
  const bool noteChanged = note.has_value() == note_->isHidden() || note.value_or(QString()) != note_->text();
  if (noteChanged) {
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
  }
  // Taken before showCards, which may replace the list; new cards have no place until layOut runs.
  const std::size_t shown = cards_.size();
  showCards(makeCards(snapshot));
  if (noteChanged || cards_.size() != shown) layOut();
}

// The cards are made again only when their number changes; otherwise each takes its new texts
// and repaints only when they differ.
void PerfPage::showCards(std::vector<Card> cards) {
  if (cards.size() != cards_.size()) {
    // Deleting a child widget also takes it out of content_, so only the list of pointers is left
    // to clear.
    for (PerfCard* card : cards_) delete card;
    cards_.clear();
    for (Card& card : cards) {
      cards_.push_back(new PerfCard(std::move(card), content_));
      // A child added to a parent already on screen stays hidden until it is shown explicitly.
      cards_.back()->show();
    }
    return;
  }
  // The counts are equal here, so cards are matched by position, and a card may take over another
  // figure's texts.
  for (std::size_t i = 0; i < cards.size(); ++i) cards_[i]->setCard(std::move(cards[i]));
}

// Top to bottom inside the margin: the status panel, the title, the grid of cards (full rows
// spanning the width exactly) and the note on a run not counted.
void PerfPage::layOut() {
  const int width = viewport()->width();
  const int inner = std::max(width - 2 * margin, 0);
  int y = margin;
  status_->setGeometry(margin, y, inner, statusHeight);
  y += statusHeight + titleAbove;
  const int titleHeight = title_->sizeHint().height();
  title_->setGeometry(margin + titleInset, y, std::max(inner - titleInset, 0), titleHeight);
  y += titleHeight + titleBelow;

  const int columns = columnCount(inner);
  // The 1.0 makes this a floating-point division, so leftover pixels are not lost.
  const double cardWidth = (inner - cardGap * (columns - 1.0)) / columns;
  const auto at = [&](double x) { return margin + static_cast<int>(std::lround(x)); };
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    const int row = static_cast<int>(i) / columns;
    const double left = (static_cast<int>(i) % columns) * (cardWidth + cardGap);
    // Both edges are rounded and the width is their difference, so rounding errors do not add up.
    // For an inner width of 1003, 4 columns and a gap of 10, a card is 243.25 wide; the cards come
    // out 243, 244, 243 and 243, and the last ends at 1003.
    cards_[i]->setGeometry(at(left), y + row * (PerfCard::cardHeight + cardGap), at(left + cardWidth) - at(left),
                           PerfCard::cardHeight);
  }
  // Rounds up: 11 cards in 4 columns give (11 + 3) / 4 = 3 rows.
  const int rows = (static_cast<int>(cards_.size()) + columns - 1) / columns;
  // The grid keeps a least height however few cards there are, and with no rows the gap term stays
  // at 0 instead of going negative.
  y += std::max(leastGridHeight, rows * PerfCard::cardHeight + std::max(rows - 1, 0) * cardGap);

  if (!note_->isHidden()) {
    y += noteAbove;
    // The note wraps, so its height depends on the width it is given.
    const int noteHeight = note_->heightForWidth(inner);
    note_->setGeometry(margin, y, inner, noteHeight);
    y += noteHeight;
  }
  // Sets the height that can be scrolled. If this makes the scroll bar appear, the viewport
  // narrows and viewportEvent lays everything out again at the new width.
  content_->resize(width, y + margin);
}

}  // namespace vantrel
