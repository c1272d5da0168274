/*
 * Draws one window of a replay as a horizontal track and turns the pointer's actions into seeks,
 * slides and zooms. Setters store what the owner hands in and schedule a repaint; paintEvent()
 * then takes one effectiveWindow() and paints from the background up. ScrubInput covers the whole
 * track and calls the pointer methods with fractions of its width, and these change timeline_ and
 * end in changedByHand(), which signals the owner before the readout and the track are refreshed.
 * Drawing, hit testing and the readout share xOf() and spanOf(), so a flag is hit where it is
 * drawn.
 */
#include "views/replay/ScrubBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "views/replay/DangerKindColor.h"
#include "views/replay/ScrubInput.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

// Pull lengths closer than this count as equal in effectiveWindow(), so rounding alone does not
// make the stored window look outdated.
constexpr double edgeTolerance = 1e-9;
constexpr double flagMinimum = 3;   // a flag is never thinner than this
constexpr double lanePitch = 4;     // lanes stack from the top edge
constexpr double laneHeight = 3;
constexpr double playheadWidth = 2;
constexpr double labelPadding = 6;
constexpr double labelPixels = 38.0 / 3.0;
constexpr double readoutPixels = 12;
constexpr double readoutPadX = 7;
constexpr double readoutPadY = 5;
constexpr double readoutGap = 4;  // between the readout's bottom and the track's top

QColor withOpacity(Color colour, double opacity) {
  QColor made = toQColor(colour);
  made.setAlphaF(static_cast<float>(opacity));
  return made;
}

QString clock(double seconds) { return QString::fromStdString(ReplaySource::clockText(seconds)); }

QString rowsFired(std::size_t rows) {
  return QString::number(rows) + (rows == 1 ? QStringLiteral(" row fired") : QStringLiteral(" rows fired"));
}

}  // namespace

/// The box of flag lines above the track: a frameless child of the window, so it may stand over
/// the board and be wider than the track. It takes neither focus nor the pointer.
class ScrubBar::Readout final : public QWidget {
 public:
  explicit Readout(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

  // The box takes its size from its text, so placeReadout() must call this before it reads the
  // width and height. An unchanged text returns early, which spares the measuring and repaint on
  // each pointer move over the same flags.
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The huge rectangle keeps the text from being wrapped or cut while it is measured, so only
    // its own line breaks count.
    const QSizeF lines = QFontMetricsF(font()).boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text_).size();
    resize(static_cast<int>(std::ceil(lines.width() + 2 * readoutPadX)),
           static_cast<int>(std::ceil(lines.height() + 2 * readoutPadY)));
    update();
  }
  const QString& text() const { return text_; }

  // Hides QWidget::font(), so that setText() measures with the same font that paintEvent() draws
  // with.
  QFont font() const { return systemFont(readoutPixels); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(Theme::panel, 0.97));
    painter.setPen(QPen(toQColor(Theme::line), 1));
    // The half-pixel inset centres the one-pixel pen on the outermost pixels; on the plain
    // rectangle, part of the line would fall outside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(font());
    painter.setPen(toQColor(Theme::text));
    painter.drawText(QRectF(rect()).adjusted(readoutPadX, readoutPadY, -readoutPadX, -readoutPadY),
                     Qt::AlignLeft | Qt::AlignTop, text_);
  }

 private:
  QString text_;
};

