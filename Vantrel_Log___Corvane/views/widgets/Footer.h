#pragma once

#include <array>
#include <functional>
#include <optional>
#include <tuple>

#include <QWidget>

#include "model/AppModel.h"
#include "model/FooterText.h"

namespace vantrel {

class BigButton;
class FooterTextArea;

/// A button action that calls one operation of the model, ignoring what it returns.
std::function<void()> runModelAction(AppModel& model, void (AppModel::*operation)());

/// The Log section's bottom bar: the record or connect button (the replay notice while a replay is
/// open), CODES, LOGS and DIAG, GPS, the shift-light speed with its two step buttons and the
/// footer text. It keeps no state: each redraw reads the model.
class Footer final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barHeight = 78;
  static constexpr double buttonHeight = 56;
  static constexpr double buttonSize = 12;
  static constexpr double textPixels = 38.0 / 3.0;
  static constexpr int textLines = 2;
  static constexpr int buttonCount = 8;
  /// The buttons' own widths, left to right. In a bar too narrow for them and the text's
  /// `textRoom` they give way as `ButtonRow` says, so nothing overlaps.
  static constexpr std::array<double, buttonCount> buttonWidths{280, 120, 120, 120, 110, 56, 190, 56};
  /// The width the footer text keeps while the buttons can narrow: two lines of it hold each of
  /// the footer's fixed texts, and a recording fault's usual reasons, whole.
  static constexpr double textRoom = 300;

  explicit Footer(AppModel& model, QWidget* parent = nullptr);

  // The button actions.
  /// Asks the live session to start or stop a pull; nothing without one.
  static void toggleRecording(AppModel& model);
  static void toggleCodes(AppModel& model);
  static void toggleLogs(AppModel& model);
  static void toggleDiag(AppModel& model);
  static void shiftDown(AppModel& model);
  static void shiftUp(AppModel& model);
  /// Asks for the shift-light speed; an answer without a usable whole number changes nothing.
  static void editShiftRpm(AppModel& model);

  /// The buttons, left to right: the record, connect or replay slot, CODES, LOGS, DIAG, GPS, "-",
  /// SHIFT and "+".
  BigButton& button(int index) const;
  /// The footer text's area; its hover help is the whole text.
  QWidget& textArea() const;
  /// The footer text as drawn in the text area now.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void refreshButtons();
  /// Places the buttons and the text in the bar's width as it is now.
  void layOut();

  AppModel& model_;
  std::vector<BigButton*> buttons_;
  FooterTextArea* text_;
  // What the buttons showed at their last refresh.
  using ButtonState = std::tuple<bool, LoggerEngine::Phase::Kind, bool, AppModel::Panel::Kind, AppModel::GpsLight,
                                 std::optional<std::string>, std::int64_t>;
  std::optional<ButtonState> shown_;
};

}  // namespace vantrel
