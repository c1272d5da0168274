#pragma once

#include <functional>
#include <optional>

#include <QWidget>

namespace vantrel {

/// The invisible surface over the scrub track that turns the pointer into the track's eight
/// actions. Positions are fractions of its width, 0 to 1. Control with the left button counts as
/// the right button for the whole gesture; a right click opens no menu; the wheel and the pinch
/// zoom; the pointer is followed without a press. It draws nothing.
class ScrubInput final : public QWidget {
  Q_OBJECT

 public:
  /// What the surface reports; an action left empty is skipped.
  struct Actions {
    std::function<void(double x)> leftDown;
    std::function<void(double x)> leftDrag;
    std::function<void()> leftUp;
    std::function<void(double x)> rightDown;
    std::function<void(double x)> rightDrag;
    std::function<void()> rightUp;
    /// A factor above 1 zooms in, about x.
    std::function<void(double factor, double x)> zoomBy;
    /// Where the pointer is; none once it has left.
    std::function<void(std::optional<double> x)> hover;
  };

  /// Scroll that zooms by 2: 60 pixels of a trackpad or smooth wheel, 3 lines of a notched wheel.
  static constexpr double pixelsPerDoubling = 60;
  static constexpr double linesPerDoubling = 3;

  explicit ScrubInput(QWidget* parent = nullptr);

  /// Replaces the actions; the owner hands in fresh ones whenever what they capture changes.
  void setActions(Actions actions) { actions_ = std::move(actions); }

  /// Whether the left-button gesture under way began with Control held and so acts as the right.
  bool controlDrag() const { return controlDrag_; }

  /// `x` in the surface's pixels as a fraction of its width, limited to 0 to 1 (unscaled on a
  /// surface narrower than a pixel).
  double fraction(double x) const;

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void hover(std::optional<double> x) const;

  Actions actions_;
  bool controlDrag_ = false;
};

}  // namespace vantrel
