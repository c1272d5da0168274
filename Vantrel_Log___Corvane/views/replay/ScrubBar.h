#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "danger/DangerKind.h"
#include "replay/ReplaySource.h"
#include "replay/ReplayTimeline.h"

namespace vantrel {

class ScrubInput;

/// The replay's track: one window of the pull with its engine-speed trace, the danger flags as
/// coloured bands over one lane per kind, the playhead, clocks and, when zoomed in, a strip that
/// shows where the window lies in the whole pull. The left button seeks, the right button slides a
/// zoomed window, the wheel and the pinch zoom, and resting the pointer over flags shows what they
/// were in a box above the track.
///
/// It owns no replay state: its owner hands it the replay, the playhead and the flags. It owns the
/// window it shows and whether a button holds it, which the pointer changes and its owner moves
/// (fit, follow, zoom) as the replay plays; it knows nothing of its owner and only announces a seek
/// the pointer asks for and a change the pointer made. The window is changed only through its own
/// operations (hold, release, pan, zoom, follow), so the rules of when it follows the playhead live
/// in one place.
class ScrubBar final : public QWidget {
  Q_OBJECT

 public:
  /// Where a flag lies on the track, in points: at least 3 wide, never starting right of W − 3.
  struct Span {
    double x0 = 0;
    double width = 0;
  };

  static constexpr double trackHeight = 44;
  static constexpr int readoutLines = 5;

  explicit ScrubBar(QWidget* parent = nullptr);
  ~ScrubBar() override;

  /// The window of the pull the track shows. Its owner may move it; the track is then repainted
  /// with `update()`.
  ReplayTimeline& timeline() { return timeline_; }
  const ReplayTimeline& timeline() const { return timeline_; }
  /// Whether a button holds the track: while it does, only the pointer moves the window.
  bool dragging() const { return dragging_; }

  /// What to draw: the replay, the playhead (seconds), the flags of the kinds that are shown, and
  /// the lanes (every kind that has flags, hidden ones included, top lane first).
  void setReplay(std::shared_ptr<ReplaySource> replay);
  void setPosition(double seconds);
  void setWarnings(std::vector<ReplaySource::Warning> warnings);
  void setLanes(std::vector<DangerKind> lanes);

  double position() const { return position_; }
  const std::vector<ReplaySource::Warning>& warnings() const { return warnings_; }
  const std::vector<DangerKind>& lanes() const { return lanes_; }
  std::optional<double> hover() const { return hover_; }
  std::optional<double> grabbed() const { return grabbed_; }

  /// The window drawn: the track's own, or while that was made for another length, its zoom centred
  /// on the playhead (never written back).
  ReplayTimeline effectiveWindow() const;
  /// The x of a time on the track, in points.
  double xOf(double seconds) const;
  Span spanOf(const ReplaySource::Warning& warning) const;
  /// The flags under the pointer, by kind and then by start; empty without a pointer.
  std::vector<ReplaySource::Warning> hits() const;
  /// The hover readout's text; empty when no flag is under the pointer.
  QString hoverText() const;
  /// The text between the clocks while zoomed ("2.5x   0:10 - 0:14"); empty at zoom 1.
  QString zoomText() const;
  QString zoomHelp() const;

  ScrubInput& input() { return *input_; }
  /// The box above the track; null until the pointer first rests over a flag.
  QWidget* readout() const;

  // The pointer's actions, at fractions of the track's width.
  void leftDown(double x);
  void leftDrag(double x);
  void leftUp();
  void rightDown(double x);
  void rightDrag(double x);
  void rightUp();
  /// Zooms a held window about the moment under `x`, else about the playhead; then follows the
  /// playhead either way.
  void zoomBy(double factor, double x);
  void setHover(std::optional<double> x);

 signals:
  /// The pointer asks to move the replay to `seconds`.
  void seekRequested(double seconds);
  /// The pointer changed the window or the drag flag.
  void movedByHand();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Readout;

  /// The window a left-button drag maps through: the one on screen when the button went down, so
  /// the track under the pointer stays put while the seeks move the playhead.
  ReplayTimeline pressedWindow() const { return pressed_ ? *pressed_ : effectiveWindow(); }
  const std::vector<double>& sparkline(const ReplayTimeline& window);
  void paintSparkline(QPainter& painter, const ReplayTimeline& window);
  void paintFlags(QPainter& painter, const ReplayTimeline& window) const;
  void paintPlayhead(QPainter& painter, const ReplayTimeline& window) const;
  void paintOverview(QPainter& painter, const ReplayTimeline& window) const;
  void paintLabels(QPainter& painter, const ReplayTimeline& window);
  void paintBorder(QPainter& painter, const ReplayTimeline& window) const;
  /// Shows, fills and places the readout, or hides it.
  void placeReadout();
  /// Announces a change the pointer made, and draws the track again.
  void changedByHand();
  double limited(double x) const;

  ReplayTimeline timeline_;
  bool dragging_ = false;
  std::shared_ptr<ReplaySource> replay_;
  double position_ = 0;
  std::vector<ReplaySource::Warning> warnings_;
  std::vector<DangerKind> lanes_;
  std::optional<double> hover_;
  std::optional<double> grabbed_;
  std::optional<ReplayTimeline> pressed_;
  QRectF zoomTextArea_;
  ScrubInput* input_;
  QPointer<Readout> readout_;

  /// The trace of the last window drawn: playback redraws the track every tick, mostly over the
  /// same window.
  struct SparklineCache {
    const ReplaySource* replay = nullptr;
    int bins = 0;
    double from = 0;
    double to = 0;
    std::vector<double> values;
  };
  SparklineCache sparkline_;
};

}  // namespace vantrel
