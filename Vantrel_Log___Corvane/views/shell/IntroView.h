#pragma once

#include <optional>

#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QPainter;
class QPainterPath;

namespace vantrel {

class Clock;
class SuiteState;

/// The title screen: a ten-second night scene over the whole window with the product's lettering,
/// a countdown and a progress bar, then it closes itself. Escape and its close button close it
/// sooner; on the card shown at launch they quit the program instead. While it shows it takes the
/// keyboard: Escape closes, keys held with Ctrl pass on (so the menus' shortcuts work), every
/// other key is swallowed.
class IntroView final : public QWidget {
  Q_OBJECT

 public:
  /// The card is drawn in a design space of this size, scaled to fit the widget whole.
  static constexpr QSizeF designSize{1280, 800};
  /// The close button's side and its inset from the top-right corner.
  static constexpr int closeSide = 48;
  static constexpr int closeInset = 12;
  /// The product's motto, under the sun.
  static constexpr const char* tagline = "E V E R Y   P U L L   O N   R E C O R D";

  /// `cancelQuits`: Escape and the close button quit the program (the card of the launch).
  IntroView(SuiteState& suite, const Clock& clock, bool cancelQuits, QWidget* parent = nullptr);
  ~IntroView() override;

  /// Draws the whole card as it is `t` seconds after it appeared, into `size` logical pixels.
  static void paintAt(QPainter& painter, QSizeF size, double t);

  /// Seconds since the card appeared; 0 until it has.
  double elapsed() const;
  bool cancelQuits() const { return cancelQuits_; }
  QAbstractButton& closeButton() const { return *close_; }

  /// Escape and the close button: asks the program to quit when `cancelQuits`, else closes the card.
  void dismiss();

 signals:
  /// The card of the launch was cancelled: the program should end.
  void quitRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void appear();
  void frame();
  void stopListening();

  SuiteState& suite_;
  const Clock& clock_;
  const bool cancelQuits_;
  std::optional<double> start_;
  bool timedOut_ = false;
  bool listening_ = false;
  QTimer frames_;
  QAbstractButton* close_ = nullptr;
};

}  // namespace vantrel
