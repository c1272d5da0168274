/*
 * Lays out the replay controls and keeps them in step with the model and the flag filter. Buttons
 * and track act on the model; its change notice comes back to modelChanged(), which compares the
 * state with the mirrors kept here, moves the track's window where needed and ends in refresh(),
 * which rewrites the controls. The window itself is the timeline held by the scrub bar, changed
 * here through fitWindow(), followPlayhead(), zoomButton() and positionChanged(). A window held by
 * hand has to be released before follow() when the playhead must come back into view.
 */
#include "views/replay/ReplayBar.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "model/Clock.h"
#include "model/ReplayFlags.h"
#include "views/replay/FlagKeyView.h"
#include "views/replay/ScrubBar.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double rowSpacing = 6;
constexpr double controlSpacing = 10;
constexpr double scrubSpacing = 4;
constexpr double captionSize = 12;
constexpr double infoPixels = 12;
// In seconds, so that rounding in the position does not count as a jump.
constexpr double positionTolerance = 0.000001;
// A tick may move the playhead this much further than the speed says before it counts as a jump.
constexpr double tickSlack = 1.5;
// Seconds allowed on top of the speed's share, so that a tiny elapsed time does not turn an
// ordinary tick into a jump.
constexpr double tickGrace = 0.3;
const QString separator = QStringLiteral("   -   ");

BigButton* button(const QString& caption, double width, bool primary, std::function<void()> action,
                  const QString& help = {}) {
  // Made without a parent: the bar becomes its parent, and so its owner, once the layout holding
  // it is added to the bar's own.
  auto* made = new BigButton({.caption = caption,
                              .primary = primary,
                              .width = width,
                              .height = ReplayBar::buttonHeight,
                              .size = captionSize,
                              .action = std::move(action)});
  made->setToolTip(help);
  return made;
}

/// Shows a new caption or enabling, leaving the button alone when neither changed.
void present(BigButton& target, const QString& caption, bool enabled) {
  // refresh() runs on each replay change, mostly with nothing new for a given button.
  if (target.fields().caption == caption && target.fields().enabled == enabled) return;
  // Starts from the present fields, so that the size, the style and the action survive the change.
  BigButton::Fields fields = target.fields();
  fields.caption = caption;
  fields.enabled = enabled;
  target.setFields(std::move(fields));
}

}  // namespace

/// The file line under the track: the file's text dim, then the flag count in the alert colour with
/// the rules that fired as its help. One line, cut at its tail when too long.
class ReplayBar::InfoLine final : public QWidget {
 public:
  InfoLine() {
    // The text's width is ignored in the layout, so a long file name is cut instead of widening
    // the bar.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(font()).height())));
  }

  void setTexts(QString file, QString flags, QString help) {
    if (file == file_ && flags == flags_ && help == help_) return;
    file_ = std::move(file);
    flags_ = std::move(flags);
    help_ = std::move(help);
    update();
  }
  QString text() const { return file_ + flags_; }

  // One font for the fixed height, the painting and the help's hit test; if they differed, the
  // help would start beside the flag count.
  static QFont font() { return systemFont(infoPixels); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetricsF metrics(font());
    painter.setFont(font());
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    // The two texts are cut as one line: the tail goes first.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, width());
    // Splits the cut line back at the file text's length. With 20 characters of file text and 14
    // of flag text cut to 25 in all, 20 are drawn dim and 5 in the alert colour. A cut within the
    // file text leaves no flag part.
    const QString file = shown.left(file_.size());
    painter.setPen(toQColor(Theme::dim));
    painter.drawText(QPointF(0, baseline), file);
    if (shown.size() <= file_.size()) return;
    painter.setPen(toQColor(Theme::bad));
    painter.drawText(QPointF(metrics.horizontalAdvance(file), baseline), shown.mid(file_.size()));
  }