ScrubBar::ScrubBar(QWidget* parent) : QWidget(parent), input_(new ScrubInput(this)) {
  setFixedHeight(static_cast<int>(trackHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Qt no longer clears the background before a paint, so paintEvent() has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tooltip events arrive at the input surface on top, and eventFilter() answers them from here.
  input_->installEventFilter(this);
  input_->setActions({
      .leftDown = [this](double x) { leftDown(x); },
      .leftDrag = [this](double x) { leftDrag(x); },
      .leftUp = [this] { leftUp(); },
      .rightDown = [this](double x) { rightDown(x); },
      .rightDrag = [this](double x) { rightDrag(x); },
      .rightUp = [this] { rightUp(); },
      .zoomBy = [this](double factor, double x) { zoomBy(factor, x); },
      .hover = [this](std::optional<double> x) { setHover(x); },
  });
}

// The readout is a child of the window, not of the track, so it would outlive the track if it were
// not deleted here. If the window has already destroyed it, the QPointer is null and the delete
// does nothing.
ScrubBar::~ScrubBar() { delete readout_.data(); }

void ScrubBar::setReplay(std::shared_ptr<ReplaySource> replay) {
  if (replay == replay_) return;
  replay_ = std::move(replay);
  // The replay's duration feeds effectiveWindow(), so a new replay can change which flags lie
  // under a resting pointer.
  placeReadout();
  update();
}

void ScrubBar::setPosition(double seconds) {
  if (seconds == position_) return;
  position_ = seconds;
  update();
}

void ScrubBar::setWarnings(std::vector<ReplaySource::Warning> warnings) {
  if (warnings == warnings_) return;
  warnings_ = std::move(warnings);
  placeReadout();
  update();
}

// Lanes affect only the vertical layout of the painting, so unlike setWarnings() this leaves the
// readout alone.
void ScrubBar::setLanes(std::vector<DangerKind> lanes) {
  if (lanes == lanes_) return;
  lanes_ = std::move(lanes);
  update();
}

// Geometry

ReplayTimeline ScrubBar::effectiveWindow() const {
  const double duration = replay_ ? replay_->duration() : 0;
  if (std::abs(timeline_.length - duration) < edgeTolerance) return timeline_;
  return ReplayTimeline(duration, timeline_.zoom, position_);
}

// Not limited to the track: a time before the window gives a negative x and one after it an x
// beyond the width. An empty window gives 0 instead of dividing by zero.
double ScrubBar::xOf(double seconds) const {
  const ReplayTimeline window = effectiveWindow();
  const double w = window.visible();
  return w > 0 ? (seconds - window.start) / w * width() : 0;
}

ScrubBar::Span ScrubBar::spanOf(const ReplaySource::Warning& warning) const {
  const double W = width();
  // The start is held back far enough that the minimum width still fits. On a track 300 wide, a
  // flag from x 299 to 299.5 starts at 297, and its width becomes max(299.5 - 297, 3) = 3, which
  // ends exactly at the edge.
  const double x0 = std::min(std::max(xOf(warning.start), 0.0), W - flagMinimum);
  const double x1 = std::min(xOf(warning.end), W);
  return {x0, std::max(x1 - x0, flagMinimum)};
}

// Compares in points, not seconds, so a short flag can be hit over its whole drawn width.
std::vector<ReplaySource::Warning> ScrubBar::hits() const {
  std::vector<ReplaySource::Warning> under;
  if (!hover_) return under;
  const ReplayTimeline window = effectiveWindow();
  if (window.visible() <= 0) return under;
  const double hx = *hover_ * width();
  for (const ReplaySource::Warning& warning : warnings_) {
    // spanOf() squeezes even a flag outside the window onto the track's edge, so such flags must
    // be dropped before it is called. Flags that just touch an end of the window stay.
    // paintFlags() applies the same test.
    if (warning.end < window.start || warning.start > window.end()) continue;
    const Span span = spanOf(warning);
    // One extra point on either side makes thin flags easier to hit: a flag at 297 with width 3
    // answers from 296 to 301.
    if (span.x0 - 1 <= hx && hx <= span.x0 + span.width + 1) under.push_back(warning);
  }
  // The stable sort keeps flags of equal kind and start in the order of warnings_.
  std::stable_sort(under.begin(), under.end(), [](const auto& a, const auto& b) {
    if (a.kind() != b.kind()) return a.kind() < b.kind();
    return a.start < b.start;
  });
  return under;
}

QString ScrubBar::hoverText() const {
  const std::vector<ReplaySource::Warning> under = hits();
  QStringList lines;
  for (std::size_t i = 0; i < under.size() && i < readoutLines; ++i) {
    const ReplaySource::Warning& warning = under[i];
    lines << clock(warning.start) + "   " + QString::fromUtf8(DangerKinds::label(warning.kind())) + "   " +
                 QString::fromStdString(warning.rule) + "   " + rowsFired(warning.rows);
  }
  // Seven flags under the pointer give five lines and then "and 2 more".
  if (under.size() > readoutLines) lines << "and " + QString::number(under.size() - readoutLines) + " more";
  return lines.join('\n');
}

QString ScrubBar::zoomText() const {
  const ReplayTimeline window = effectiveWindow();
  if (window.zoom <= 1) return {};
  char zoom[64];
  // One decimal below 10 and none from there on: 2.5 reads "2.5x" and 12.4 reads "12x".
  std::snprintf(zoom, sizeof zoom, window.zoom < 10 ? "%.1fx" : "%.0fx", window.zoom);
  return QString::fromLatin1(zoom) + "   " + clock(window.start) + " - " + clock(window.end());
}

QString ScrubBar::zoomHelp() const {
  return effectiveWindow().held
             ? QStringLiteral("Slid by hand: the track stays here until the playhead is on it again, or a key, a flag "
                              "jump, |<, PLAY or \u2212 / + moves it")
             : QStringLiteral("Right-drag to slide the track; the playhead stays");
}

// Drawing

const std::vector<double>& ScrubBar::sparkline(const ReplayTimeline& window) {
  const int halfWidth = static_cast<int>(width() * 0.5);
  // One bar for every two points of width, and at least two bars: a width of 300 gives 150 bins, a
  // width of 5 gives 2.
  const int bins = halfWidth < 3 ? 2 : halfWidth;
  SparklineCache& cache = sparkline_;
  const double to = window.end();
  // The trace is fetched again only when the replay, the bin count or an end of the window
  // differs. The playhead is not part of the key, since it only decides the colours of the bars.
  if (cache.replay != replay_.get() || cache.bins != bins || cache.from != window.start || cache.to != to) {
    cache = {replay_.get(), bins, window.start, to, replay_ ? replay_->sparkline(bins, window.start, to) : std::vector<double>()};
  }
  return cache.values;
}

void ScrubBar::paintSparkline(QPainter& painter, const ReplayTimeline& window) {
  const std::vector<double>& values = sparkline(window);
  if (values.empty()) return;
  const double W = width();
  const double H = height();
  const double n = static_cast<double>(values.size());
  const double barWidth = std::max(W / n, 1.0);
  // While zoomed, the bars move up to leave room for the strip of paintOverview(). At height 44 a
  // value of 1 is 31 tall and stands on 37; at zoom 1 it is 36 tall and stands on 42, so the top
  // is at 6 either way.
  const double margin = window.zoom > 1 ? 5 : 0;
  const double p = xOf(position_);
  const QColor played = withOpacity(Theme::cyan, 0.6);
  const QColor ahead = withOpacity(Theme::dim, 0.28);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double left = static_cast<double>(i) * W / n;
    const double h = values[i] * (H - 8 - margin);
    // A bar takes the played colour only once the playhead has reached its right edge, so the bar
    // under the playhead still counts as ahead.
    painter.fillRect(QRectF(left, H - margin - 2 - h, barWidth, h), p >= left + barWidth ? played : ahead);
  }
}

void ScrubBar::paintFlags(QPainter& painter, const ReplayTimeline& window) const {
  if (window.visible() <= 0 || warnings_.empty()) return;
  const double H = height();
  for (const ReplaySource::Warning& warning : warnings_) {
    if (warning.end < window.start || warning.start > window.end()) continue;
    const Span span = spanOf(warning);
    const DangerKind kind = warning.kind();
    const auto lane = std::find(lanes_.begin(), lanes_.end(), kind);
    // A kind without a lane of its own falls back to the top one.
    const double top = lane == lanes_.end() ? 0 : lanePitch * static_cast<double>(lane - lanes_.begin());
    QColor colour = dangerKindColor(kind);
    QColor band = colour;
    band.setAlphaF(0.3f);
    // Whole-pixel edges: a band with blended edges costs Qt several times the fill (it is split
    // across threads), and dozens show at once when zoomed in.
    const double left = std::round(span.x0);
    // Both edges are rounded and the width is taken from them, so the right edge is a whole pixel
    // too: 10.6 with width 3.2 runs from 11 to 14.
    const double width = std::round(span.x0 + span.width) - left;
    painter.fillRect(QRectF(left, 0, width, H), band);
    painter.fillRect(QRectF(left, top, width, laneHeight), colour);
  }
}

void ScrubBar::paintPlayhead(QPainter& painter, const ReplayTimeline& window) const {
  const double W = width();
  const double H = height();
  if (window.contains(position_)) {
    const double p = xOf(position_);
    // At the very end of the window p equals W, so the bar is pulled back to stay fully visible.
    if (p >= 0 && p <= W) painter.fillRect(QRectF(std::min(p, W - playheadWidth), 0, playheadWidth, H), toQColor(Theme::pink));
    return;
  }
  // The playhead is off the window: a triangle at the edge it lies beyond.
  const double c = H / 2;
  QPainterPath marker;
  if (window.start > position_) {
    marker.moveTo(1, c);
    marker.lineTo(8, c - 7);
    marker.lineTo(8, c + 7);
  } else {
    marker.moveTo(W - 1, c);
    marker.lineTo(W - 8, c - 7);
    marker.lineTo(W - 8, c + 7);
  }
  marker.closeSubpath();
  painter.fillPath(marker, toQColor(Theme::pink));
}

void ScrubBar::paintOverview(QPainter& painter, const ReplayTimeline& window) const {
  const double d = replay_ ? replay_->duration() : 0;
  if (window.zoom <= 1 || d <= 0) return;
  const double W = width();
  const double H = height();
  painter.fillRect(QRectF(0, H - 4, W, 4), toQColor(Theme::line));
  // The strip maps the whole pull onto the width: in a 100 s pull on 400 points, a window from 25
  // to 35 s covers 100 to 140. At least 2 points are drawn, so a deep zoom does not make the
  // marker vanish.
  painter.fillRect(QRectF(window.start / d * W, H - 4, std::max(window.visible() / d * W, 2.0), 4),
                   withOpacity(Theme::cyan, 0.55));
  painter.fillRect(QRectF(std::min(std::max(position_ / d * W - 1, 0.0), W - 2), H - 7, 2, 7), toQColor(Theme::pink));
}

// Besides drawing, this records where the zoom text lies in zoomTextArea_, which eventFilter()
// needs for the tooltip; that is why it is not const.
void ScrubBar::paintLabels(QPainter& painter, const ReplayTimeline& window) {
  const QFont font = systemFont(labelPixels);
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  // The text starts one point below the last lane: three lanes put its top at 13.
  const double top = lanePitch * static_cast<double>(lanes_.size()) + 1;
  const double baseline = top + metrics.ascent();
  const double left = labelPadding;
  const double right = width() - labelPadding;

  const QString now = clock(position_);
  painter.setPen(toQColor(Theme::text));
  painter.drawText(QPointF(left, baseline), now);

  const QString whole = clock(replay_ ? replay_->duration() : 0);
  const double wholeWidth = metrics.horizontalAdvance(whole);
  painter.setPen(toQColor(Theme::dim));
  painter.drawText(QPointF(right - wholeWidth, baseline), whole);

  const QString zoom = zoomText();
  // Cleared before the early return, so that no tooltip remains over the place where the text
  // stood before zooming out.
  zoomTextArea_ = QRectF();
  if (zoom.isEmpty()) return;
  // Centred between the two clocks, as two equal flexible spaces leave it.
  const double zoomWidth = metrics.horizontalAdvance(zoom);
  const double from = left + metrics.horizontalAdvance(now);
  const double to = right - wholeWidth;
  // When the text is wider than the gap, it starts right after the left clock instead of running
  // back over it.
  const double x = from + std::max((to - from - zoomWidth) / 2, 0.0);
  painter.setPen(toQColor(window.held ? Theme::pink : Theme::cyan));
  painter.drawText(QPointF(x, baseline), zoom);
  zoomTextArea_ = QRectF(x, top, zoomWidth, metrics.height());
}

void ScrubBar::paintBorder(QPainter& painter, const ReplayTimeline& window) const {
  // Four one-pixel fills draw what a stroked rectangle would, at a fraction of its cost.
  const QColor colour = window.zoom > 1 ? withOpacity(Theme::cyan, 0.6) : toQColor(Theme::line);
  const int W = width();
  const int H = height();
  painter.fillRect(QRect(0, 0, W, 1), colour);
  painter.fillRect(QRect(0, H - 1, W, 1), colour);
  // The sides leave out the corner pixels the top and bottom rows have already filled; painting
  // the translucent colour twice would make the corners stand out.
  painter.fillRect(QRect(0, 1, 1, H - 2), colour);
  painter.fillRect(QRect(W - 1, 1, 1, H - 2), colour);
}

// The order is the stacking: flags tint the trace, the playhead crosses the flags, and labels and
// border lie over everything else.
void ScrubBar::paintEvent(QPaintEvent*) {
  const ReplayTimeline window = effectiveWindow();
  QPainter painter(this);
  // Fractional edges are blended, whole ones exact.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), toQColor(Theme::bg));
  paintSparkline(painter, window);
  paintFlags(painter, window);
  paintPlayhead(painter, window);
  paintOverview(painter, window);
  paintLabels(painter, window);
  paintBorder(painter, window);
}

void ScrubBar::resizeEvent(QResizeEvent* event) {
  input_->setGeometry(rect());
  placeReadout();
  QWidget::resizeEvent(event);
}

void ScrubBar::moveEvent(QMoveEvent* event) {
  placeReadout();
  QWidget::moveEvent(event);
}

bool ScrubBar::eventFilter(QObject* watched, QEvent* event) {
  // The input surface lies over the labels, so it asks the track for the zoom text's help.
  if (watched == input_ && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    // The input surface has the track's own rectangle as its geometry, so its event positions can
    // be compared with track coordinates directly.
    if (zoomTextArea_.contains(help->pos())) {
      QToolTip::showText(help->globalPos(), zoomHelp(), this, zoomTextArea_.toAlignedRect());
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The readout

QWidget* ScrubBar::readout() const { return readout_.data(); }

// Called after changes to the replay, flags, window, hover or geometry, because each can alter the
// text or the place of the box. Past the early return hover_ must hold a value, since hits() finds
// nothing without one.
void ScrubBar::placeReadout() {
  const QString text = hoverText();
  if (text.isEmpty()) {
    if (readout_) readout_->hide();
    return;
  }
  QWidget* host = window();
  // A track that has moved to another window needs a new box there, as the old one still belongs
  // to the former window.
  if (!readout_ || readout_->parentWidget() != host) {
    delete readout_.data();
    readout_ = new Readout(host);
  }
  readout_->setText(text);
  const double hx = *hover_ * width();
  const double boxWidth = readout_->width();
  // Centres the box on the pointer but keeps it within the track: width 400, box 120 and pointer
  // at 380 would give 320, limited to 280. A box wider than the track starts at 0 and sticks out
  // on the right.
  const double left = std::min(std::max(width() - boxWidth, 0.0), std::max(hx - boxWidth / 2, 0.0));
  const QPoint corner(static_cast<int>(std::lround(left)),
                      -static_cast<int>(readoutGap) - readout_->height());
  readout_->move(host == this ? corner : mapTo(host, corner));
  readout_->show();
  readout_->raise();
}

// The pointer

double ScrubBar::limited(double x) const { return std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0); }

void ScrubBar::changedByHand() {
  emit movedByHand();
  placeReadout();
  update();
}

void ScrubBar::leftDown(double x) {
  // The window is saved, and dragging_ set, before the seek is announced: a directly connected
  // slot may move the playhead during the emit, and later drag steps must still map through the
  // window that was pressed.
  pressed_ = effectiveWindow();
  dragging_ = true;
  timeline_.hold();
  emit seekRequested(pressed_->time(x));
  changedByHand();
}

void ScrubBar::leftDrag(double x) {
  emit seekRequested(pressedWindow().time(x));
  changedByHand();
}

// Unlike rightUp(), this releases the window and lets it follow the playhead again.
void ScrubBar::leftUp() {
  pressed_.reset();
  dragging_ = false;
  timeline_.release();
  timeline_.follow(position_);
  changedByHand();
}

void ScrubBar::rightDown(double x) {
  // At zoom 1 there is nothing to slide. grabbed_ stays empty, which makes the rightDrag() calls
  // of the same gesture do nothing.
  if (timeline_.zoom <= 1) return;
  dragging_ = true;
  grabbed_ = timeline_.time(x);
  timeline_.hold();
  changedByHand();
}

void ScrubBar::rightDrag(double x) {
  if (!grabbed_) return;
  // The grabbed moment stays under the pointer until the window meets an end of the pull.
  const double intoWindow = timeline_.time(x) - timeline_.start;
  // With a window from 20 to 30 s grabbed at 25, a pointer at fraction 0.7 is 7 s into the window,
  // so the start moves to 25 - 7 = 18 and 25 s lies under the pointer again.
  timeline_.pan(*grabbed_ - intoWindow);
  changedByHand();
}

// The hold set in rightDown() is kept, so the window stays where it was slid after the button is
// up.
void ScrubBar::rightUp() {
  grabbed_.reset();
  dragging_ = false;
  changedByHand();
}

void ScrubBar::zoomBy(double factor, double x) {
  // A slid window zooms about the moment under the pointer, a followed one about the playhead.
  // Either then follows, so a slid window that now shows the playhead is let go.
  timeline_.zoomBy(factor, timeline_.held ? timeline_.time(x) : position_);
  timeline_.follow(position_);
  changedByHand();
}

void ScrubBar::setHover(std::optional<double> x) {
  hover_ = x ? std::optional<double>(limited(*x)) : std::nullopt;
  placeReadout();
}

}  // namespace vantrel