  bool event(QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const double flagsFrom = QFontMetricsF(font()).horizontalAdvance(file_);
    // Only the flag count has help, so to the left of it, or without flags, a help still showing
    // is taken down.
    if (!flags_.isEmpty() && help->pos().x() >= flagsFrom) {
      QToolTip::showText(help->globalPos(), help_, this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }

 private:
  QString file_;
  QString flags_;
  QString help_;
};

// The texts

QString ReplayBar::fileText(const ReplaySource& replay) {
  // Each note is added only when it applies, for example "pull.csv   -   1 row with no time left
  // out".
  QString text = QString::fromStdString(replay.name());
  if (!replay.unknown().empty()) {
    text += separator + QString::number(replay.unknown().size()) +
            QStringLiteral(" column(s) this build does not know, left empty");
  }
  if (const std::size_t bad = replay.badTimeRows(); bad > 0) {
    text += separator + QString::number(bad) + (bad == 1 ? QStringLiteral(" row") : QStringLiteral(" rows")) +
            QStringLiteral(" with no time left out");
  }
  return text;
}

QString ReplayBar::flagCountText(std::span<const ReplaySource::Warning> warnings) {
  if (warnings.empty()) return {};
  return QStringLiteral("   |   ") + QString::number(warnings.size()) +
         (warnings.size() == 1 ? QStringLiteral(" flag") : QStringLiteral(" flags"));
}

QString ReplayBar::flagHelp(std::span<const ReplaySource::Warning> warnings) {
  // The set both sorts the rules and drops repeats: three flags from two rules give two lines.
  // Without flags only the heading is left, which InfoLine does not show as its flag text is empty
  // then.
  std::set<std::string> rules;
  for (const ReplaySource::Warning& warning : warnings) rules.insert(warning.rule);
  QStringList lines;
  for (const std::string& rule : rules) lines << QString::fromStdString(rule);
  return QStringLiteral("The rules that fired:\n") + lines.join('\n');
}

std::vector<DangerKind> ReplayBar::lanesOf(std::span<const ReplaySource::Warning> warnings) {
  std::set<DangerKind> kinds;
  for (const ReplaySource::Warning& warning : warnings) kinds.insert(warning.kind());
  return {kinds.begin(), kinds.end()};
}

// The bar

ReplayBar::ReplayBar(AppModel& model, ReplayFlags& flags, QWidget* parent)
    : QWidget(parent), model_(model), flags_(flags), lastPosAt_(model.clock().steadySeconds()) {
  fillBackground(*this, Theme::panel);
  setMinimumHeight(static_cast<int>(minimumBarHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

  restart_ = button(QStringLiteral("|<"), 56, false, [this] {
    // Releases the window even when the playhead already stands at the start, where the restart
    // brings no change of position to react to.
    followPlayhead();
    model_.restartReplay();
  });
  play_ = button(QStringLiteral("PLAY"), 110, true, [this] { model_.togglePlay(); });
  speed_ = button(QStringLiteral("1x"), 70, false, [this] { model_.nextReplaySpeed(); });
  previous_ = button(QStringLiteral("\u2039"), 44, false, [this] { model_.jumpToWarning(false); },
                     QStringLiteral("The flag before the playhead"));
  scrub_ = new ScrubBar;
  connect(scrub_, &ScrubBar::seekRequested, this, &ReplayBar::seek);
  connect(scrub_, &ScrubBar::movedByHand, this, &ReplayBar::refresh);
  info_ = new InfoLine;
  next_ = button(QStringLiteral("\u203A"), 44, false, [this] { model_.jumpToWarning(true); },
                 QStringLiteral("The next flag"));
  zoomOut_ = button(QStringLiteral("\u2212"), 44, false, [this] { zoomButton(0.5); },
                    QStringLiteral("Zoom out, about the playhead"));
  zoomIn_ = button(QStringLiteral("+"), 44, false, [this] { zoomButton(2); },
                   QStringLiteral("Zoom in, about the playhead"));
  exit_ = button(QStringLiteral("EXIT REPLAY"), 160, false, [this] { model_.closeReplay(); });
  key_ = new FlagKeyView(flags_);

  auto* scrubArea = new QVBoxLayout;
  scrubArea->setSpacing(static_cast<int>(scrubSpacing));
  scrubArea->addWidget(scrub_);
  scrubArea->addWidget(info_);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(static_cast<int>(controlSpacing));
  for (QWidget* control : {static_cast<QWidget*>(restart_), static_cast<QWidget*>(play_), static_cast<QWidget*>(speed_),
                           static_cast<QWidget*>(previous_)}) {
    controls->addWidget(control, 0, Qt::AlignVCenter);
  }
  // The stretch gives the spare width to the track and its line, while the buttons keep their own.
  controls->addLayout(scrubArea, 1);
  for (QWidget* control : {next_, zoomOut_, zoomIn_, exit_}) controls->addWidget(control, 0, Qt::AlignVCenter);

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(static_cast<int>(padX), static_cast<int>(padY), static_cast<int>(padX), static_cast<int>(padY));
  stack->setSpacing(static_cast<int>(rowSpacing));
  stack->addLayout(controls);
  stack->addWidget(key_);

  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & AppModel::Aspect::replay) modelChanged();
  });
  // A change of the filter repaints the controls but leaves the window where it is.
  connect(&flags_, &ReplayFlags::changed, this, &ReplayBar::refresh);

  // The mirrors start from the present state, so that the first notice does not take an old
  // position, play state or replay for a change.
  const AppModel::State& state = model_.state();
  position_ = state.replayPos;
  handMoves_ = state.replayHandMoves;
  playing_ = state.replayPlaying;
  if (state.replay) url_ = state.replay->url();
  fitWindow();
  refresh();
  raise();
}

QString ReplayBar::infoText() const { return info_->text(); }

QWidget& ReplayBar::infoLine() { return *info_; }

std::vector<ReplaySource::Warning> ReplayBar::visibleWarnings() const {
  // Only the flags drawn on the track are filtered this way; the flag count, its help and the
  // lanes use all of the model's warnings.
  std::vector<ReplaySource::Warning> visible;
  for (const ReplaySource::Warning& warning : model_.state().replayWarnings) {
    if (!flags_.isHidden(warning.kind())) visible.push_back(warning);
  }
  return visible;
}

const ReplayTimeline& ReplayBar::timeline() const { return scrub_->timeline(); }

bool ReplayBar::dragging() const { return scrub_->dragging(); }

void ReplayBar::seek(double seconds) {
  // The replay moves first, so that the sync finds the new position. Without a replay only the
  // sync runs.
  if (const std::shared_ptr<ReplaySource>& replay = model_.state().replay) replay->seek(seconds);
  model_.syncReplay();
}

void ReplayBar::fitWindow() {
  const AppModel::State& state = model_.state();
  if (!state.replay) return;
  ReplayTimeline& window = scrub_->timeline();
  // The zoom is read from the old window before the assignment replaces it, which carries it over
  // to the new pull.
  window = ReplayTimeline(state.replay->duration(), window.zoom, state.replayPos);
}

void ReplayBar::followPlayhead() {
  ReplayTimeline& window = scrub_->timeline();
  window.release();
  window.follow(model_.state().replayPos);
}

void ReplayBar::zoomButton(double factor) {
  const double position = model_.state().replayPos;
  ReplayTimeline& window = scrub_->timeline();
  window.release();
  window.zoomBy(factor, position);
  window.follow(position);
  // The zoom belongs to the track and not to the model, so no change notice would redraw the track
  // or update the zoom buttons.
  refresh();
}

void ReplayBar::positionChanged(double from, double to) {
  const double now = model_.clock().steadySeconds();
  const double elapsed = now - lastPosAt_;
  // Noted even during a drag, so that the first move after it is measured from the last change and
  // not from before the drag.
  lastPosAt_ = now;
  // While the track is dragged, neither the seeks nor playback move the window under the pointer.
  if (scrub_->dragging()) return;
  const AppModel::State& state = model_.state();
  // With 0.1 s since the last change at speed 2, the allowance is 0.1 * 2 * 1.5 + 0.3 = 0.6 s: a
  // step of 0.2 s is playback, one of 0.7 s is a jump. While paused the allowance is 0, so any
  // real step forward is a jump.
  const double allowance = state.replayPlaying ? elapsed * state.replaySpeedX * tickSlack + tickGrace : 0;
  // A step back counts as a jump whatever the speed, as playback only goes forward.
  const bool jumped = to < from - positionTolerance || to - from > allowance + positionTolerance;
  ReplayTimeline& window = scrub_->timeline();
  if (jumped) window.release();
  window.follow(to);
}

void ReplayBar::modelChanged() {
  const AppModel::State& state = model_.state();
  // Comes before the position check, so that a new pull's position is followed in a window of its
  // own length.
  if (state.replay && state.replay->url() != url_) {
    url_ = state.replay->url();
    fitWindow();
  }
  if (state.replayPos != position_) {
    const double from = position_;
    position_ = state.replayPos;
    positionChanged(from, position_);
  }
  // Catches hand moves that the jump test misses: a step of 0.2 s forward during playback is
  // within the allowance and would pass for a tick.
  if (state.replayHandMoves != handMoves_) {
    handMoves_ = state.replayHandMoves;
    followPlayhead();
  }
  if (state.replayPlaying != playing_) {
    playing_ = state.replayPlaying;
    // Only the start of playback brings the window back; a pause leaves a window slid by hand in
    // place.
    if (playing_) followPlayhead();
  }
  refresh();
}

void ReplayBar::refresh() {
  const AppModel::State& state = model_.state();
  // Without a replay there is nothing to show; the Log section drops the bar.
  if (!state.replay) {
    hide();
    return;
  }

  present(*play_, state.replayPlaying ? QStringLiteral("PAUSE") : QStringLiteral("PLAY"), true);
  // %g drops trailing zeros: 1 gives "1x" and 0.5 gives "0.5x".
  present(*speed_, QString::asprintf("%gx", state.replaySpeedX), true);
  // The flag and zoom buttons pass their own caption back, so only the enabling can change.
  present(*previous_, previous_->fields().caption, model_.adjacentWarning(false).has_value());
  present(*next_, next_->fields().caption, model_.adjacentWarning(true).has_value());
  present(*zoomOut_, zoomOut_->fields().caption, timeline().zoom > 1);
  present(*zoomIn_, zoomIn_->fields().caption, timeline().zoom < ReplayTimeline::maxZoom);

  scrub_->setReplay(state.replay);
  scrub_->setPosition(state.replayPos);
  scrub_->setWarnings(visibleWarnings());
  // Lanes come from all the warnings, hidden kinds included, so the lanes do not shift when a chip
  // is clicked.
  scrub_->setLanes(lanesOf(state.replayWarnings));
  scrub_->update();  // the window may have moved
  info_->setTexts(fileText(*state.replay), flagCountText(state.replayWarnings), flagHelp(state.replayWarnings));

  // The filter holds the key of one replay, named by its url. Until that is the replay shown here
  // the key stays hidden, or its chips would describe another pull.
  const bool keyShown = flags_.url() == state.replay->url() && !flags_.key().empty();
  if (keyShown) key_->setKey(flags_.key());
  key_->setVisible(keyShown);
}

}  // namespace vantrel
